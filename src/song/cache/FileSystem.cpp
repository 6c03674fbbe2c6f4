#include "song/cache/FileSystem.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/files/FileUtilities.h"
#include "platform/storage/Resources.h"
#include "platform/storage/Storage.h"
#include "song/cache/TileCacheFormat.h"

namespace Vellora::KeyRush {

using Vellora::Utils::FileUtilities;

std::string FileSystem::SavePath(const std::string& name) { return FileUtilities::GetWritablePath(name); }

bool FileSystem::FileExisting(const std::string& name) { return FileUtilities::IsFileExist(name, false); }

namespace {

// A cache file is named after a song's id; an id that would lead out of the data folder is refused.
bool UsableName(const std::string& fileName) {
  if (platform::IsPlainFileName(fileName)) return true;
  platform::Log::Warning("Tile cache name " + fileName + " is not a plain file name; not used");
  return false;
}

// Copies an earlier, smaller limit took for damage and renamed aside: once the cache is written
// again they hold nothing worth keeping.
void RemoveRenamedCopies(const std::string& path) {
  const platform::Storage& storage = platform::Engine::Current().storage();
  const std::string base = path + ".too-large";
  storage.Delete(base);
  for (int n = 2; storage.Exists(base + "." + std::to_string(n)); ++n) storage.Delete(base + "." + std::to_string(n));
}

}  // namespace

bool FileSystem::Save(const SongTileData& data, const std::string& fileName) {
  if (!UsableName(fileName)) return false;
  std::string error;
  auto bytes = TileCache::Encode(data, &error);
  if (!bytes) {
    platform::Log::Warning(error);
    return false;
  }
  if (!FileUtilities::SaveFile(*bytes, fileName, false)) return false;
  RemoveRenamedCopies(SavePath(fileName));
  return true;
}

std::optional<SongTileData> FileSystem::Load(const std::string& fileName) {
  if (!UsableName(fileName) || !FileExisting(fileName)) return std::nullopt;
  // The game's own output, as large as the song it holds: not held to the limit of the small
  // data files, whose larger copies are damage.
  auto bytes = platform::Engine::Current().storage().ReadAll(SavePath(fileName), kTileCacheLimit);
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
