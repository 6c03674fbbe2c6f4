#pragma once
// Track chunks of Standard MIDI Files made in memory, for benchmarks that need songs of any size.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace bench_support {

struct MidiEvent {
  uint32_t tick;
  uint8_t status, a, b;
};

inline void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = v & 0x7F;
  while (v >>= 7) buf[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n) out.push_back(buf[--n]);
}

// One "MTrk" chunk: `head` (events at tick 0, delta included), then `events` in tick order with
// note-offs ahead of note-ons at the same tick, then the end of the track.
inline std::vector<uint8_t> TrackChunk(std::vector<MidiEvent> events, std::initializer_list<uint8_t> head = {}) {
  std::stable_sort(events.begin(), events.end(), [](const MidiEvent& x, const MidiEvent& y) {
    return x.tick != y.tick ? x.tick < y.tick : (x.status & 0xF0) < (y.status & 0xF0);
  });
  std::vector<uint8_t> body(head);
  uint32_t last = 0;
  for (const MidiEvent& e : events) {
    PutVarLen(body, e.tick - last);
    last = e.tick;
    body.insert(body.end(), {e.status, e.a, e.b});
  }
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> out = {'M', 'T', 'r', 'k'};
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(body.size() >> s));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace bench_support
