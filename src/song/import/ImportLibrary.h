#pragma once
// The player's imported songs in the data folder: read at start-up, added by an import (written
// through the atomic writer, the song's record last so that a half-written import is never a
// song), and deleted with every file they had. Game thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "song/catalog/SongDataModel.h"
#include "song/import/ImportJob.h"
#include "song/import/ImportedSong.h"

namespace platform {
class Engine;
class Storage;
}  // namespace platform

namespace Vellora::KeyRush::Import {

class ImportLibrary {
 public:
  // The engine's own library.
  static ImportLibrary& Instance();
  // Its files live in the engine's data folder.
  explicit ImportLibrary(platform::Engine& engine);

  // Reads every song record of the import folder; unreadable ones are logged and skipped.
  void Load();
  bool Loaded() const { return loaded_; }

  // Newest first.
  const std::vector<SongPtr>& Songs() const { return songs_; }
  const ImportedSong* Find(const std::string& storeID) const;
  SongPtr FindSong(const std::string& storeID) const;
  // Grows whenever the list changes, for lists that show it.
  uint64_t Revision() const { return revision_; }

  // Writes the song's files and adds it, replacing a song of the same id (its best score, kept by
  // id in the profile, stays). On a failed write nothing of it is left and nullopt comes back.
  std::optional<ImportedSong> Commit(ReadySong ready, ImportError* error = nullptr);
  // Removes the song and its files. False when there is no such song or a file stays.
  bool Delete(const std::string& storeID);

  // Where the play screen finds a song's music: the backing, or with `full` the whole rendering.
  // Empty when the song has none.
  std::string AudioPath(const std::string& storeID, bool full) const;
  // The player's own MIDI file as the import kept it; empty for imports of older builds.
  std::string MidiPath(const std::string& storeID) const;

 private:
  void Put(ImportedSong song);

  platform::Storage& files_;

  std::vector<ImportedSong> records_;  // same order as songs_
  std::vector<SongPtr> songs_;
  uint64_t revision_ = 0;
  bool loaded_ = false;
};

}  // namespace Vellora::KeyRush::Import
