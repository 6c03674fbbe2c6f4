#pragma once
// The passwords of the encrypted data files, the key of the text encoder and the servers the game
// may talk to. The built-in passwords are the ones every shipped build used, so existing files stay
// readable; the built-in servers are none, so a run that was not given one never touches the
// network. A "settings.json" in the data folder may override any of them (keys dataFilePassword,
// assetIndexPassword, textEncoderKey, fileHost, geoIpUrl). These values never go to the log.
#include <string>

namespace platform {

class Storage;

struct SecretSettings {
  static constexpr const char* kFileName = "settings.json";

  std::string dataFilePassword = "quietmorningbreezeoverlakesxy";
  std::string assetIndexPassword = "pqk5168";
  std::string textEncoderKey = "rov_kelm";
  // Base address of the file host serving downloadable data, e.g. "https://files.example.org".
  std::string fileHost;
  // Full address of the country lookup service, access word included.
  std::string geoIpUrl;

  // Whether any server was named: without one the game stays off the network.
  bool NamesAServer() const { return !fileHost.empty() || !geoIpUrl.empty(); }

  // The built-in values with whatever the data folder's settings file overrides. A missing file
  // is normal; an unreadable one, or a key that is not a text, gives a warning and the built-in value.
  static SecretSettings Load(const Storage& storage);
};

}  // namespace platform
