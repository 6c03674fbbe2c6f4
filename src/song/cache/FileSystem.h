#pragma once
// The tile cache: built tile lists kept as files in the writable folder, and pre-built ones shipped
// with the game as resources. Nothing is kept in memory; every Load reads the file again.
#include <cstdint>
#include <optional>
#include <string>

#include "song/records/LevelRecords.h"

namespace Vellora::KeyRush {

class FileSystem {
 public:
  // The largest cache file read; far above what the largest song the importer takes is stored in.
  static constexpr uint64_t kTileCacheLimit = 128ull << 20;

  // Writes the record to SavePath(fileName), replacing any old file. False (with a warning when
  // the record cannot be stored) on failure.
  static bool Save(const SongTileData& data, const std::string& fileName);
  // The record in the writable folder; nullopt when the file is not there or cannot be read (a
  // truncated or corrupt file is logged and treated as absent).
  static std::optional<SongTileData> Load(const std::string& fileName);
  // A pre-built record shipped with the game, by resource name.
  static std::optional<SongTileData> LoadResource(const std::string& resourceName);

  static std::string SavePath(const std::string& name);
  static bool FileExisting(const std::string& name);
};

}  // namespace Vellora::KeyRush
