/*
 * Moves tile records between SongTileData and stored bytes, leaving the layout to TileCache and
 * the file access to FileUtilities or the engine's resources. Writable files and shipped resources
 * go through the same Decode, so both must have the current layout. Failures are reported as false
 * or nullopt.
 */
#include "song/cache/FileSystem.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/files/FileUtilities.h"
#include "platform/storage/Resources.h"
#include "song/cache/TileCacheFormat.h"

namespace Vellora::KeyRush {

using Vellora::Utils::FileUtilities;

std::string FileSystem::SavePath(const std::string& name) { return FileUtilities::GetWritablePath(name); }

bool FileSystem::FileExisting(const std::string& name) { return FileUtilities::IsFileExist(name, false); }

bool FileSystem::Save(const SongTileData& data, const std::string& fileName) {
  std::string error;
  // Encoding finishes before the file is touched, so a record that cannot be encoded leaves an
  // existing file as it was.
  auto bytes = TileCache::Encode(data, &error);
  if (!bytes) {
    platform::Log::Warning(error);
    return false;
  }
  return FileUtilities::SaveFile(*bytes, fileName, false).has_value();
}

std::optional<SongTileData> FileSystem::Load(const std::string& fileName) {
  // A missing file is an ordinary cache miss and returns without a log line, unlike a file that
  // exists but fails to load.
  if (!FileExisting(fileName)) return std::nullopt;
  auto bytes = FileUtilities::LoadFile(fileName, false);
  if (!bytes) {
    platform::Log::Warning("Could not read tile cache file " + SavePath(fileName));
    return std::nullopt;
  }
  std::string error;
  auto data = TileCache::Decode(*bytes, &error);
  if (!data) platform::Log::Warning("Could not read tile cache file " + SavePath(fileName) + ": " + error);
  return data;
}

std::optional<SongTileData> FileSystem::LoadResource(const std::string& resourceName) {
  auto bytes = platform::Engine::Current().resources().LoadBytes(resourceName);
  if (!bytes) {
    platform::Log::Info("Cannot find resource: " + resourceName);
    return std::nullopt;
  }
  std::string error;
  auto data = TileCache::Decode(*bytes, &error);
  // Logged as an error rather than a warning, unlike a bad file in the writable folder.
  if (!data) platform::Log::Error("Could not de-serialize level data with exception: " + error);
  return data;
}

}  // namespace Vellora::KeyRush
