#pragma once
// Writes the game's own two-track layout as a Standard MIDI File: track 0 the sounding notes with
// the tempo, time signature and title, track 1 the notes that make tiles.
#include <cstdint>
#include <string>
#include <vector>

#include "song/import/TuneChoice.h"

namespace Vellora::KeyRush::Import {

struct TwoTrackLayout {
  uint16_t division = 480;
  uint32_t microsecondsPerQuarter = 500000;
  std::vector<uint8_t> timeSignature;  // the four data bytes, or empty for none
  std::string title;
  std::vector<TuneNote> sounding;  // track 0
  std::vector<TuneNote> tiles;     // track 1
};

std::vector<uint8_t> WriteTwoTrackMidi(const TwoTrackLayout& layout);

}  // namespace Vellora::KeyRush::Import
