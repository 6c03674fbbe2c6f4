#pragma once
// What the game asks of the machine it runs on. Every value is probed from the OS on first use
// and can be set, so tests and the front end decide what the game sees.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct NetworkInterfaceInfo {
  std::string name;
  bool up = false;
  bool loopback = false;
  bool hasAddress = false;  // an IPv4 or IPv6 address is assigned
};

struct ProcessorInfo {
  int count = 0;
  int frequencyMhz = 0;  // 0 when unknown
};

// A LAN interface wins over a mobile one (wwan*, ppp*, rmnet*, ccmni*); loopback never counts.
NetworkReachability ReachabilityOf(const std::vector<NetworkInterfaceInfo>& interfaces);
// The interfaces the OS reports now; empty when it cannot tell.
std::vector<NetworkInterfaceInfo> ListNetworkInterfaces();

// Counts "processor" entries and takes the highest "cpu MHz" of a /proc/cpuinfo text.
ProcessorInfo ParseCpuInfo(std::string_view cpuinfo);

// English name of the language of a locale value such as "fr_FR.UTF-8" or "pt_BR"; "English"
// for the C and POSIX locales, "Unknown" when the code is not in our table.
std::string LanguageNameOfLocale(std::string_view locale);
// From LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG: the first one set decides.
std::string SystemLanguageFromEnvironment();

class Device {
 public:
  // The install id file lives in `dataFolder`.
  explicit Device(std::string dataFolder);

  NetworkReachability InternetReachability() const;
  // Pins the answer; nullopt goes back to probing the interfaces.
  void SetInternetReachability(std::optional<NetworkReachability> value) { reachability_ = value; }

  // A random id made on the first run and kept in the data folder, so it stays the same across
  // runs. If the file cannot be written the id still holds for this run.
  const std::string& InstallId();
  void SetInstallId(std::string id) { installId_ = std::move(id); }

  const std::string& SystemLanguage();
  void SetSystemLanguage(std::string name) { language_ = std::move(name); }

  int ProcessorCount();
  int ProcessorFrequencyMhz();
  void SetProcessorCount(int count);
  void SetProcessorFrequencyMhz(int mhz);

  // The renderer reports what its GPU allows.
  int MaxTextureSize() const { return maxTextureSize_; }
  void SetMaxTextureSize(int size) { maxTextureSize_ = size; }

  // The front end provides the capture; without one a capture fails with a log line.
  void SetScreenCapture(std::function<bool(const std::string& path)> capture) { capture_ = std::move(capture); }
  // Writes the current screen as a PNG file at `path`.
  bool CaptureScreenshot(const std::string& path);

  static constexpr const char* kInstallIdFile = "install_id";
  static constexpr uint64_t kInstallIdFileLimit = 4096;

 private:
  const ProcessorInfo& Processor();

  std::string dataFolder_;
  std::optional<NetworkReachability> reachability_;
  std::optional<std::string> installId_;
  std::optional<std::string> language_;
  std::optional<ProcessorInfo> processor_;
  int maxTextureSize_ = 4096;
  std::function<bool(const std::string&)> capture_;
};

// Version 4 UUID text from the OS's random source.
std::string NewInstallId();

}  // namespace platform
