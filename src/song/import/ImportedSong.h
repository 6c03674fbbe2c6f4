#pragma once
// A song made from a player's own MIDI file, as the data folder keeps it: the catalogue entry,
// the notes the play screen lays out as tiles, and for every tile the tune notes a tap sounds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files/JsonFields.h"

#include "song/catalog/SongDataModel.h"
#include "song/records/LevelRecords.h"

namespace Vellora::KeyRush::Import {

// One note of the tune sounded by a tap, from the moment the tile is touched.
struct TapSound {
  int32_t key = 60;
  int32_t velocity = 100;
  float offsetMs = 0;
  float durationMs = 0;
};

// A tile of a duet passage carries two sound sets, and a tap sounds one of them by the passage's
// alternation; every other tile sounds `sounds`.
inline constexpr int32_t kNoDuetPassage = -1;

struct ImportedNote {
  float timeMs = 0;
  float durationMs = 0;
  std::vector<TapSound> sounds;          // the first set of a duet tile
  int32_t duetPassage = kNoDuetPassage;  // the passage's key in the level's duet table
  std::vector<TapSound> duetSounds;      // the second set

  ImportedNote() = default;
  ImportedNote(float timeMs_, float durationMs_, std::vector<TapSound> sounds_)
      : timeMs(timeMs_), durationMs(durationMs_), sounds(std::move(sounds_)) {}

  bool IsDuet() const { return duetPassage != kNoDuetPassage; }
};

struct ImportedSong {
  SongDataModel song;
  std::string sourceFile;  // the name the file was imported under
  float bpm = 120;
  float seconds = 0;       // the longer of the tiles and the backing
  float tilesPerSecond = 0;
  int32_t ticksPerTile = 0;
  std::vector<ImportedNote> notes;
  std::string backingAudio;  // file names in the import folder; empty when none could be rendered
  std::string fullAudio;
  int64_t importedAt = 0;    // seconds since 1970, for the list's order
  // The player's file as imported, for practice at a speed; empty in imports of older builds.
  std::string midiFile;
};

KEYRUSH_JSON_RECORD(TapSound, key, velocity, offsetMs, durationMs)
void to_json(nlohmann::json& j, const ImportedNote& n);
void from_json(const nlohmann::json& j, ImportedNote& n);
// Absent keys keep the defaults above; a number that does not fit its field is refused with a warning.
KEYRUSH_JSON_RECORD(ImportedSong, song, sourceFile, bpm, seconds, tilesPerSecond, ticksPerTile, notes, backingAudio,
                    fullAudio, importedAt, midiFile)

std::optional<ImportedSong> ParseImportedSong(std::string_view text);

// The song's notes from its built tiles: each tile's notes as tap sounds from the tile's start. A
// duet tile (one whose passage is in `duets`, the level's duet table) gets both sets of its passage.
std::vector<ImportedNote> NotesOfTiles(const TileList& tiles, const DuetMap* duets);

// The folder of the data folder that holds imported songs, and where players drop files to import.
inline constexpr const char* kImportFolder = "imported";
inline constexpr const char* kMySongsFolder = "my-songs";
// Preference: 1 (the default) the tune of an imported song comes from the taps, 0 the music plays
// it whole and taps are silent.
inline constexpr const char* kTuneFromTapsPreference = "TuneFromTaps";

std::string SongFileName(const std::string& id);     // imported/<id>.json
std::string BackingFileName(const std::string& id);  // imported/<id>.ogg
std::string FullFileName(const std::string& id);     // imported/<id>.full.ogg
std::string MidiFileName(const std::string& id);     // imported/<id>.mid

}  // namespace Vellora::KeyRush::Import
