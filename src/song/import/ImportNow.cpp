/*
 * Carries one file through the whole import in a single blocking call: read, render, commit,
 * describe. The first step that fails returns at once with an "error" field beside the file's
 * path. The sound font lookup here also serves the import queue.
 */
#include "song/import/ImportNow.h"

#include <cmath>
#include <filesystem>

#include "platform/audio/NotePlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Storage.h"
#include "song/difficulty/SongDifficulty.h"
#include "song/import/ImportLibrary.h"
#include "song/import/MidiImport.h"

namespace Vellora::KeyRush::Import {
namespace {

// Held as an engine service and not as a static, so another engine in the same process warns anew.
struct SoundFontWarning {
  bool warned = false;
};

// Rounds by scaling up and back: 12.3456 with 2 digits becomes 1234.56, then 1235, then 12.35.
double Rounded(double value, int digits) {
  const double scale = std::pow(10.0, digits);
  return std::round(value * scale) / scale;
}

}  // namespace

std::string SoundFontFromSettings() {
  platform::Engine& engine = platform::Engine::Current();
  const std::string path =
      platform::FindSoundFont(engine.preferences().GetString(platform::kSoundFontPreference, ""));
  auto& warning = engine.Service<SoundFontWarning>();
  if (path.empty() && !warning.warned) {
    warning.warned = true;
    platform::Log::Warning("No General MIDI sound font found; imported songs get no music and no tap sounds");
  }
  return path;
}

nlohmann::ordered_json ImportFileNow(const std::string& path) {
  // The ordered JSON type keeps fields in the order they are assigned, so moving an assignment
  // below changes the printed line.
  nlohmann::ordered_json line;
  line["file"] = path;
  bool tooLarge = false;
  auto bytes = platform::ReadWholeFile(path, kMaxFileBytes, &tooLarge);
  if (!bytes) {
    line["error"] = tooLarge ? TooLargeMessage() : "cannot read the file";
    return line;
  }
  ImportOutcome outcome = RunImport(*bytes, std::filesystem::path(path).filename().string(), SoundFontFromSettings());
  if (auto* error = std::get_if<ImportError>(&outcome)) {
    line["error"] = error->message;
    return line;
  }
  ImportLibrary& library = ImportLibrary::Instance();
  // Needed before Commit, whose Put marks the library as loaded and would keep the older records
  // from being read later.
  if (!library.Loaded()) library.Load();
  ImportError error;
  std::optional<ImportedSong> song;
  // An exception leaves `song` empty, so it takes the same way out as a refusal by Commit.
  try {
    song = library.Commit(std::move(std::get<ReadySong>(outcome)), &error);
  } catch (const std::exception& e) {
    error.message = std::string("the song could not be saved (") + e.what() + ")";
  }
  if (!song) {
    line["error"] = error.message;
    return line;
  }
  line["id"] = song->song.storeID;
  line["title"] = song->song.name;
  line["tiles"] = song->notes.size();
  line["seconds"] = Rounded(song->seconds, 2);
  line["tilesPerSecond"] = Rounded(song->tilesPerSecond, 2);
  // Rated from the stored notes, because Commit has already moved the pipeline's tiles into the
  // cache.
  std::vector<DifficultyTile> tiles;
  tiles.reserve(song->notes.size());
  for (const ImportedNote& n : song->notes) tiles.push_back(TileOfNote(n.timeMs, n.durationMs, song->bpm));
  line["difficulty"] = RateDifficulty(tiles).value;
  return line;
}

}  // namespace Vellora::KeyRush::Import
