/*
 * Turns a two-track layout into the bytes of a Standard MIDI File. Title, time signature, tempo
 * and notes are gathered as events at absolute ticks; each track's list is then sorted, rewritten
 * as deltas and framed as a chunk behind the file header. The order of events at one tick matters,
 * because a reader pairs note-ons with note-offs as it meets them.
 */
#include "song/import/SmfWriter.h"

#include <algorithm>
#include <tuple>

namespace Vellora::KeyRush::Import {
namespace {

// The bytes start with the status byte; the delta time is left out, since it is known only after
// sorting.
struct Timed {
  uint64_t tick;
  int order;  // at one tick: meta first, then note-offs, then note-ons, then the offs of notes of no length
  std::vector<uint8_t> bytes;
};

// Seven bits a byte, highest group first, with the top bit set on all but the last: 480 becomes 83
// 60 in hex. The cap is the most that four bytes hold, so `buf` cannot overflow.
void VarLen(std::vector<uint8_t>& out, uint64_t value) {
  value = std::min<uint64_t>(value, 0x0FFFFFFF);
  uint8_t buf[4];
  int n = 0;
  buf[n++] = value & 0x7F;
  while (value >>= 7) buf[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
  while (n) out.push_back(buf[--n]);
}

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                         static_cast<uint8_t>(v)});
}

void AddNotes(std::vector<Timed>& events, const std::vector<TuneNote>& notes) {
  for (const TuneNote& n : notes) {
    // A note-on of velocity 0 means note-off in MIDI, so a silent note is written as 1.
    const uint8_t vel = std::max<uint8_t>(1, n.velocity);
    events.push_back({n.on, 2, {static_cast<uint8_t>(0x90 | (n.channel & 0x0F)), static_cast<uint8_t>(n.key & 0x7F), vel}});
    // A note of no length is ended after it starts: written first, its off would close nothing and
    // leave the note out, and every tile after it would look for its sounds one note too early.
    const int offOrder = n.off == n.on ? 3 : 1;
    events.push_back({n.off, offOrder, {static_cast<uint8_t>(0x80 | (n.channel & 0x0F)), static_cast<uint8_t>(n.key & 0x7F), 0}});
  }
}

std::vector<uint8_t> Chunk(std::vector<Timed> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const Timed& a, const Timed& b) { return std::tie(a.tick, a.order) < std::tie(b.tick, b.order); });
  std::vector<uint8_t> body;
  uint64_t last = 0;
  for (const Timed& e : events) {
    VarLen(body, e.tick - last);
    last = e.tick;
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  // End of track, at the tick of the last event; its four bytes count in the chunk length.
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> out = {'M', 'T', 'r', 'k'};
  Be32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

std::vector<uint8_t> WriteTwoTrackMidi(const TwoTrackLayout& layout) {
  std::vector<Timed> first;
  if (!layout.title.empty()) {
    std::vector<uint8_t> name = {0xFF, 0x03};
    // At most 127 bytes, so that the length fits one variable-length byte.
    const std::string title = layout.title.substr(0, 127);
    name.push_back(static_cast<uint8_t>(title.size()));
    name.insert(name.end(), title.begin(), title.end());
    first.push_back({0, 0, std::move(name)});
  }
  if (layout.timeSignature.size() == 4) {
    std::vector<uint8_t> sig = {0xFF, 0x58, 0x04};
    sig.insert(sig.end(), layout.timeSignature.begin(), layout.timeSignature.end());
    first.push_back({0, 0, std::move(sig)});
  }
  const uint32_t us = layout.microsecondsPerQuarter;
  first.push_back({0, 0, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)}});
  AddNotes(first, layout.sounding);
  std::vector<Timed> second;
  AddNotes(second, layout.tiles);

  // Six bytes of header data: format 1, two tracks, then the division, high byte first.
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2,
                              static_cast<uint8_t>(layout.division >> 8), static_cast<uint8_t>(layout.division)};
  for (auto* track : {&first, &second}) {
    auto chunk = Chunk(std::move(*track));
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

}  // namespace Vellora::KeyRush::Import
