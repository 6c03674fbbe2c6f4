/*
 * Turns playback calls into a log and a small picture of what would be sounding: one clip path per
 * effect channel and one for music. An empty path stands for silence, so no separate playing flag
 * is kept. The log takes arguments as given, while the state changes only after the channel check
 * and the volume clamp.
 */
#include "platform/audio/RecordingAudioOutput.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace platform {

bool CheckEffectChannel(int channel) {
  if (channel >= 0 && channel < AudioOutput::kEffectChannels) return true;
  Log::Warning("No effect channel " + std::to_string(channel));
  return false;
}

void RecordingAudioOutput::PlayEffect(int channel, const std::string& clipPath, float volume) {
  calls_.push_back({AudioCall::Kind::PlayEffect, channel, clipPath, volume, false});
  if (CheckEffectChannel(channel)) effects_[static_cast<std::size_t>(channel)] = clipPath;
}

void RecordingAudioOutput::StopEffect(int channel) {
  calls_.push_back({AudioCall::Kind::StopEffect, channel, {}, 0, false});
  if (CheckEffectChannel(channel)) effects_[static_cast<std::size_t>(channel)].clear();
}

// Goes through EffectClip, so a channel out of range reads as silent and logs no warning.
bool RecordingAudioOutput::IsEffectPlaying(int channel) const { return !EffectClip(channel).empty(); }

std::string RecordingAudioOutput::EffectClip(int channel) const {
  if (channel < 0 || channel >= kEffectChannels) return {};
  return effects_[static_cast<std::size_t>(channel)];
}

void RecordingAudioOutput::PlayMusic(const std::string& clipPath, bool loop) {
  calls_.push_back({AudioCall::Kind::PlayMusic, -1, clipPath, 0, loop});
  musicClip_ = clipPath;
  musicLoops_ = loop;
}

void RecordingAudioOutput::StopMusic() {
  calls_.push_back({AudioCall::Kind::StopMusic, -1, {}, 0, false});
  musicClip_.clear();
  musicLoops_ = false;
}

void RecordingAudioOutput::SetMusicVolume(float volume) {
  calls_.push_back({AudioCall::Kind::SetMusicVolume, -1, {}, volume, false});
  // Asked for 1.5, the log keeps 1.5 and MusicVolume gives 1.0.
  musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace platform
