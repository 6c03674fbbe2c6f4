/*
 * Turns the pipeline's tiles into the notes of a stored song, and stored text back into a checked
 * record. NotesOfTiles converts seconds to milliseconds and gives each tile its tap sounds, with a
 * second set for duets. The JSON functions are found by nlohmann's library through overload lookup
 * when a song is dumped or parsed. The path helpers at the end derive a song's file names from its
 * id.
 */
#include "song/import/ImportedSong.h"

#include <algorithm>
#include <cmath>

#include "platform/storage/Storage.h"

namespace Vellora::KeyRush::Import {

namespace {

// Volume becomes a velocity from 1 to 127: 0.5 gives 63.5, rounded to 64, and 0 is raised to 1
// because MIDI reads velocity 0 as a note-off. Times count from the tile's start: a note at 2.5 s
// in a tile starting at 2.0 s with a delay of 0.1 s sounds at 600 ms.
std::vector<TapSound> TapSoundsOf(const NoteList& notes, const TileData& tile) {
  std::vector<TapSound> sounds;
  sounds.reserve(notes.size());
  for (const NotePtr& n : notes)
    sounds.push_back({n->nodeID, std::clamp(static_cast<int32_t>(std::lround(n->volume * 127)), 1, 127),
                      (n->timeAppear - tile.startTime + tile.soundDelay) * 1000, n->duration * 1000});
  return sounds;
}

std::vector<TapSound> TapSoundsOf(const NoteListPtr& notes, const TileData& tile) {
  return notes ? TapSoundsOf(*notes, tile) : std::vector<TapSound>{};
}

// The duet table keys a passage by its start tick, which every tile of the passage starts at.
const DuetMap::value_type* PassageOf(const TileData& tile, const DuetMap* duets) {
  // A duet node of 0 marks an ordinary tile. The pointer returned leads into the caller's map.
  if (!duets || tile.duetNode == 0) return nullptr;
  const auto it = duets->find(static_cast<int32_t>(std::lround(tile.startTimeInTicks)));
  return it == duets->end() ? nullptr : &*it;
}

}  // namespace

void to_json(nlohmann::json& j, const ImportedNote& n) {
  j = nlohmann::json{{"timeMs", n.timeMs}, {"durationMs", n.durationMs}, {"sounds", n.sounds}};
  // Only duet tiles write the second set: every other note keeps the form older records have.
  if (n.IsDuet()) {
    j["duetPassage"] = n.duetPassage;
    j["duetSounds"] = n.duetSounds;
  }
}

void from_json(const nlohmann::json& j, ImportedNote& n) {
  // Reset first, so nothing left in a reused note stands in for a missing key; ordinary notes are
  // written without the duet keys.
  n = ImportedNote{};
  platform::ReadJsonField(j, "timeMs", n.timeMs);
  platform::ReadJsonField(j, "durationMs", n.durationMs);
  platform::ReadJsonField(j, "sounds", n.sounds);
  platform::ReadJsonField(j, "duetPassage", n.duetPassage);
  platform::ReadJsonField(j, "duetSounds", n.duetSounds);
}

// Gives one note per tile, in the same order. A duet tile whose passage is not in the table, or a
// call without a table, falls back to the tile's own notes.
std::vector<ImportedNote> NotesOfTiles(const TileList& tiles, const DuetMap* duets) {
  std::vector<ImportedNote> notes;
  notes.reserve(tiles.size());
  for (const TileData& tile : tiles) {
    ImportedNote note{tile.startTime * 1000, tile.duration * 1000, {}};
    if (const auto* passage = PassageOf(tile, duets)) {
      note.sounds = TapSoundsOf(passage->second.note1, tile);
      note.duetPassage = passage->first;
      note.duetSounds = TapSoundsOf(passage->second.note2, tile);
    } else {
      note.sounds = TapSoundsOf(tile.notes, tile);
    }
    notes.push_back(std::move(note));
  }
  return notes;
}

std::optional<ImportedSong> ParseImportedSong(std::string_view text) {
  try {
    ImportedSong s = nlohmann::json::parse(text).get<ImportedSong>();
    // Written as a negation so that a tempo that is not a number is refused along with zero and
    // negative ones.
    if (s.song.storeID.empty() || !(s.bpm > 0)) return std::nullopt;
    // The song's files are names inside the import folder: any other is no file of the song.
    for (std::string* name : {&s.backingAudio, &s.fullAudio, &s.midiFile})
      if (!name->empty() && !platform::IsPlainFileName(*name)) name->clear();
    return s;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Load compares a record's file name with the id plus ".json", so this suffix must stay the same
// in both places.
std::string SongFileName(const std::string& id) { return std::string(kImportFolder) + "/" + id + ".json"; }
std::string BackingFileName(const std::string& id) { return std::string(kImportFolder) + "/" + id + ".ogg"; }
std::string FullFileName(const std::string& id) { return std::string(kImportFolder) + "/" + id + ".full.ogg"; }
std::string MidiFileName(const std::string& id) { return std::string(kImportFolder) + "/" + id + ".mid"; }

}  // namespace Vellora::KeyRush::Import
