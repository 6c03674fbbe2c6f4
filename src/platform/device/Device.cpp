/*
 * Probes the machine through getifaddrs, /proc, sysfs, environment variables and a small id file,
 * and turns the raw answers into the values Device hands out. The free functions do the parsing
 * and take their input as arguments where they can, while the Device methods choose the source,
 * apply fallbacks and keep the result. The install id, language and processor data are kept after
 * the first call, so a setter works by filling the same optional before or after the probe.
 * Reachability is probed again on each call unless it has been pinned.
 */
#include "platform/device/Device.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <random>
#include <regex>
#include <thread>
#include <utility>

#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace platform {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Compares prefixes because the system numbers its interfaces: "rmnet0" and "wwan1" both match.
bool IsMobileInterface(std::string_view name) {
  for (std::string_view prefix : {"wwan", "ppp", "rmnet", "ccmni"})
    if (StartsWith(name, prefix)) return true;
  return false;
}

// An id file someone broke (empty, binary, huge) is replaced; anything else is kept as written.
bool IsOurIdForm(std::string_view id) {
  // Static, so the pattern is compiled once. It accepts lower-case hex only, which is what
  // NewInstallId writes.
  static const std::regex kUuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(id.begin(), id.end(), kUuid4);
}

// Why a stored id cannot be used; empty when it can. Ids of other origins (an id carried over
// from a phone) are kept as they are; one written in our form must be whole.
std::string InstallIdFault(std::string_view id) {
  // The checks run from cheap to specific, and the first one that fails names the fault for the
  // log.
  if (id.empty()) return "it is empty";
  if (id.size() > 128) return "it is longer than 128 characters";
  if (!std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7F; }))
    return "it holds characters an id never has";
  // Hex digits and dashes alone mark an id as ours: "1234-abcd" is refused as incomplete, while
  // "phone_77" is kept because it holds other characters.
  const bool looksOurs = std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-'; });
  if (looksOurs && !IsOurIdForm(id)) return "it is not a whole id (cut short or changed)";
  return {};
}

std::optional<std::string> ReadTextFile(const char* path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The sysfs file holds kHz, so 3600000 becomes 3600. A missing file or a text without a leading
// number gives 0, which means unknown.
int FrequencyFromSysfsMhz() {
  auto text = ReadTextFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  if (!text) return 0;
  const long khz = std::strtol(text->c_str(), nullptr, 10);
  return khz > 0 ? static_cast<int>(khz / 1000) : 0;
}

struct LanguageCode {
  const char* code;
  const char* name;
};

constexpr LanguageCode kLanguages[] = {
    {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},      {"be", "Belarusian"}, {"bg", "Bulgarian"},
    {"ca", "Catalan"},   {"zh", "Chinese"},    {"cs", "Czech"},       {"da", "Danish"},     {"nl", "Dutch"},
    {"en", "English"},   {"et", "Estonian"},   {"fo", "Faroese"},     {"fi", "Finnish"},    {"fr", "French"},
    {"de", "German"},    {"el", "Greek"},      {"he", "Hebrew"},      {"iw", "Hebrew"},     {"hi", "Hindi"},
    {"hu", "Hungarian"}, {"is", "Icelandic"},  {"id", "Indonesian"},  {"in", "Indonesian"}, {"it", "Italian"},
    {"ja", "Japanese"},  {"ko", "Korean"},     {"lv", "Latvian"},     {"lt", "Lithuanian"}, {"nb", "Norwegian"},
    {"nn", "Norwegian"}, {"no", "Norwegian"},  {"pl", "Polish"},      {"pt", "Portuguese"}, {"ro", "Romanian"},
    {"ru", "Russian"},   {"sr", "Serbian"},    {"hr", "Croatian"},    {"sk", "Slovak"},     {"sl", "Slovenian"},
    {"es", "Spanish"},   {"sv", "Swedish"},    {"th", "Thai"},        {"tr", "Turkish"},    {"uk", "Ukrainian"},
    {"vi", "Vietnamese"}, {"ms", "Malay"},     {"fil", "Filipino"},   {"tl", "Filipino"},
};

}  // namespace

// A usable LAN interface ends the search at once. A mobile one is only remembered, because a LAN
// interface may still follow in the list.
NetworkReachability ReachabilityOf(const std::vector<NetworkInterfaceInfo>& interfaces) {
  bool mobile = false;
  for (const auto& i : interfaces) {
    if (!i.up || i.loopback || !i.hasAddress) continue;
    if (!IsMobileInterface(i.name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    mobile = true;
  }
  return mobile ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

// getifaddrs returns one entry per address, so an interface with both IPv4 and IPv6 appears
// several times. Entries with the same name are merged into one record, each flag staying true
// once an entry has set it.
std::vector<NetworkInterfaceInfo> ListNetworkInterfaces() {
  std::vector<NetworkInterfaceInfo> result;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return result;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    auto it = std::find_if(result.begin(), result.end(), [&](const auto& i) { return i.name == a->ifa_name; });
    if (it == result.end()) it = result.insert(result.end(), NetworkInterfaceInfo{a->ifa_name});
    // Both flags are needed: an interface can be switched on (IFF_UP) without being operational
    // (IFF_RUNNING).
    it->up = it->up || ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING));
    it->loopback = it->loopback || (a->ifa_flags & IFF_LOOPBACK);
    // ifa_addr is null for an interface without an address, and other families such as link-layer
    // entries do not count as an address.
    const int family = a->ifa_addr ? a->ifa_addr->sa_family : AF_UNSPEC;
    it->hasAddress = it->hasAddress || family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return result;
}

ProcessorInfo ParseCpuInfo(std::string_view cpuinfo) {
  ProcessorInfo info;
  double bestMhz = 0;
  while (!cpuinfo.empty()) {
    const auto end = cpuinfo.find('\n');
    std::string_view line = cpuinfo.substr(0, end);
    // The last line may lack a newline. The rest then becomes empty, which ends the loop after
    // this line is handled.
    cpuinfo = end == std::string_view::npos ? std::string_view() : cpuinfo.substr(end + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, colon));
    // Copied into a string because strtod needs a terminating NUL, which a view into the text does
    // not have.
    const std::string value(Trim(line.substr(colon + 1)));
    if (key == "processor") {
      ++info.count;
    } else if (key == "cpu MHz") {
      bestMhz = std::max(bestMhz, std::strtod(value.c_str(), nullptr));
    }
  }
  // A frequency past any processor's is no reading (and would not convert).
  info.frequencyMhz = bestMhz > 0 && bestMhz < 1e6 ? static_cast<int>(bestMhz + 0.5) : 0;
  return info;
}

