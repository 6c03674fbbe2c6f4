#pragma once
// Whole-file load and save in the data folder, password-encrypted text files, records stored as
// encrypted JSON, and the keyed text encoder. Works on the running engine's storage; every write
// goes through Storage::WriteAtomic. Failures come back as nullopt / false and are logged.
//
// Every operation takes `isAbsolutePath`: when false the path is first passed through
// GetWritablePath. An empty password means plain UTF-8 text.
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include "platform/files/JsonFields.h"

namespace Vellora::Utils {

class FileUtilities {
 public:
  // The data folder, "/", then `relativeFilePath`.
  static std::string GetWritablePath(std::string_view relativeFilePath);

  // nullopt when the path is empty or the file is not there.
  static std::optional<std::vector<uint8_t>> LoadFile(std::string_view filePath, bool isAbsolutePath);
  // Creates the folder if needed and replaces any old file; the full path, or nullopt when the path
  // is empty (nothing written) or the write failed (then *error, when given, says why).
  static std::optional<std::string> SaveFile(std::span<const uint8_t> bytes, std::string_view filePath,
                                             bool isAbsolutePath, std::string* error = nullptr);
  static bool IsFileExist(std::string_view filePath, bool isAbsolutePath);
  // True when no file is there afterwards; false (logged) when it could not be removed.
  static bool DeleteFile(std::string_view filePath, bool isAbsolutePath);

  static std::optional<std::string> SaveFileWithPassword(std::string_view content, std::string_view filePath,
                                                         std::string_view password, bool isAbsolutePath,
                                                         std::string* error = nullptr);
  // nullopt when the file is missing or decrypts to nothing.
  static std::optional<std::string> LoadFileWithPassword(std::string_view filePath, std::string_view password,
                                                         bool isAbsolutePath);

  // Records declare their JSON mapping beside the type with KEYRUSH_JSON_RECORD (JsonFields.h):
  //   struct ScoreItemModel { int score = 0; int stars = 0; };
  //   KEYRUSH_JSON_RECORD(ScoreItemModel, score, stars)
  // so that a key missing from a stored file leaves the constructor's value, unknown keys are
  // ignored and a number that does not fit its field is refused. Output is compact JSON.

  // A null `data` writes nothing. The full path, or nullopt when nothing was written.
  template <class T>
  static std::optional<std::string> SerializeObjectToFile(const T* data, std::string_view fileName,
                                                          std::string_view password, bool isAbsoluteFilePath) {
    if (!data) return std::nullopt;
    std::string json;
    try {
      // Text that is not UTF-8 becomes U+FFFD rather than costing the whole record.
      json = nlohmann::json(*data).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& e) {
      LogSerializeFailure(fileName, isAbsoluteFilePath, e.what());
      return std::nullopt;
    }
    return SaveFileWithPassword(json, fileName, password, isAbsoluteFilePath);
  }

  // nullopt when the file is missing, does not decrypt, is not JSON or does not fit T; each logged.
  template <class T>
  static std::optional<T> DeserializeObjectFromFile(std::string_view fileName, std::string_view password,
                                                    bool isAbsolutePath) {
    std::string path;
    auto json = LoadJson(fileName, password, isAbsolutePath, path);
    if (!json) return std::nullopt;
    platform::JsonReadingFile reading(path);
    try {
      T object{};
      json->get_to(object);
      return object;
    } catch (const std::exception&) {
      LogDeserializeFailure(path);
      return std::nullopt;
    }
  }

  // Encrypted with GameConsts::SecretKey() when GameConsts::IsEncypt(); else `rawText` itself.
  static std::string EncodeData(std::string_view rawText);
  // The decrypted text; `encodeText` itself when it does not decrypt (files kept as plain text).
  static std::string DecodeData(std::string_view encodeText);

 private:
  static std::string FullPath(std::string_view filePath, bool isAbsolutePath);
  static std::optional<nlohmann::json> LoadJson(std::string_view fileName, std::string_view password,
                                                bool isAbsolutePath, std::string& path);
  static void LogSerializeFailure(std::string_view fileName, bool isAbsolutePath, const char* reason);
  static void LogDeserializeFailure(const std::string& path);
};

}  // namespace Vellora::Utils
