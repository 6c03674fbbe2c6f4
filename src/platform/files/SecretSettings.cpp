#include "platform/files/SecretSettings.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/storage/Storage.h"

namespace platform {
namespace {

// Where a parse stopped, as a line and column, without quoting the text (it holds passwords).
std::string Position(const std::string& text, size_t byte) {
  const size_t stop = byte == 0 ? 0 : std::min(byte - 1, text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < stop; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

SecretSettings SecretSettings::Load(const Storage& storage) {
  namespace fs = std::filesystem;
  SecretSettings settings;
  const fs::path path = storage.Resolve(kFileName);
  auto fail = [&](const std::string& what) {
    // Nothing read from a broken file is used: half a file could name the wrong password.
    settings = SecretSettings{};
    settings.problem = "settings file " + path.string() + " " + what;
    return settings;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return settings;
  if (!fs::is_regular_file(status)) return fail("is not a file");
  bool tooLarge = false;
  // Read as it is: a settings file is never moved or changed by the game.
  auto bytes = ReadWholeFile(path, kMaxBytes, &tooLarge);
  if (tooLarge) return fail("is larger than " + std::to_string(kMaxBytes) + " bytes");
  if (!bytes) return fail("could not be read");
  const std::optional<std::string> text = std::string(bytes->begin(), bytes->end());
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::parse_error& e) {
    return fail("is not valid JSON (" + Position(*text, e.byte) + ")");
  } catch (const nlohmann::json::exception& e) {
    // A number too large for a double ends the parse with another kind of error.
    return fail(std::string("is not valid JSON (") + e.what() + ")");
  }
  if (!json.is_object()) return fail("does not hold a JSON object");
  // Other parts of the game keep their own keys in the same file; only ours are looked at.
  const std::pair<const char*, std::string*> fields[] = {
      {"dataFilePassword", &settings.dataFilePassword},
      {"assetIndexPassword", &settings.assetIndexPassword},
      {"textEncoderKey", &settings.textEncoderKey},
      {"fileHost", &settings.fileHost},
      {"geoIpUrl", &settings.geoIpUrl},
      {"battleServer", &settings.battleServer},
      {"battleCa", &settings.battleCa},
  };
  std::string wrong;
  for (const auto& [key, field] : fields) {
    auto it = json.find(key);
    if (it == json.end()) continue;
    if (it->is_string())
      *field = it->get<std::string>();
    else
      wrong += std::string(wrong.empty() ? "" : ", ") + key + " is " + it->type_name() + ", not a text";
  }
  if (!wrong.empty()) return fail("has values of the wrong type: " + wrong);
  // A trailing slash would double the one every file path starts with.
  while (!settings.fileHost.empty() && settings.fileHost.back() == '/') settings.fileHost.pop_back();
  return settings;
}

}  // namespace platform