// Keeps only the part before the first separator: "pt_BR.UTF-8" becomes "pt", which the table maps
// to "Portuguese". The C and POSIX test comes before lower-casing, so it is case-sensitive.
std::string LanguageNameOfLocale(std::string_view locale) {
  locale = Trim(locale);
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@-"));
  if (code == "C" || code == "POSIX") return "English";  // the C locale's messages are English
  std::string lower(code);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& language : kLanguages)
    if (lower == language.code) return language.name;
  return "Unknown";
}

std::string SystemLanguageFromEnvironment() {
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string_view text(value);
    // LANGUAGE is a priority list such as "fr:en".
    if (std::string_view(variable) == "LANGUAGE") text = text.substr(0, text.find(':'));
    // A value that is blank, or a list with an empty first entry such as ":en", counts as unset,
    // and the next variable is tried.
    if (Trim(text).empty()) continue;
    return LanguageNameOfLocale(text);
  }
  return "English";  // nothing set: the C locale
}

std::string NewInstallId() {
  std::random_device device;
  unsigned char bytes[16];
  for (auto& b : bytes) b = static_cast<unsigned char>(device() & 0xFF);
  // These two lines overwrite the version and variant bits and leave the rest random: 0xAB becomes
  // 0x4B here, and 0xFF becomes 0xBF below.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping that IsOurIdForm checks.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0xF];
  }
  return id;
}

Device::Device(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}

NetworkReachability Device::InternetReachability() const {
  if (reachability_) return *reachability_;
  return ReachabilityOf(ListNetworkInterfaces());
}

// Order of sources: the id already held or set, then a usable stored file, then a new id. A
// missing or unreadable file leads to a new id without the damage warning.
const std::string& Device::InstallId() {
  if (installId_) return *installId_;
  Storage storage(dataFolder_);
  if (auto text = storage.ReadText(kInstallIdFile, kInstallIdFileLimit)) {
    const std::string_view stored = Trim(*text);
    const std::string fault = InstallIdFault(stored);
    // `stored` is a view into `text`, so emplace copies it into the member before `text` goes out
    // of scope.
    if (fault.empty()) return installId_.emplace(stored);
    Log::Warning("Install id file is damaged (" + fault + "); making a new id");
  }
  // The member is filled before the write, so callers get the same id for the rest of the run even
  // when the write fails.
  installId_ = NewInstallId();
  if (!storage.WriteText(kInstallIdFile, *installId_ + "\n"))
    Log::Warning("Could not store the install id; it holds for this run only");
  return *installId_;
}

const std::string& Device::SystemLanguage() {
  if (!language_) language_ = SystemLanguageFromEnvironment();
  return *language_;
}

// Each field has its own fallback, since some /proc/cpuinfo texts have no "cpu MHz" line.
// hardware_concurrency may return 0, so the count is raised to at least 1.
const ProcessorInfo& Device::Processor() {
  if (processor_) return *processor_;
  ProcessorInfo info;
  if (auto text = ReadTextFile("/proc/cpuinfo")) info = ParseCpuInfo(*text);
  if (info.count <= 0) info.count = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (info.frequencyMhz <= 0) info.frequencyMhz = FrequencyFromSysfsMhz();
  return processor_.emplace(info);
}

int Device::ProcessorCount() { return Processor().count; }
int Device::ProcessorFrequencyMhz() { return Processor().frequencyMhz; }

// Starts from the probed or earlier values, so setting the count leaves the frequency as it was.
// The next setter does the reverse.
void Device::SetProcessorCount(int count) {
  ProcessorInfo info = Processor();
  info.count = count;
  processor_ = info;
}

void Device::SetProcessorFrequencyMhz(int mhz) {
  ProcessorInfo info = Processor();
  info.frequencyMhz = mhz;
  processor_ = info;
}

// A capture that throws a std::exception is reported as false, like one that returns false, but is
// logged as an error rather than a warning.
bool Device::CaptureScreenshot(const std::string& path) {
  if (!capture_) {
    Log::Warning("Screen capture is not available: " + path);
    return false;
  }
  bool ok = false;
  try {
    ok = capture_(path);
  } catch (const std::exception& e) {
    Log::Error(std::string("Screen capture failed: ") + e.what());
    return false;
  }
  if (!ok) Log::Warning("Screen capture failed: " + path);
  return ok;
}

}  // namespace platform
