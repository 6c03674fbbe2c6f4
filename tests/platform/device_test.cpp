/*
 * Exercises the device queries: network reachability, install id, system language, processor data,
 * texture size and screen capture. The pure functions get made-up input, while a Device is built
 * on a temporary folder, where it keeps its install id file. Values are probed or defaulted until
 * a setter overrides them. Warnings are checked through a LogCapture, which has to exist before
 * the call that logs.
 */
#include "platform/device/Device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>

#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace {

using platform::Device;
using platform::NetworkInterfaceInfo;
using platform::NetworkReachability;
using testing_support::LogCapture;
using testing_support::TempDir;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets locale variables for one test and puts the old values back.
class LocaleEnvironment {
 public:
  // Only these variables are saved and restored, so a test that sets another name would leak it
  // into later tests.
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  LocaleEnvironment() {
    for (const char* name : kNames) {
      // The value is copied into a string before unsetenv runs, since the pointer from getenv may
      // not outlive a change to the environment.
      if (const char* v = std::getenv(name)) saved_[name] = v;
      unsetenv(name);
    }
  }
  ~LocaleEnvironment() {
    for (const char* name : kNames) {
      auto it = saved_.find(name);
      // A name missing from the map was not set at all before the test. It is unset again instead
      // of being set to an empty string, which is a different state.
      if (it == saved_.end()) unsetenv(name);
      else setenv(name, it->second.c_str(), 1);
    }
  }
  void Set(const char* name, const char* value) { setenv(name, value, 1); }

 private:
  std::map<std::string, std::string> saved_;
};

TEST(DeviceTest, ReachabilityFromInterfaces) {
  // The three flags are, in order: up, loopback, has an address.
  const NetworkInterfaceInfo lo{"lo", true, true, true};
  const NetworkInterfaceInfo ethUp{"eth0", true, false, true};
  const NetworkInterfaceInfo ethDown{"eth0", false, false, true};
  const NetworkInterfaceInfo ethNoAddress{"eth1", true, false, false};
  const NetworkInterfaceInfo mobile{"wwan0", true, false, true};
  // An interface counts only when it is up, has an address and is not loopback. The last case
  // lists the mobile interface first and still expects the local network, so the order of the list
  // must not decide.
  const struct {
    std::vector<NetworkInterfaceInfo> interfaces;
    NetworkReachability expected;
  } cases[] = {
      {{}, NetworkReachability::NotReachable},
      {{lo}, NetworkReachability::NotReachable},
      {{lo, ethDown, ethNoAddress}, NetworkReachability::NotReachable},
      {{lo, ethUp}, NetworkReachability::ReachableViaLocalAreaNetwork},
      {{lo, mobile}, NetworkReachability::ReachableViaCarrierDataNetwork},
      {{mobile, ethUp}, NetworkReachability::ReachableViaLocalAreaNetwork},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ReachabilityOf(c.interfaces), c.expected) << c.interfaces.size();
}

