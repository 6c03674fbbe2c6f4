#pragma once
// Audio output for headless runs and tests: keeps every call and the state the calls imply.
// Without a clock nothing ends by itself: a clip counts as playing until it is stopped or
// replaced.
#include <array>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace platform {

struct AudioCall {
  enum class Kind { PlayEffect, StopEffect, PlayMusic, StopMusic, SetMusicVolume };
  Kind kind;
  int channel = -1;  // effects only
  std::string clip;  // PlayEffect, PlayMusic
  float volume = 0;  // PlayEffect, SetMusicVolume (as asked, before clamping)
  bool loop = false; // PlayMusic

  bool operator==(const AudioCall&) const = default;
};

class RecordingAudioOutput : public AudioOutput {
 public:
  void PlayEffect(int channel, const std::string& clipPath, float volume = 1.0f) override;
  void StopEffect(int channel) override;
  bool IsEffectPlaying(int channel) const override;
  void PlayMusic(const std::string& clipPath, bool loop) override;
  void StopMusic() override;
  void SetMusicVolume(float volume) override;
  float MusicVolume() const override { return musicVolume_; }
  bool IsMusicPlaying() const override { return !musicClip_.empty(); }

  const std::vector<AudioCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // The clip a channel plays now; empty when silent or for other channel numbers.
  std::string EffectClip(int channel) const;
  const std::string& MusicClip() const { return musicClip_; }
  bool MusicLoops() const { return musicLoops_; }

 private:
  std::vector<AudioCall> calls_;
  std::array<std::string, kEffectChannels> effects_;
  std::string musicClip_;
  bool musicLoops_ = false;
  float musicVolume_ = 1.0f;
};

// Whether `channel` names an effect channel; logs a warning when it does not.
bool CheckEffectChannel(int channel);

}  // namespace platform
