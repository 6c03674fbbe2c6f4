/*
 * Builds Standard MIDI File bytes in memory from calls that name absolute ticks. A track writer
 * turns each tick into a delta from the one before and appends to one growing body, so calls must
 * come in rising tick order; a lower tick would wrap the unsigned difference. Note-offs given
 * through Note wait in a list until a later call or Chunk writes them. MidiFileBytes then joins
 * the finished chunks behind a header.
 */
#pragma once
// Writes small Standard MIDI Files for tests: events are given at absolute ticks, in order.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace song_test {

class MidiTrackWriter {
 public:
  MidiTrackWriter& NoteOn(uint32_t tick, uint8_t note, uint8_t velocity = 100, uint8_t channel = 0) {
    return Event(tick, {static_cast<uint8_t>(0x90 | channel), note, velocity});
  }
  MidiTrackWriter& NoteOff(uint32_t tick, uint8_t note, uint8_t channel = 0) {
    return Event(tick, {static_cast<uint8_t>(0x80 | channel), note, 0});
  }
  MidiTrackWriter& Note(uint32_t on, uint32_t off, uint8_t note, uint8_t velocity = 100) {
    pendingOffs_.push_back({off, note});
    return NoteOn(on, note, velocity);
  }
  MidiTrackWriter& Tempo(uint32_t tick, uint32_t microsecondsPerQuarter) {
    return Event(tick, {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsecondsPerQuarter >> 16),
                        static_cast<uint8_t>(microsecondsPerQuarter >> 8), static_cast<uint8_t>(microsecondsPerQuarter)});
  }
  MidiTrackWriter& TimeSignature(uint32_t tick, uint8_t numerator, uint8_t exponent) {
    return Event(tick, {0xFF, 0x58, 0x04, numerator, exponent, 24, 8});
  }
  // Raw bytes after the delta time, for running status and odd events.
  MidiTrackWriter& Event(uint32_t tick, std::initializer_list<uint8_t> bytes) {
    FlushOffsUpTo(tick);
    Delta(tick);
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Flushes the waiting note-offs first, then works on a copy of the body, so the end-of-track
  // event does not stay in the writer and a second call gives the same bytes.
  std::vector<uint8_t> Chunk() {
    FlushOffsUpTo(UINT32_MAX);
    std::vector<uint8_t> out = {'M', 'T', 'r', 'k'};
    std::vector<uint8_t> body = body_;
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    const auto n = static_cast<uint32_t>(body.size());
    out.insert(out.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                           static_cast<uint8_t>(n)});
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

 private:
  struct Off {
    uint32_t tick;
    uint8_t note;
  };
  // Variable-length quantity: seven bits a byte, collected low group first and pushed in reverse,
  // with the top bit set on all but the last byte. 480 is collected as 0x60, 0x83 and written as
  // 0x83 0x60. Five bytes hold any 32-bit value.
  void Delta(uint32_t tick) {
    uint32_t delta = tick - last_;
    last_ = tick;
    uint8_t buf[5];
    int n = 0;
    buf[n++] = delta & 0x7F;
    while (delta >>= 7) buf[n++] = static_cast<uint8_t>(0x80 | (delta & 0x7F));
    while (n) body_.push_back(buf[--n]);
  }
  // An off at the event's own tick also goes out first, so a key released and struck again at one
  // tick is not silenced by the earlier note's release.
  void FlushOffsUpTo(uint32_t tick) {
    // Offs are written before any event at a later tick, earliest first.
    while (true) {
      size_t best = pendingOffs_.size();
      for (size_t k = 0; k < pendingOffs_.size(); ++k)
        if (pendingOffs_[k].tick <= tick && (best == pendingOffs_.size() || pendingOffs_[k].tick < pendingOffs_[best].tick))
          best = k;
      if (best == pendingOffs_.size()) return;
      Off off = pendingOffs_[best];
      pendingOffs_.erase(pendingOffs_.begin() + static_cast<long>(best));
      Delta(off.tick);
      body_.insert(body_.end(), {0x80, off.note, 0});
    }
  }

  std::vector<uint8_t> body_;
  std::vector<Off> pendingOffs_;
  uint32_t last_ = 0;
};

inline std::vector<uint8_t> MidiFileBytes(uint16_t division, std::vector<MidiTrackWriter> tracks, uint16_t format = 1) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  auto u16 = [&](uint16_t v) { out.insert(out.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}); };
  u16(format);
  u16(static_cast<uint16_t>(tracks.size()));
  u16(division);
  for (auto& t : tracks) {
    auto chunk = t.Chunk();
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

}  // namespace song_test