TEST(DeviceTest, ProbeSeesLoopbackAndOverrideWins) {
  // This asks the real machine, so the test needs a host with a loopback interface.
  auto interfaces = platform::ListNetworkInterfaces();
  const bool hasLoopback = std::any_of(interfaces.begin(), interfaces.end(), [](const auto& i) { return i.loopback; });
  EXPECT_TRUE(hasLoopback);

  TempDir dir;
  Device device(dir.path().string());
  device.SetInternetReachability(NetworkReachability::NotReachable);
  EXPECT_EQ(device.InternetReachability(), NetworkReachability::NotReachable);
  device.SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(device.InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
  // Passing nullopt drops the override and returns to probing. The comparison probes a second
  // time, so it relies on the interfaces staying the same between the two calls.
  device.SetInternetReachability(std::nullopt);
  EXPECT_EQ(device.InternetReachability(), platform::ReachabilityOf(platform::ListNetworkInterfaces()));
}

TEST(DeviceTest, InstallIdIsMadeOnceAndKeptAcrossRuns) {
  TempDir dir;
  const auto file = dir.path() / Device::kInstallIdFile;
  std::string first;
  {
    Device device(dir.path().string());
    first = device.InstallId();
    EXPECT_EQ(device.InstallId(), first);
  }
  // The pattern is that of a random (version 4) UUID in lower case: the third group starts with 4
  // and the fourth with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << first;
  // The bytes are read before the second Device exists, so the later comparison shows whether a
  // new run changed the file.
  const std::string stored = ReadFile(file);
  Device nextRun(dir.path().string());
  EXPECT_EQ(nextRun.InstallId(), first);
  EXPECT_EQ(ReadFile(file), stored);

  TempDir otherInstall;
  // A separate folder stands for another installation, and its id must differ.
  EXPECT_NE(Device(otherInstall.path().string()).InstallId(), first);
}

TEST(DeviceTest, InstallIdFileIsCreatedWithItsFolderAndNoTemporaryFileIsLeft) {
  TempDir dir;
  const auto folder = dir.path() / "not" / "there";
  // Neither "not" nor "there" exists yet, so asking for the id has to create both levels.
  const std::string id = Device(folder.string()).InstallId();
  EXPECT_EQ(ReadFile(folder / Device::kInstallIdFile), id + "\n");
  // Exactly one entry may remain, the id file itself; a leftover temporary file would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(DeviceTest, DamagedInstallIdFileIsReplacedAndAForeignIdIsKept) {
  TempDir dir;
  const auto file = dir.path() / Device::kInstallIdFile;
  const std::string cutShort = "3f2a9c1e-7b4d-4e8a-9c3b-5d6e7f80";  // a whole id less its last four digits
  // Empty, blank, binary, cut short and upper-case contents all count as damage. The upper-case
  // one has the right length of 36, so there the size check below proves nothing and the warning
  // is what shows the rejection.
  for (const std::string& damaged : {std::string(), std::string(" \n"), std::string("\x01\x02\xff", 3), cutShort + "\n",
                                     std::string("3F2A9C1E-7B4D-4E8A-9C3B-5D6E7F801234\n")}) {
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the Device reads it.
    std::ofstream(file, std::ios::binary) << damaged;
    LogCapture log;
    const std::string id = Device(dir.path().string()).InstallId();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(ReadFile(file), id + "\n");
    EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "Install id file is damaged"));
  }
  // Far too long to be an id: not even read, and kept aside.
  std::ofstream(file, std::ios::binary) << std::string(5000, 'a');
  {
    LogCapture log;
    EXPECT_EQ(Device(dir.path().string()).InstallId().size(), 36u);
    EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "larger than 4096 bytes"));
    // The oversized file is moved to this name, so its content is not lost when the new id is
    // written.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "install_id.too-large"));
  }
  const std::string whole = "3f2a9c1e-7b4d-4e8a-9c3b-5d6e7f801234";
  std::ofstream(file, std::ios::binary) << whole << "\n";
  EXPECT_EQ(Device(dir.path().string()).InstallId(), whole);
  // An id of another shape is accepted once the surrounding white space is trimmed. The file keeps
  // its exact bytes, blanks included, because reading a usable id does not rewrite it.
  std::ofstream(file, std::ios::binary) << "  android-3f2a\n";
  EXPECT_EQ(Device(dir.path().string()).InstallId(), "android-3f2a");
  EXPECT_EQ(ReadFile(file), "  android-3f2a\n");
}

TEST(DeviceTest, UnwritableIdFileStillGivesOneIdForTheRun) {
  // A folder in the file's place blocks the write even for root.
  TempDir dir;
  // Creates a directory under the id file's own name.
  std::filesystem::create_directories(dir.path() / Device::kInstallIdFile);
  LogCapture log;
  Device device(dir.path().string());
  const std::string id = device.InstallId();
  EXPECT_EQ(id.size(), 36u);
  // With nothing stored on disk, the id has to come from the Device object's memory, so both calls
  // must agree.
  EXPECT_EQ(device.InstallId(), id);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "Could not store the install id"));
}

TEST(DeviceTest, LanguageNamesOfLocales) {
  // The language comes from the part before "_", "." or "@", in either letter case. "C" and
  // "POSIX" mean English, while an unlisted code and the empty string give "Unknown".
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "English"}, {"fr_FR.UTF-8", "French"},  {"vi_VN", "Vietnamese"}, {"pt_BR", "Portuguese"},
      {"de", "German"},           {"ja_JP.eucJP", "Japanese"}, {"nb_NO", "Norwegian"}, {"sr_RS@latin", "Serbian"},
      {"id_ID", "Indonesian"},    {"C", "English"},           {"C.UTF-8", "English"},  {"POSIX", "English"},
      {"xx_YY", "Unknown"},       {"", "Unknown"},            {"EN_gb", "English"},
  };
  for (const auto& [locale, name] : cases) EXPECT_EQ(platform::LanguageNameOfLocale(locale), name) << locale;
}

