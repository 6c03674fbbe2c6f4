#pragma once
// Turns the bytes of a MIDI note file into a MidiData: tempo, ticks per quarter note, the time
// signature's denominator, and per track the notes made by pairing note-ons with note-offs.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "song/records/LevelRecords.h"

namespace Vellora::KeyRush {

class MidiParser {
 public:
  // Overwrites `data`'s tempo, denominator, division and note lists. `tracksToParse` null reads every
  // track. False, with the reason in `error`, when the bytes cannot be read; `data` is then unusable.
  static bool ParseNotesData(std::span<const uint8_t> bytes, MidiData& data,
                             const std::vector<int32_t>* tracksToParse, std::string* error = nullptr);
};

}  // namespace Vellora::KeyRush
