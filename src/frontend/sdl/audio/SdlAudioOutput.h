#pragma once
// Effects and the menu music as SDL_mixer chunks on reserved mixer channels, so that they never
// compete with the song on the music stream. Clips are decoded on first use and kept.
#include <map>
#include <memory>
#include <string>

#include "frontend/sdl/audio/SdlAudioDevice.h"
#include "platform/audio/AudioOutput.h"

struct Mix_Chunk;

namespace platform {

class SdlAudioOutput : public AudioOutput {
 public:
  explicit SdlAudioOutput(std::shared_ptr<SdlAudioDevice> device);
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  void PlayEffect(int channel, const std::string& clipPath, float volume = 1.0f) override;
  void StopEffect(int channel) override;
  bool IsEffectPlaying(int channel) const override;
  void PlayMusic(const std::string& clipPath, bool loop) override;
  void StopMusic() override;
  void SetMusicVolume(float volume) override;
  float MusicVolume() const override { return musicVolume_; }
  bool IsMusicPlaying() const override;
  double OutputLatencyMs() const override;

 private:
  Mix_Chunk* Clip(const std::string& path);  // null (logged once) when it cannot be loaded

  std::shared_ptr<SdlAudioDevice> device_;
  std::map<std::string, Mix_Chunk*> clips_;
  float musicVolume_ = 1.0f;
};

}  // namespace platform
