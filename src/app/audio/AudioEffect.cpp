/*
 * Turns a packaged file name into playback on an effect channel: the public calls choose the
 * channel, and Play resolves the name, then starts the sound or silences the channel.
 */
#include "app/audio/AudioEffect.h"

#include "app/audio/GameSounds.h"
#include "app/audio/VolumeSettings.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Engine.h"
#include "platform/storage/Resources.h"

namespace Vellora::Utils {

AudioEffect::AudioEffect() : clickBottom(GameSounds::kButtonClick) {}

void AudioEffect::PlaySound(const std::string& clip) { Play(kFirstChannel, clip); }

void AudioEffect::PlaySound_2(const std::string& clip) { Play(kSecondChannel, clip); }

void AudioEffect::StopPlaySound_2() { platform::Engine::Current().audio().StopEffect(kSecondChannel); }

void AudioEffect::Play(int channel, const std::string& clip) {
  platform::Engine& engine = platform::Engine::Current();
  // A channel given no sound falls silent, as a source whose clip was taken away.
  std::optional<std::filesystem::path> path;
  if (!clip.empty()) path = engine.resources().StreamingPath(clip);
  // An unresolved name also lands here, so the previous sound stops rather than playing on.
  if (!path) {
    engine.audio().StopEffect(channel);
    return;
  }
  // The scale is fetched for each start; a volume of 40 gives 0.4.
  engine.audio().PlayEffect(channel, path->string(), KeyRush::VolumeSettings::EffectsScale());
}

}  // namespace Vellora::Utils
