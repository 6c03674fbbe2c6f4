#pragma once
// Small persistent settings and counters: int, float and text values under readable keys.
// Loaded once on construction; changes reach the disk only on Save(), as one atomic write of a
// JSON object. A value read with the wrong type gives the caller's default.
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/storage/Storage.h"

namespace platform {

class Preferences {
 public:
  static constexpr const char* kDefaultFileName = "prefs.json";

  // `fileName` is inside the storage's data folder. `storage` must outlive this object.
  explicit Preferences(const Storage& storage, std::string fileName = kDefaultFileName);

  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  void SetFloat(std::string_view key, float value);
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // False (with an error line in the log) when the file could not be written.
  bool Save();

  const std::filesystem::path& FilePath() const { return path_; }

 private:
  using Value = std::variant<int, float, std::string>;

  void Load();
  void KeepCorruptCopy(const std::string& bytes, const std::string& reason);

  const Storage& storage_;
  std::filesystem::path path_;
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace platform
