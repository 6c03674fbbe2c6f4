#pragma once
// The SDL_mixer sound device, open for as long as this object lives. The music player and the
// audio output share it and keep it alive.
#include <atomic>
#include <cstdint>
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

  // What the mixing callback has handed to the device, counted on the sound thread. Only frames
  // mixed while the song's music stream was playing count as music.
  uint64_t MusicFramesHanded() const { return musicFrames_.load(std::memory_order_acquire); }
  // Seconds of sound the last hand-over held: what may still be queued ahead of the speaker.
  double BufferSeconds() const;
  // Seconds since the last hand-over (0 before the first).
  double SecondsSinceLastMix() const;
  // The output latency after the hand-over: SDL asks the sound server for one buffer of it.
  double OutputLatencySeconds() const { return BufferSeconds(); }
  // Seconds of the last hand-over still waiting to be played.
  double QueuedSeconds() const;
  // Seconds of music handed out but not yet heard: the last buffer with music and the output
  // latency behind it, less the time since; 0 once the music has been paused that long.
  double MusicInFlightSeconds() const;

 private:
  SdlAudioDevice() = default;
  static void CountMixed(int channel, void* stream, int bytes, void* self);
  double SecondsSince(uint64_t counter) const;

  int frequency_ = 0;
  int bytesPerFrame_ = 4;
  int chunkFrames_ = 1024;
  std::atomic<uint64_t> musicFrames_{0};
  std::atomic<uint64_t> lastMixCounter_{0};
  std::atomic<uint64_t> lastMusicMixCounter_{0};
  std::atomic<int> lastMixFrames_{0};
};

}  // namespace platform
