#pragma once
// A song made from a player's own MIDI file, as the data folder keeps it: the catalogue entry,
// the notes the play screen lays out as tiles, and for every tile the tune notes a tap sounds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files/JsonFields.h"

#include "song/catalog/SongDataModel.h"

namespace Vellora::KeyRush::Import {

// One note of the tune sounded by a tap, from the moment the tile is touched.
struct TapSound {
  int32_t key = 60;
  int32_t velocity = 100;
  float offsetMs = 0;
  float durationMs = 0;
};

struct ImportedNote {
  float timeMs = 0;
  float durationMs = 0;
  std::vector<TapSound> sounds;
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
};

KEYRUSH_JSON_RECORD(TapSound, key, velocity, offsetMs, durationMs)
KEYRUSH_JSON_RECORD(ImportedNote, timeMs, durationMs, sounds)
void to_json(nlohmann::json& j, const ImportedSong& s);
void from_json(const nlohmann::json& j, ImportedSong& s);

std::optional<ImportedSong> ParseImportedSong(std::string_view text);

// The folder of the data folder that holds imported songs, and where players drop files to import.
inline constexpr const char* kImportFolder = "imported";
inline constexpr const char* kMySongsFolder = "my-songs";
// Preference: 1 (the default) the tune of an imported song comes from the taps, 0 the music plays
// it whole and taps are silent.
inline constexpr const char* kTuneFromTapsPreference = "TuneFromTaps";

std::string SongFileName(const std::string& id);     // imported/<id>.json
std::string BackingFileName(const std::string& id);  // imported/<id>.ogg
std::string FullFileName(const std::string& id);     // imported/<id>.full.ogg

}  // namespace Vellora::KeyRush::Import
