#pragma once
// A Standard MIDI File 1.0 reader: header, track chunks, variable-length deltas, running status,
// meta and system-exclusive events. It keeps only what the note reader needs: note-on and note-off
// (a note-on with velocity 0 is delivered as a note-off), and the meta events with their data.
//
// Chunks are read as SMF 1.0 readers do: the header's track count says how many "MTrk" chunks
// make the song, chunks of other types are skipped, and whatever follows the last announced track
// is ignored.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Vellora::KeyRush::Midi {

enum class EventKind : uint8_t { NoteOn, NoteOff, Meta };

struct Event {
  uint64_t tick = 0;  // absolute: the sum of the deltas from the start of the track
  EventKind kind = EventKind::Meta;
  uint8_t channel = 0;
  uint8_t note = 0;
  uint8_t velocity = 0;
  uint8_t metaType = 0;
  std::vector<uint8_t> data;  // meta events only
};

struct Track {
  std::vector<Event> events;
};

struct File {
  uint16_t format = 0;
  uint16_t division = 0;  // ticks per quarter note
  std::vector<Track> tracks;
};

constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaTimeSignature = 0x58;

// The file, or nullopt with a message in `error` when the bytes are not a readable Standard MIDI
// File. A division in time-code form (frames per second) is refused, as is a division of 0.
std::optional<File> ReadFile(std::span<const uint8_t> bytes, std::string* error = nullptr);

// ---- The same reading without copying events, for readers that walk each track once.

// The header and the bytes of each announced track chunk, in file order.
struct Layout {
  uint16_t format = 0;
  uint16_t division = 0;
  std::vector<std::span<const uint8_t>> tracks;
};

std::optional<Layout> ReadLayout(std::span<const uint8_t> bytes, std::string* error = nullptr);

// One event as it stands in the chunk; a meta event's data points into the file's bytes.
struct EventView {
  uint64_t tick = 0;
  EventKind kind = EventKind::Meta;
  uint8_t channel = 0;
  uint8_t note = 0;
  uint8_t velocity = 0;
  uint8_t metaType = 0;
  std::span<const uint8_t> data;
};

// Walks one track chunk's note and meta events in order. Next is false at the end of the track
// (the end-of-track event or the end of the chunk) and on a malformed event, which Failed() tells
// apart, with the reason in Error().
class TrackReader {
 public:
  TrackReader(std::span<const uint8_t> chunk, size_t trackIndex) : bytes_(chunk), index_(trackIndex) {}

  bool Next(EventView& out);
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const char* what);
  bool VarLen(uint32_t& out);

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  size_t index_;
  uint64_t tick_ = 0;
  uint8_t running_ = 0;  // last channel status, 0 when none may be reused
  bool ended_ = false;
  std::string error_;
};

}  // namespace Vellora::KeyRush::Midi
