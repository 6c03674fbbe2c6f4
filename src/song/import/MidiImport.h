#pragma once
// Turns a player's MIDI file into a playable song: picks the tune, writes it in the game's own
// two-track layout, and lets the song pipeline (MIDI reader, tile builder) make the tiles. Pure
// work on bytes, safe to run off the game thread; nothing is written here.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "song/import/ImportedSong.h"
#include "song/import/TempoMap.h"
#include "song/import/TuneChoice.h"
#include "song/midi/MidiFile.h"
#include "song/records/LevelRecords.h"

namespace Vellora::KeyRush::Import {

// Why a file could not become a song: a localisation key and the English text.
struct ImportError {
  std::string key;
  std::string message;
};

// The tiles are at most about this many a second.
constexpr float kMaxTilesPerSecond = 6;
constexpr double kMaxSongSeconds = 20 * 60;
// A larger file is refused before it is read: real songs, even long orchestral ones, stay far below.
constexpr uint64_t kMaxFileBytes = 16u << 20;
// A tune of fewer tiles is no song to play.
constexpr size_t kMinTiles = 8;

struct PreparedSong {
  ImportedSong song;
  std::vector<uint8_t> layoutMidi;  // the two-track file the tiles were built from
  LevelPtr level;                   // as the pipeline made it, with its tiles
  TileList tiles;
  // For the backing: which note-ons of the original file are the tune.
  Tune tune;
  uint16_t division = 0;
  TempoMap tempos;  // of the file
};

TempoMap ReadTempos(const Midi::File& file);

// The id of a file's song: the same bytes always give the same id.
std::string SongIdFor(std::span<const uint8_t> bytes);
// The error texts of a file over kMaxFileBytes and of a song whose record would be too large.
std::string TooLargeMessage();
std::string TooManyNotesMessage(size_t notes);

// `fileName` gives the title when the file names no track.
std::variant<PreparedSong, ImportError> PrepareSong(std::span<const uint8_t> bytes, const std::string& fileName);

}  // namespace Vellora::KeyRush::Import
