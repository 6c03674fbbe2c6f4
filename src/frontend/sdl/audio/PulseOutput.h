#pragma once
// A playback stream of our own on the PulseAudio server (PipeWire serves the same API), fed
// straight from the sound thread in small blocks. The stream's own timing info says how long
// each block takes to reach the speaker, and the server's requests set the pace, so nothing
// waits in a buffer the game cannot see.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class PulseOutput {
 public:
  struct Settings {
    int frequency = 44100;
    int channels = 2;
    bool floatSamples = false;  // else signed 16-bit, native order
    int blockFrames = 64;       // what the sound thread hands over at a time
    // What the server is asked to keep queued ahead of the speaker, its own latency included.
    double targetLatencySeconds = 0.007;
  };

  // Null, with the reason in `why`, when no server answers (it is not started for us) or the
  // stream does not start.
  static std::unique_ptr<PulseOutput> Open(const Settings& settings, std::string& why);
  ~PulseOutput();
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  // Sound thread: waits until the server asks for more (or a stall gives up), so that what is
  // mixed next is mixed as late as can be.
  void WaitForRoom();
  // Sound thread: hands `bytes` to the server, waiting for its requests where it has no room
  // yet. Returns the seconds from now until the last of them is heard, or a negative number
  // while the stream cannot tell yet (or has failed: the block is then dropped).
  double Write(const void* data, std::size_t bytes);
  // Ends any wait: the sound thread is about to be stopped.
  void Close();

  // Times the stream ran dry while it played, as the server reports them.
  uint64_t Underruns() const;
  // Blocks dropped because the server asked for nothing for too long, or the stream failed.
  uint64_t Dropped() const;
  // The latency asked of the server, in seconds: it grows a step each time the stream runs dry
  // once it has settled, up to a limit.
  double AskedLatencySeconds() const;
  // The queue the server settled on (its target length), in seconds.
  double QueueSeconds() const;

  struct State;

 private:
  explicit PulseOutput(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
