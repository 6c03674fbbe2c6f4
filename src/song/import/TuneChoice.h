#pragma once
// Which notes of a MIDI file are its tune. A file in the game's own layout (two tracks, the
// second one repeating notes of the first) has its tune in track 1; otherwise the tune is the
// non-drum track and channel with the most notes in the melody range, higher voices winning ties.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "song/midi/MidiFile.h"

namespace Vellora::KeyRush::Import {

struct TuneNote {
  uint64_t on = 0;   // ticks of the file
  uint64_t off = 0;
  uint8_t channel = 0;
  uint8_t key = 0;
  uint8_t velocity = 0;
};

struct Tune {
  std::vector<TuneNote> notes;  // sorted by start, then by key, highest first
  int track = -1;
  int channel = -1;          // -1: the notes of track 1 in the game's layout, any channel
  bool gameLayout = false;
  bool ownsChannel = false;  // no other track sounds notes on the tune's channel
};

constexpr uint8_t kDrumChannel = 9;
constexpr uint8_t kMelodyLow = 60;    // C4
constexpr uint8_t kMelodyHigh = 96;   // C7, exclusive

// Every note of a track, paired note-on to note-off per channel and key (last in, first out).
std::vector<TuneNote> TrackNotes(const Midi::Track& track);

bool IsGameLayout(const Midi::File& file);

// Nullopt when no track holds a note off the drum channel.
std::optional<Tune> ChooseTune(const Midi::File& file);

// The tune as one voice: at each start the highest note, and no note that starts while a higher
// one of the line still sounds.
std::vector<TuneNote> HighestVoice(const std::vector<TuneNote>& notes);

}  // namespace Vellora::KeyRush::Import
