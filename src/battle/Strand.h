#pragma once
// Where the battle server's work runs. The server gives the hub (connections, codes, the queue,
// rooms being formed) one strand of its io threads and every room in play a strand of its own, so
// rooms run side by side without locks. Without a server (tests, benchmarks) an InlineStrand runs
// each piece of work at once on the caller's thread.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace Vellora::KeyRush::Battle {

class Strand {
 public:
  virtual ~Strand() = default;
  // Runs `work` on this strand, after what was posted before it.
  virtual void Post(std::function<void()> work) = 0;
  // Runs `wake` on this strand at about unix time `atMs`. One wake is kept: a later one replaces it
  // only when it is sooner; `wake` itself says when it wants the next.
  virtual void WakeAt(int64_t atMs, std::function<void()> wake) = 0;
};

class InlineStrand : public Strand {
 public:
  void Post(std::function<void()> work) override { work(); }
  // Kept for whoever drives time by hand.
  void WakeAt(int64_t atMs, std::function<void()>) override { wakeAtMs = atMs; }
  int64_t wakeAtMs = std::numeric_limits<int64_t>::max();
};

// Makes the strand of each new room in play.
using StrandMaker = std::function<std::unique_ptr<Strand>()>;

}  // namespace Vellora::KeyRush::Battle
