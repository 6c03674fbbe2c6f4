#pragma once
// Asks the PulseAudio server (or PipeWire's server for the same protocol) how much of this
// process's sound is still queued ahead of the speaker: the playback stream's buffered time plus
// the output device's own latency, read every 100 ms on a thread of its own.
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class PulseLatency {
 public:
  // One answer: seconds of what the server holds of ours still to be played (it cannot see what
  // the sound library has mixed and not yet written).
  struct Reading {
    double queuedSeconds = 0;
  };
  using Listener = std::function<void(const Reading&)>;

  // Null when there is no server to ask. `listener` runs on the asking thread.
  static std::unique_ptr<PulseLatency> Connect(Listener listener);
  ~PulseLatency();
  PulseLatency(const PulseLatency&) = delete;
  PulseLatency& operator=(const PulseLatency&) = delete;

  struct State;

 private:
  explicit PulseLatency(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
