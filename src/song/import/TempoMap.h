#pragma once
// A MIDI file's tempo changes in tick order: seconds of a tick and the tick of a time.
#include <cstdint>
#include <utility>
#include <vector>

namespace Vellora::KeyRush::Import {

struct TempoMap {
  static constexpr uint32_t kDefaultTempo = 500000;

  std::vector<std::pair<uint64_t, uint32_t>> changes;  // tick, microseconds per quarter
  uint16_t division = 480;

  double Seconds(uint64_t tick) const;
  // The first tick at or after `seconds`.
  uint64_t TickAt(double seconds) const;
  uint32_t StartTempo() const {
    return !changes.empty() && changes.front().first == 0 ? changes.front().second : kDefaultTempo;
  }
};

}  // namespace Vellora::KeyRush::Import
