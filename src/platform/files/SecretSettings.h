#pragma once
// The passwords of the encrypted data files and the key of the text encoder. The built-in values
// are the ones every shipped build used, so existing files stay readable; a "settings.json" in
// the data folder may override any of them (keys dataFilePassword, assetIndexPassword,
// textEncoderKey). These values never go to the log.
#include <string>

namespace platform {

class Storage;

struct SecretSettings {
  static constexpr const char* kFileName = "settings.json";

  std::string dataFilePassword = "quietmorningbreezeoverlakesxy";
  std::string assetIndexPassword = "pqk5168";
  std::string textEncoderKey = "rov_kelm";

  // The built-in values with whatever the data folder's settings file overrides. A missing file
  // is normal; an unreadable one, or a key that is not a text, gives a warning and the built-in value.
  static SecretSettings Load(const Storage& storage);
};

}  // namespace platform
