#pragma once
// The game's own sounds: two one-shot effect channels and one music source that can loop.
#include <string>

namespace platform {

class AudioOutput {
 public:
  static constexpr int kEffectChannels = 2;

  virtual ~AudioOutput() = default;

  // Plays the clip once from its start on channel 0 or 1, cutting off what that channel played.
  // Volume in [0, 1]. Other channel numbers are ignored with a warning.
  virtual void PlayEffect(int channel, const std::string& clipPath, float volume = 1.0f) = 0;
  virtual void StopEffect(int channel) = 0;
  virtual bool IsEffectPlaying(int channel) const = 0;

  // Starts the clip from its start on the music source, replacing what it played.
  virtual void PlayMusic(const std::string& clipPath, bool loop) = 0;
  virtual void StopMusic() = 0;
  // Clamped to [0, 1]; kept across PlayMusic calls.
  virtual void SetMusicVolume(float volume) = 0;
  virtual float MusicVolume() const = 0;
  virtual bool IsMusicPlaying() const = 0;
  // How long after a Play call its sound reaches the speaker (ms), where the device can tell.
  virtual double OutputLatencyMs() const { return 0; }
};

}  // namespace platform
