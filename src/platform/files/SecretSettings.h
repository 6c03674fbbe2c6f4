#pragma once
// The passwords of the encrypted data files, the key of the text encoder and the servers the game
// may talk to. The built-in passwords are the ones every shipped build used, so existing files stay
// readable; the built-in servers are none, so a run that was not given one never touches the
// network. A "settings.json" in the data folder may override any of them (keys dataFilePassword,
// assetIndexPassword, textEncoderKey, fileHost, geoIpUrl, battleServer, battleCa). These values never go to the log.
#include <cstddef>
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
  // The battle server, "ws://HOST:PORT"; empty: no battles.
  std::string battleServer;
  // A CA file (PEM) trusted besides the system's for a wss:// battle server with a CA of its own.
  std::string battleCa;

  // Whether any server was named: without one the game stays off the network.
  bool NamesAServer() const { return !fileHost.empty() || !geoIpUrl.empty(); }

  // Empty when the settings are in force; otherwise what is wrong with the file, naming it. The
  // values are then the built-in ones, which may not be the ones the data was written with: the
  // program must not start, and nothing may be judged unreadable or written over with them.
  std::string problem;
  bool Failed() const { return !problem.empty(); }

  static constexpr size_t kMaxBytes = 64 * 1024;

  // The built-in values with whatever the data folder's settings file overrides. A missing file
  // is normal; one that is there but cannot be read, is not a JSON object, is over kMaxBytes or
  // gives one of our keys a value that is not a text fails as a whole (see problem).
  static SecretSettings Load(const Storage& storage);
};

}  // namespace platform
