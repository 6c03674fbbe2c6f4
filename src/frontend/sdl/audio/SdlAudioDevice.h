#pragma once
// The SDL_mixer sound device, open for as long as this object lives. The music player, the audio
// output and the note player share it and keep it alive.
//
// It keeps the one timeline of device frames that everything heard is placed on: the mixing
// callback publishes the total frames it has handed out with the high-resolution clock's reading
// at that moment, with how long handed-out sound takes to reach the speaker. Where a PulseAudio
// server answers, the sound goes out through a stream of our own in small blocks, each as the
// server asks for it, and the stream tells each block's latency; SDL then only mixes (on its
// silent driver). Otherwise SDL's output plays it: its PulseAudio driver is asked for its
// latency, and elsewhere two mixing buffers are assumed (the log says which).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class PulseLatency;
class PulseOutput;

struct SdlAudioSettings {
  int frequency = 44100;
  int channels = 2;
  // Sample frames per mixing buffer through SDL's output: the smaller the buffer, the sooner a
  // tapped note is heard and the more often the sound thread must be on time (the log counts
  // the underruns).
  int chunkSize = 512;
  // Through a PulseAudio stream of our own: frames per block, and what the server is asked to
  // keep queued ahead of the speaker.
  int pulseBlockFrames = 64;
  double pulseLatencySeconds = 0.007;
  enum class Output { Any, Sdl } output = Output::Any;

  // The defaults, with KEYRUSH_AUDIO_OUTPUT=sdl (SDL's output even where PulseAudio answers),
  // KEYRUSH_AUDIO_BLOCK (frames) and KEYRUSH_AUDIO_LATENCY_MS taken from the environment.
  static SdlAudioSettings FromEnvironment();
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
  int ChunkFrames() const { return chunkFrames_; }

  // The last hand-over: every frame handed out so far, the music's share of them (frames mixed
  // while the song's music stream played), and when (SDL's performance counter).
  struct Handover {
    uint64_t frames = 0;
    uint64_t musicFrames = 0;
    uint64_t counter = 0;
  };
  Handover LastHandover() const;
  // The frame of the hand-over timeline at `counter`: what had been handed out by then, carried on
  // at the device's rate from the last hand-over.
  double FrameAt(uint64_t counter) const;
  uint64_t MusicFramesHanded() const { return LastHandover().musicFrames; }

  // Seconds from a hand-over to the moment the frame after it is heard: as the stream or the
  // sound server reports it, or two mixing buffers where neither does.
  double OutputLatencySeconds() const;
  bool LatencyReported() const { return reported_.load(std::memory_order_acquire); }
  // Seconds of music handed out but not yet heard: the output latency less the time since the
  // last buffer with music; 0 once the music has been paused that long.
  double MusicInFlightSeconds() const;
  // Seconds since the last hand-over (0 before the first).
  double SecondsSinceLastMix() const;
  // Times the device ran dry and played nothing: as our own stream's server reports them, or
  // (for more than 2 ms) where SDL's output reports its latency; 0 elsewhere.
  uint64_t Underruns() const;
  // How long after its moment a sound can be placed on the timeline and still not be mixed
  // already: the way from the game's frame to the sound thread, plus, through SDL's output,
  // the unevenness of its hand-overs. Our own stream mixes each small block as it is asked for.
  double ScheduleDelaySeconds() const { return pulseOut_ ? 0.0015 : 0.003; }
  // Blocks our own stream's server did not take (it had gone or stalled).
  uint64_t DroppedBlocks() const;
  // Whether the sound goes out through our own PulseAudio stream.
  bool OwnStream() const { return pulseOut_ != nullptr; }
  // The latency our own stream asks of the server (0 on SDL's output); it grows when the stream runs dry.
  double OwnStreamLatencyAsked() const;

  // Sound placed on the timeline, mixed into each buffer after everything else: `firstFrame` is
  // the buffer's first frame on the hand-over timeline. Runs on the sound thread; one at a time,
  // an empty function removes it.
  using TimedMixer = std::function<void(void* stream, int bytes, uint64_t firstFrame)>;
  void SetTimedMixer(TimedMixer mixer);

 private:
  SdlAudioDevice() = default;
  static void CountMixed(int channel, void* stream, int bytes, void* self);
  void Publish(const Handover& h);
  // On the sound thread, before hand-over `now` of `bufferSeconds` of sound.
  void CountUnderrun(const Handover& last, uint64_t now, double bufferSeconds);
  void OnLatency(double queuedSeconds);
  // On the sound thread, after a block went to our own stream.
  void OnBlockWritten(double aheadSeconds, uint64_t handedAt);
  void AddLatency(double seconds);  // with latencyMutex_ held
  void LogNewUnderruns();
  double SecondsSince(uint64_t counter) const;

  int frequency_ = 0;
  int bytesPerFrame_ = 4;
  int chunkFrames_ = 512;
  // The hand-over, written by the sound thread under a sequence count (odd while writing).
  std::atomic<uint64_t> sequence_{0};
  std::atomic<uint64_t> frames_{0}, musicFrames_{0}, counter_{0};
  std::atomic<uint64_t> lastMusicMixCounter_{0};
  std::atomic<uint64_t> underruns_{0}, buffers_{0};
  // The sound thread's: the first counted hand-over, seconds handed out since, the highest lead.
  uint64_t firstCounter_ = 0;
  double handedSeconds_ = 0, leadPeak_ = 0;
  uint64_t underrunsLogged_ = 0;  // by the latency thread, which logs new ones
  std::atomic<double> latencySeconds_{0};
  std::atomic<bool> reported_{false};
  std::mutex latencyMutex_;
  std::vector<double> recentLatencies_;  // the last answers; their median is used
  std::unique_ptr<PulseLatency> pulse_;
  std::unique_ptr<PulseOutput> pulseOut_;
  TimedMixer timedMixer_;  // changed with the sound device locked
};

}  // namespace platform
