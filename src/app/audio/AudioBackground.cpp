/*
 * Starts, fades and rescales the looping menu music, using routines for the timed parts. A start
 * request waits out its delay and then plays the track unless music is already audible. A stop
 * cancels pending routines and steps the volume down to silence before the output is stopped. The
 * stored on/off flag gates starts only, and fading_ keeps volume changes from disturbing a fade.
 */
#include "app/audio/AudioBackground.h"

#include "app/audio/GameSounds.h"
#include "app/audio/VolumeSettings.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Engine.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"

namespace Vellora::Utils {
namespace {

// Float steps of 0.05 from 0.3 leave a few billionths above 0: that is silence, not one step more.
constexpr float kSilent = 1e-4f;

}  // namespace

AudioBackground::AudioBackground() : BackgroundMusic(GameSounds::kMenuMusic) {}

platform::AudioOutput& AudioBackground::audioSource() const { return platform::Engine::Current().audio(); }

void AudioBackground::Awake() {
  canMusic = platform::Engine::Current().preferences().GetInt(kPreference, 1) == 1;
}

void AudioBackground::SetCanMusic() {
  const bool wasOn = canMusic;
  // Flipped before the calls below, because PlaySoundBackground returns at once while the flag is
  // off.
  canMusic = !canMusic;
  platform::Preferences& prefs = platform::Engine::Current().preferences();
  if (wasOn) {
    StopBackgroundMusic();
    prefs.SetInt(kPreference, 0);
  } else {
    PlaySoundBackground(0);
    prefs.SetInt(kPreference, 1);
  }
  prefs.Save();
}

void AudioBackground::PlaySoundBackground(float delay) {
  if (!canMusic) return;
  StartRoutine(PlaySequence(delay));
}

platform::Routine AudioBackground::PlaySequence(float delay) {
  if (delay > 0) co_await platform::WaitSeconds{delay};
  platform::AudioOutput& source = audioSource();
  // Tested after the wait, so music that began during the delay is left running.
  if (source.IsMusicPlaying() && source.MusicVolume() > 0) co_return;
  const std::string path =
      platform::Engine::Current().resources().StreamingPath(BackgroundMusic).value_or(std::filesystem::path()).string();
  // A finished fade leaves the output's volume at 0, so it has to be raised again before playing.
  source.SetMusicVolume(PlayingVolume());
  source.PlayMusic(path, true);
}

float AudioBackground::PlayingVolume() { return kVolume * KeyRush::VolumeSettings::MusicScale(); }

void AudioBackground::ApplyVolume() {
  if (fading_ || !audioSource().IsMusicPlaying()) return;
  audioSource().SetMusicVolume(PlayingVolume());
}

void AudioBackground::StopBackgroundMusic() {
  // This also ends an earlier fade, so two of them never lower the volume together.
  StopAllRoutines();
  StartRoutine(FadeOut());
}

platform::Routine AudioBackground::FadeOut() {
  fading_ = true;
  // From 0.3 this takes six steps of 0.05 with a 0.1 s wait after each, about 0.6 s in all.
  while (audioSource().MusicVolume() > 0) {
    float volume = audioSource().MusicVolume() - kFadeStep;
    if (volume < kSilent) volume = 0;
    audioSource().SetMusicVolume(volume);
    co_await platform::WaitSeconds{kFadeInterval};
  }
  audioSource().StopMusic();
  fading_ = false;
}

}  // namespace Vellora::Utils
