#pragma once
// The SDL_mixer sound device, open for as long as this object lives. The music player and the
// audio output share it and keep it alive.
#include <memory>

namespace platform {

struct SdlAudioSettings {
  int frequency = 44100;
  int channels = 2;
  int chunkSize = 1024;  // sample frames per mixing buffer: latency against underruns
};

class SdlAudioDevice {
 public:
  // Mixer channels 0 and 1 carry the effects, channel 2 the looping music source; the song's
  // audio uses SDL_mixer's separate music stream.
  static constexpr int kMusicSourceChannel = 2;
  static constexpr int kReservedChannels = 3;

  // Null, after a warning in the log, when there is no sound device (a server without a sound
  // card) or SDL_mixer is already open; the caller then keeps the silent stand-ins.
  static std::shared_ptr<SdlAudioDevice> Open(const SdlAudioSettings& settings = {});

  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  int Frequency() const { return frequency_; }

 private:
  SdlAudioDevice() = default;
  int frequency_ = 0;
};

}  // namespace platform
