#include "song/midi/MidiFile.h"

#include <cstring>

namespace Vellora::KeyRush::Midi {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Remaining() const { return bytes_.size() - pos_; }
  size_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }

  bool U8(uint8_t& out) {
    if (Remaining() < 1) return false;
    out = bytes_[pos_++];
    return true;
  }
  bool Peek(uint8_t& out) const {
    if (Remaining() < 1) return false;
    out = bytes_[pos_];
    return true;
  }
  bool U16(uint16_t& out) {
    if (Remaining() < 2) return false;
    out = static_cast<uint16_t>((bytes_[pos_] << 8) | bytes_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& out) {
    if (Remaining() < 4) return false;
    out = (uint32_t{bytes_[pos_]} << 24) | (uint32_t{bytes_[pos_ + 1]} << 16) | (uint32_t{bytes_[pos_ + 2]} << 8) |
          uint32_t{bytes_[pos_ + 3]};
    pos_ += 4;
    return true;
  }
  bool Tag(char (&out)[4]) {
    if (Remaining() < 4) return false;
    std::memcpy(out, bytes_.data() + pos_, 4);
    pos_ += 4;
    return true;
  }
  // At most four bytes, seven bits each, as the format allows.
  bool VarLen(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!U8(b)) return false;
      out = (out << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Take(size_t n, std::span<const uint8_t>& out) {
    if (Remaining() < n) return false;
    out = bytes_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  bool Skip(size_t n) {
    if (Remaining() < n) return false;
    pos_ += n;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

int DataBytesOf(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    default: return 2;
  }
}

bool ReadTrack(std::span<const uint8_t> chunk, Track& track, size_t index, std::string* error) {
  Reader r(chunk);
  const std::string where = "track " + std::to_string(index);
  uint64_t tick = 0;
  uint8_t running = 0;  // last channel status, 0 when none may be reused
  while (!r.AtEnd()) {
    uint32_t delta;
    if (!r.VarLen(delta)) return Fail(error, where + ": bad delta time");
    tick += delta;
    uint8_t status;
    if (!r.Peek(status)) return Fail(error, where + ": event missing after a delta time");
    if (status & 0x80) {
      r.U8(status);
    } else {
      if (!running) return Fail(error, where + ": data byte without a running status");
      status = running;
    }

    if (status == 0xFF) {
      running = 0;
      uint8_t type;
      uint32_t length;
      std::span<const uint8_t> data;
      if (!r.U8(type) || !r.VarLen(length) || !r.Take(length, data))
        return Fail(error, where + ": truncated meta event");
      Event e;
      e.tick = tick;
      e.kind = EventKind::Meta;
      e.metaType = type;
      e.data.assign(data.begin(), data.end());
      track.events.push_back(std::move(e));
      if (type == 0x2F) break;  // end of track
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      running = 0;
      uint32_t length;
      if (!r.VarLen(length) || !r.Skip(length)) return Fail(error, where + ": truncated system-exclusive event");
      continue;
    }
    if (status >= 0xF0) return Fail(error, where + ": system message not allowed in a file");

    running = status;
    uint8_t d[2] = {0, 0};
    const int count = DataBytesOf(status);
    for (int i = 0; i < count; ++i) {
      if (!r.U8(d[i])) return Fail(error, where + ": truncated channel event");
      if (d[i] & 0x80) return Fail(error, where + ": status byte where a data byte belongs");
    }
    const uint8_t kind = status & 0xF0;
    if (kind == 0x80 || kind == 0x90) {
      Event e;
      e.tick = tick;
      e.channel = status & 0x0F;
      e.note = d[0];
      e.velocity = d[1];
      e.kind = (kind == 0x90 && d[1] > 0) ? EventKind::NoteOn : EventKind::NoteOff;
      track.events.push_back(std::move(e));
    }
  }
  return true;
}

}  // namespace

std::optional<File> ReadFile(std::span<const uint8_t> bytes, std::string* error) {
  Reader r(bytes);
  char tag[4];
  uint32_t headerLength;
  if (!r.Tag(tag) || std::memcmp(tag, "MThd", 4) != 0) {
    Fail(error, "not a MIDI file: no MThd header");
    return std::nullopt;
  }
  File file;
  uint16_t trackCount;
  if (!r.U32(headerLength) || headerLength < 6 || !r.U16(file.format) || !r.U16(trackCount) ||
      !r.U16(file.division) || !r.Skip(headerLength - 6)) {
    Fail(error, "truncated MIDI header");
    return std::nullopt;
  }
  if (file.division & 0x8000) {
    Fail(error, "MIDI division in time-code form (frames per second) is not supported");
    return std::nullopt;
  }
  if (file.division == 0) {
    Fail(error, "MIDI division of 0 ticks per quarter note");
    return std::nullopt;
  }

  // Chunks other than MTrk are skipped, as the format asks of readers.
  while (!r.AtEnd()) {
    uint32_t length;
    std::span<const uint8_t> chunk;
    if (!r.Tag(tag) || !r.U32(length) || !r.Take(length, chunk)) {
      Fail(error, "truncated chunk after track " + std::to_string(file.tracks.size()));
      return std::nullopt;
    }
    if (std::memcmp(tag, "MTrk", 4) != 0) continue;
    Track track;
    if (!ReadTrack(chunk, track, file.tracks.size(), error)) return std::nullopt;
    file.tracks.push_back(std::move(track));
  }
  return file;
}

}  // namespace Vellora::KeyRush::Midi
