/*
 * Both conversions walk the changes from tick 0, adding up stretches of constant tempo, with
 * kDefaultTempo in force until the first change.
 */
#include "song/import/TempoMap.h"

#include <cmath>

namespace Vellora::KeyRush::Import {

double TempoMap::Seconds(uint64_t tick) const {
  double seconds = 0;
  uint64_t at = 0;
  uint32_t tempo = kDefaultTempo;
  for (const auto& [t, us] : changes) {
    if (t >= tick) break;
    seconds += static_cast<double>(t - at) * tempo / 1e6 / division;
    at = t;
    tempo = us;
  }
  return seconds + static_cast<double>(tick - at) * tempo / 1e6 / division;
}

uint64_t TempoMap::TickAt(double seconds) const {
  double elapsed = 0;
  uint64_t at = 0;
  uint32_t tempo = kDefaultTempo;
  for (const auto& [t, us] : changes) {
    const double next = elapsed + static_cast<double>(t - at) * tempo / 1e6 / division;
    if (next >= seconds) break;
    elapsed = next;
    at = t;
    tempo = us;
  }
  return at + static_cast<uint64_t>(std::ceil(std::max(0.0, seconds - elapsed) * 1e6 / tempo * division));
}

}  // namespace Vellora::KeyRush::Import
