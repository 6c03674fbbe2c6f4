#pragma once
// Read-only content shipped with the game. Resources are found by name under
// <assets>/resources/, with or without their extension; packaged files the music player and the
// downloader open by path live under <assets>/streaming/.
// A name that could leave the assets folder (absolute, or with a ".." part) is refused with an
// error line in the log.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Resources {
 public:
  explicit Resources(std::filesystem::path assetsFolder);

  const std::filesystem::path& AssetsPath() const { return assetsPath_; }

  // Tries the exact name, then the name with .txt .json .csv .tsv .bytes; nullopt when none is there.
  std::optional<std::string> LoadText(std::string_view name) const;
  std::optional<std::vector<uint8_t>> LoadBytes(std::string_view name) const;

  // Where a packaged file is (whether or not it exists); nullopt for a refused name.
  std::optional<std::filesystem::path> StreamingPath(std::string_view name) const;

  // Whether `name` stays inside the folder it is looked up in.
  static bool IsSafeName(std::string_view name);

 private:
  std::optional<std::filesystem::path> Find(std::string_view name) const;

  std::filesystem::path assetsPath_;
};

}  // namespace platform
