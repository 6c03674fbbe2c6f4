/*
 * Decodes a MIDI byte buffer in two stages. ReadLayout checks the header and cuts out the track
 * chunks as views, then a TrackReader steps through one chunk, carrying position, tick and running
 * status from one call of Next to the following one. ReadFile joins the two and copies what comes
 * out into a File that no longer depends on the input bytes. The views in a Layout or EventView
 * stay valid only while that buffer lives.
 */
#include "song/midi/MidiFile.h"

#include <cstring>

namespace Vellora::KeyRush::Midi {
namespace {

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

std::nullopt_t Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return std::nullopt;
}

}  // namespace

std::optional<Layout> ReadLayout(std::span<const uint8_t> bytes, std::string* error) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0) return Fail(error, "not a MIDI file: no MThd header");
  if (bytes.size() < 14) return Fail(error, "truncated MIDI header");
  const uint32_t headerLength = Be32(bytes.data() + 4);
  // With at least 14 bytes present the subtraction cannot wrap. A header longer than 6 is
  // accepted, and its extra bytes are stepped over when pos is set.
  if (headerLength < 6 || headerLength > bytes.size() - 8) return Fail(error, "truncated MIDI header");
  Layout layout;
  layout.format = Be16(bytes.data() + 8);
  const uint16_t trackCount = Be16(bytes.data() + 10);
  layout.division = Be16(bytes.data() + 12);
  if (layout.division & 0x8000) return Fail(error, "MIDI division in time-code form (frames per second) is not supported");
  if (layout.division == 0) return Fail(error, "MIDI division of 0 ticks per quarter note");

  size_t pos = 8 + size_t{headerLength};
  layout.tracks.reserve(trackCount);
  // Only MTrk chunks advance this count, so a foreign chunk is passed over without using up an
  // announced track. pos stays at or below the buffer size, which keeps the unsigned subtractions
  // below from wrapping.
  while (layout.tracks.size() < trackCount) {
    const size_t found = layout.tracks.size();
    if (bytes.size() - pos < 8)
      return Fail(error, "the header announces " + std::to_string(trackCount) + " tracks, the file ends after " +
                             std::to_string(found));
    const uint8_t* head = bytes.data() + pos;
    const uint32_t length = Be32(head + 4);
    pos += 8;
    if (length > bytes.size() - pos) return Fail(error, "truncated chunk after track " + std::to_string(found));
    if (std::memcmp(head, "MTrk", 4) == 0) layout.tracks.push_back(bytes.subspan(pos, length));
    pos += length;
  }
  return layout;
}

bool TrackReader::Fail(const char* what) {
  error_ = "track " + std::to_string(index_) + ": " + what;
  ended_ = true;
  return false;
}

// At most four bytes, seven bits each, as the format allows.
bool TrackReader::VarLen(uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= bytes_.size()) return false;
    const uint8_t b = bytes_[pos_++];
    out = (out << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

bool TrackReader::Next(EventView& out) {
  const size_t size = bytes_.size();
  while (!ended_ && pos_ < size) {
    uint32_t delta;
    if (!VarLen(delta)) return Fail("bad delta time");
    // Added before the event is examined, so events skipped below still move time forward for the
    // later ones.
    tick_ += delta;
    if (pos_ >= size) return Fail("event missing after a delta time");
    uint8_t status = bytes_[pos_];
    if (status & 0x80) {
      ++pos_;
    } else {
      if (!running_) return Fail("data byte without a running status");
      // pos_ stays put here, because the byte just looked at is already the event's first data
      // byte.
      status = running_;
    }

    if (status < 0xF0) {
      running_ = status;
      const uint8_t kind = status & 0xF0;
      const size_t count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      if (size - pos_ < count) return Fail("truncated channel event");
      const uint8_t a = bytes_[pos_];
      const uint8_t b = count == 2 ? bytes_[pos_ + 1] : 0;
      pos_ += count;
      if ((a | b) & 0x80) return Fail("status byte where a data byte belongs");
      // Other channel events are dropped only after their data bytes are consumed and their status
      // is stored for reuse.
      if (kind != 0x80 && kind != 0x90) continue;
      out.tick = tick_;
      out.channel = status & 0x0F;
      out.note = a;
      out.velocity = b;
      out.kind = (kind == 0x90 && b > 0) ? EventKind::NoteOn : EventKind::NoteOff;
      out.data = {};
      return true;
    }
    if (status == 0xFF) {
      // The format ends a running status at a meta event, but sequencers write notes that run
      // on after one, and common readers keep it: so does this one.
      uint32_t length;
      if (pos_ >= size) return Fail("truncated meta event");
      const uint8_t type = bytes_[pos_++];
      if (!VarLen(length) || length > size - pos_) return Fail("truncated meta event");
      out.tick = tick_;
      out.kind = EventKind::Meta;
      out.metaType = type;
      out.channel = out.note = out.velocity = 0;
      out.data = bytes_.subspan(pos_, length);
      pos_ += length;
      // The end-of-track event itself is still delivered; the following call returns false.
      if (type == 0x2F) ended_ = true;  // end of track
      return true;
    }
    if (status == 0xF0 || status == 0xF7) {
      // A data byte right after this event is therefore an error until a new channel status
      // appears.
      running_ = 0;
      uint32_t length;
      if (!VarLen(length) || length > size - pos_) return Fail("truncated system-exclusive event");
      pos_ += length;
      continue;
    }
    return Fail("system message not allowed in a file");
  }
  // Running out of bytes between events is a normal end: error_ stays empty, so Failed() is false.
  ended_ = true;
  return false;
}

std::optional<File> ReadFile(std::span<const uint8_t> bytes, std::string* error) {
  auto layout = ReadLayout(bytes, error);
  if (!layout) return std::nullopt;
  File file;
  file.format = layout->format;
  file.division = layout->division;
  file.tracks.reserve(layout->tracks.size());
  for (size_t t = 0; t < layout->tracks.size(); ++t) {
    TrackReader reader(layout->tracks[t], t);
    Track track;
    EventView e;
    while (reader.Next(e)) {
      Event copy;
      copy.tick = e.tick;
      copy.kind = e.kind;
      copy.channel = e.channel;
      copy.note = e.note;
      copy.velocity = e.velocity;
      copy.metaType = e.metaType;
      copy.data.assign(e.data.begin(), e.data.end());
      track.events.push_back(std::move(copy));
    }
    // One malformed track rejects the whole file, including tracks already read.
    if (reader.Failed()) return Fail(error, reader.Error());
    file.tracks.push_back(std::move(track));
  }
  return file;
}

}  // namespace Vellora::KeyRush::Midi
