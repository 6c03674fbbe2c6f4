#include "platform/files/SecretSettings.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace platform {

SecretSettings SecretSettings::Load(const Storage& storage) {
  SecretSettings settings;
  const std::filesystem::path path = storage.Resolve(kFileName);
  auto text = storage.ReadText(path);
  if (!text) return settings;
  nlohmann::json json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) {
    Log::Warning("Settings file " + path.string() + " is not a JSON object; using the built-in passwords");
    return settings;
  }
  // Other parts of the game keep their own keys in the same file; only ours are looked at.
  const std::pair<const char*, std::string*> fields[] = {
      {"dataFilePassword", &settings.dataFilePassword},
      {"assetIndexPassword", &settings.assetIndexPassword},
      {"textEncoderKey", &settings.textEncoderKey},
      {"fileHost", &settings.fileHost},
      {"geoIpUrl", &settings.geoIpUrl},
  };
  for (const auto& [key, field] : fields) {
    auto it = json.find(key);
    if (it == json.end()) continue;
    if (it->is_string()) {
      *field = it->get<std::string>();
    } else {
      Log::Warning(std::string("Settings file ") + path.string() + ": " + key +
                   " is not a text; using the built-in value");
    }
  }
  // A trailing slash would double the one every file path starts with.
  while (!settings.fileHost.empty() && settings.fileHost.back() == '/') settings.fileHost.pop_back();
  return settings;
}

}  // namespace platform
