#pragma once
// A Standard MIDI File 1.0 reader: header, track chunks, variable-length deltas, running status,
// meta and system-exclusive events. It keeps only what the note reader needs: note-on and note-off
// (a note-on with velocity 0 is delivered as a note-off), and the meta events with their data.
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

}  // namespace Vellora::KeyRush::Midi
