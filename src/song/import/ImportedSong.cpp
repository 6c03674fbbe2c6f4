#include "song/import/ImportedSong.h"

namespace Vellora::KeyRush::Import {

void to_json(nlohmann::json& j, const ImportedSong& s) {
  j = nlohmann::json{{"song", s.song},         {"sourceFile", s.sourceFile},   {"bpm", s.bpm},
                     {"seconds", s.seconds},   {"tilesPerSecond", s.tilesPerSecond}, {"ticksPerTile", s.ticksPerTile},
                     {"notes", s.notes},       {"backingAudio", s.backingAudio}, {"fullAudio", s.fullAudio},
                     {"importedAt", s.importedAt}};
}

void from_json(const nlohmann::json& j, ImportedSong& s) {
  ImportedSong d;
  s.song = j.value("song", d.song);
  s.sourceFile = j.value("sourceFile", d.sourceFile);
  s.bpm = j.value("bpm", d.bpm);
  s.seconds = j.value("seconds", d.seconds);
  s.tilesPerSecond = j.value("tilesPerSecond", d.tilesPerSecond);
  s.ticksPerTile = j.value("ticksPerTile", d.ticksPerTile);
  s.notes = j.value("notes", d.notes);
  s.backingAudio = j.value("backingAudio", d.backingAudio);
  s.fullAudio = j.value("fullAudio", d.fullAudio);
  s.importedAt = j.value("importedAt", d.importedAt);
}

std::optional<ImportedSong> ParseImportedSong(std::string_view text) {
  try {
    ImportedSong s = nlohmann::json::parse(text).get<ImportedSong>();
    if (s.song.storeID.empty() || !(s.bpm > 0)) return std::nullopt;
    return s;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string SongFileName(const std::string& id) { return std::string(kImportFolder) + "/" + id + ".json"; }
std::string BackingFileName(const std::string& id) { return std::string(kImportFolder) + "/" + id + ".ogg"; }
std::string FullFileName(const std::string& id) { return std::string(kImportFolder) + "/" + id + ".full.ogg"; }

}  // namespace Vellora::KeyRush::Import