TEST(DeviceTest, SystemLanguageTakesTheFirstVariableSet) {
  LocaleEnvironment env;
  // The fixture object has cleared all four variables. No setting at all gives English, unlike an
  // empty locale passed to LanguageNameOfLocale, which gives "Unknown".
  EXPECT_EQ(platform::SystemLanguageFromEnvironment(), "English");
  // The variables are added from the weakest to the strongest, and each new one must win over
  // those already set: LANG, LC_MESSAGES, LC_ALL, LANGUAGE.
  env.Set("LANG", "ru_RU.UTF-8");
  EXPECT_EQ(platform::SystemLanguageFromEnvironment(), "Russian");
  env.Set("LC_MESSAGES", "ko_KR.UTF-8");
  EXPECT_EQ(platform::SystemLanguageFromEnvironment(), "Korean");
  env.Set("LC_ALL", "tr_TR.UTF-8");
  EXPECT_EQ(platform::SystemLanguageFromEnvironment(), "Turkish");
  // LANGUAGE may hold a list separated by colons; the first entry, "it", decides.
  env.Set("LANGUAGE", "it:en");
  EXPECT_EQ(platform::SystemLanguageFromEnvironment(), "Italian");
  // An empty value counts as not set, so the choice falls back to LC_ALL.
  env.Set("LANGUAGE", "");
  EXPECT_EQ(platform::SystemLanguageFromEnvironment(), "Turkish");

  TempDir dir;
  Device device(dir.path().string());
  EXPECT_EQ(device.SystemLanguage(), "Turkish");
  device.SetSystemLanguage("Vietnamese");
  EXPECT_EQ(device.SystemLanguage(), "Vietnamese");
}

TEST(DeviceTest, CpuInfoParsing) {
  const char* x86 =
      "processor\t: 0\nmodel name\t: Some CPU\ncpu MHz\t\t: 1200.000\n\n"
      "processor\t: 1\ncpu MHz\t\t: 2399.6\n\n"
      "processor\t: 2\ncpu MHz\t\t: 800.0\n\nprocessor\t: 3\n";
  auto info = platform::ParseCpuInfo(x86);
  // Four "processor" entries are counted, though the last has no clock line.
  EXPECT_EQ(info.count, 4);
  // The highest clock is taken and rounded: of 1200, 2399.6 and 800, the answer is 2400.
  EXPECT_EQ(info.frequencyMhz, 2400);

  // ARM kernels list processors without a clock.
  info = platform::ParseCpuInfo("processor\t: 0\nBogoMIPS\t: 38.40\n\nprocessor\t: 1\nBogoMIPS\t: 38.40\n");
  EXPECT_EQ(info.count, 2);
  EXPECT_EQ(info.frequencyMhz, 0);

  info = platform::ParseCpuInfo("");
  EXPECT_EQ(info.count, 0);

  // One value is finite but far beyond an int and the other is infinite. Converting either
  // straight to int would be undefined behaviour, so both have to read as an unknown clock, 0.
  for (const char* wild : {"processor\t: 0\ncpu MHz\t: 1e300\n", "processor\t: 0\ncpu MHz\t: inf\n"})
    EXPECT_EQ(platform::ParseCpuInfo(wild).frequencyMhz, 0) << wild;
}

TEST(DeviceTest, ProbedValuesAreSaneAndEveryValueCanBeSet) {
  TempDir dir;
  Device device(dir.path().string());
  EXPECT_GE(device.ProcessorCount(), 1);
  // Zero is allowed here because a kernel may list no clock.
  EXPECT_GE(device.ProcessorFrequencyMhz(), 0);
  EXPECT_EQ(device.MaxTextureSize(), 4096);

  device.SetProcessorCount(4);
  device.SetProcessorFrequencyMhz(1200);
  device.SetMaxTextureSize(2048);
  device.SetInstallId("test-device");
  EXPECT_EQ(device.ProcessorCount(), 4);
  EXPECT_EQ(device.ProcessorFrequencyMhz(), 1200);
  EXPECT_EQ(device.MaxTextureSize(), 2048);
  EXPECT_EQ(device.InstallId(), "test-device");
  // Setting an id by hand keeps it in memory only; neither the setter nor the getter may create
  // the file.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / Device::kInstallIdFile));
}

TEST(DeviceTest, ScreenCaptureGoesThroughTheFrontEndHook) {
  TempDir dir;
  Device device(dir.path().string());
  LogCapture log;
  // Without a hook the call fails with a warning and does not throw.
  EXPECT_FALSE(device.CaptureScreenshot("/tmp/shot.png"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "Screen capture is not available"));

  std::vector<std::string> asked;
  bool answer = true;
  // The hook captures by reference, so changing answer later changes what the same installed hook
  // returns. Both vectors and flags must outlive its use, up to the point where it is replaced
  // below.
  device.SetScreenCapture([&](const std::string& path) {
    asked.push_back(path);
    return answer;
  });
  EXPECT_TRUE(device.CaptureScreenshot("a.png"));
  answer = false;
  EXPECT_FALSE(device.CaptureScreenshot("b.png"));
  EXPECT_EQ(asked, (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "Screen capture failed: b.png"));

  // An exception from the hook must not reach the caller; it becomes a false result with its text
  // in the log.
  device.SetScreenCapture([](const std::string&) -> bool { throw std::runtime_error("no renderer"); });
  EXPECT_FALSE(device.CaptureScreenshot("c.png"));
  EXPECT_TRUE(log.Contains("no renderer"));
}

}  // namespace
