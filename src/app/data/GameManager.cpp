/*
 * Loads, refreshes and saves the game's shared data sets, each kept in memory and backed by a
 * password-encrypted file or a shipped resource. Awake fills in the file paths, so it has to run
 * before a load or save. The versions record is loaded before the refreshes, because they compare
 * its numbers with the built-in ones to choose between shipped data and a download. The
 * configuration also comes before the level and localisation refreshes, which take their download
 * addresses from it. Language choice and graphics quality rest on preferences, and the quality
 * decision ends in a resolution change made between frames.
 */
#include "app/data/GameManager.h"

#include <cmath>
#include <cstdlib>
#include <exception>

#include "app/data/Localization.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/device/Device.h"
#include "platform/files/FileUtilities.h"
#include "platform/files/SecretSettings.h"
#include "platform/net/Http.h"
#include "platform/scene/Camera.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"
#include "song/downloader/AssetDownloader.h"

namespace Vellora::KeyRush {

using Utils::FileUtilities;

namespace {

// Looks the engine up at each call, so no reference to its preferences is held between calls.
platform::Preferences& Prefs() { return platform::Engine::Current().preferences(); }

}  // namespace

// ---- Option, CheckScreenAPI ----

bool Option::HDGraphicOn() const { return Prefs().GetInt(kPreference, 0) == 1; }

// The save follows at once, so the choice survives a game that ends abruptly.
void Option::SetHDGraphicOn(bool on) {
  Prefs().SetInt(kPreference, on ? 1 : 0);
  Prefs().Save();
}

// Returns nothing when no change is needed, which lets the caller skip the resolution switch.
// Example with a maximum of 720 and a default height of 1280: 1080 x 1920 gives 720 x 1280, while
// 1125 x 2436 gives 1559.04 and so 720 x 1559.
std::optional<std::pair<int32_t, int32_t>> CheckScreenAPI::AdjustedSize(int32_t width, int32_t height,
                                                                        int32_t maxWidth, int32_t defaultHeight) {
  // The second test keeps a zero width out of the division below even if the maximum is negative.
  if (width <= maxWidth || width <= 0) return std::nullopt;
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  int32_t newHeight = static_cast<int32_t>(std::nearbyint(static_cast<double>(maxWidth) * height / width));
  // The difference must be 3 or less: 1080 x 1924 scales to 1283 and snaps to 1280, but a result
  // of 1284 stays. This absorbs small deviations from the expected aspect ratio.
  if (std::abs(newHeight - defaultHeight) < 4) newHeight = defaultHeight;
  return std::make_pair(maxWidth, newHeight);
}

void CheckScreenAPI::AdjustScreen(int32_t maxWidth, int32_t defaultHeight) {
  platform::Screen& screen = platform::Engine::Current().screen();
  auto size = AdjustedSize(screen.width(), screen.height(), maxWidth, defaultHeight);
  if (!size) return;
  // The sizes are passed as parameters, not captured. A coroutine copies its parameters into its
  // own frame, whereas captures would live in this temporary lambda and be gone when the routine
  // resumes after the frame.
  StartRoutine([](int32_t w, int32_t h) -> platform::Routine {
    co_await platform::EndOfFrame{};
    platform::Engine::Current().screen().SetResolution(w, h);
  }(size->first, size->second));
}

// ---- GameManager ----

const std::string& GameManager::ENCRYPTION_KEY() { return platform::Engine::Current().secrets().dataFilePassword; }

void GameManager::Info(const std::string& message) const {
  if (printDebug) platform::Log::Info(message);
}

// Created on first use and then kept for the manager's lifetime. The object holds no state of its
// own, since its value lives in the preferences.
Option& GameManager::option() {
  if (!option_) option_ = std::make_unique<Option>();
  return *option_;
}

const std::string& GameManager::DeviceID() {
  if (!deviceIDFetched) {
    // The flag, not the text, marks the question as asked, so an empty identifier is not requested
    // again on later calls.
    deviceIDFetched = true;
    deviceID = platform::Engine::Current().device().InstallId();
  }
  return deviceID;
}

void GameManager::Awake() {
  // The default of -1 stands for a preference that was never written, so a stored 0 already counts
  // as not the first time.
  isFirstTime = Prefs().GetInt(PREF_ONBOARDING, -1) == -1;
  storedataWritePath = FileUtilities::GetWritablePath(STORE_DATA_FILE);
  gamestateWritePath = FileUtilities::GetWritablePath(GAME_STATE_DATA_FILE);
  gameconfigWritePath = FileUtilities::GetWritablePath(GAME_CONFIG_FILE);
  gameversionWritePath = FileUtilities::GetWritablePath(GAME_VERSION_DATA_FILE);
  achievementPropertiesWritePath = FileUtilities::GetWritablePath(ACHIEVEMENT_PROPERTY_DATA_FILE);
  achievementDataWritePath = FileUtilities::GetWritablePath(ACHIEVEMENT_DATA_FILE);
}

// Reapplies the resolution only when the quality was decided in an earlier run. With the
// preference still 0, the first decision is left to an explicit call of SettingEffect.
void GameManager::Start() {
  if (Prefs().GetInt(PREF_SETTING_EFFECT, 0) == 1) SettingEffect();
}

// Reacts only to the return from the background, and a handler that was not set is skipped.
void GameManager::OnApplicationPause(bool paused) {
  if (!paused && onApplicationResumed_) onApplicationResumed_();
}

// Launch counter.

void GameManager::LoadLocalGameData() {
  auto stored = FileUtilities::DeserializeObjectFromFile<GameDataModel>(gamestateWritePath, ENCRYPTION_KEY(), true);
  if (stored) {
    gameData = *stored;
  } else {
    Info("No local game data found, creating new one...");
    gameData = GameDataModel{};
  }
  // Counts in memory only: a new record becomes 1 and a stored 7 becomes 8. The new count reaches
  // the file through SaveGameData, so loading twice without saving does not add up.
  ++gameData.numStart;
}

void GameManager::SaveGameData() {
  FileUtilities::SerializeObjectToFile(&gameData, gamestateWritePath, ENCRYPTION_KEY(), true);
}

// A scene without this node, or a node without a camera, is left as it is. Clearing nothing makes
// the camera draw over what is already on the target.
void GameManager::Initialize() {
  if (platform::Node* node = platform::Engine::Current().scene().FindNode("SolidCamera"))
    if (auto* camera = node->GetComponent<platform::Camera>()) camera->SetClearFlags(platform::CameraClearFlags::Nothing);
}

// Versions.

void GameManager::LoadLocalGameVersions() {
  auto stored = FileUtilities::DeserializeObjectFromFile<GameVersionModel>(gameversionWritePath, ENCRYPTION_KEY(), true);
  versionsData = stored.value_or(GameVersionModel{});
  // Raises but never lowers. A stored localisation version of 410 becomes the built-in 413, while
  // 420 stays and, being different from 413, later makes RefreshLocalizationData download.
  auto raise = [](int32_t& field, int32_t builtin) {
    if (field < builtin) field = builtin;
  };
  raise(versionsData.config, BUILTIN_CONFIG);
  raise(versionsData.achievement, BUILTIN_ACHIEVEMENT);
  raise(versionsData.localization, BUILTIN_LOCALIZATION);
  raise(versionsData.store, BUILTIN_STORE);
  raise(versionsData.configLevel, BUILTIN_LEVEL_CONFIG);
}

void GameManager::RefreshGameVersionsData(CompleteCallback onComplete, ErrorCallback /*onError*/) {
  // The versions record has no remote source.
  if (onComplete) onComplete();
}

// Configuration.

void GameManager::LoadGameConfigDataFromLocal() {
  auto stored = FileUtilities::DeserializeObjectFromFile<GameConfigModel>(gameconfigWritePath, ENCRYPTION_KEY(), true);
  configs = stored.value_or(GameConfigModel{});
  // A fresh record counts as the shipped configuration. A stored one keeps its own version, so
  // RefreshGameConfigData can tell that it is outdated.
  if (!stored) configs.configVersion = BUILTIN_CONFIG;
  PointConfigsAtServers();
}

// Has to run again each time configs is replaced as a whole, because the new record does not yet
// carry the addresses derived from the settings.
void GameManager::PointConfigsAtServers() {
  const platform::SecretSettings& settings = platform::Engine::Current().secrets();
  configs.PointAtServers(settings.fileHost, settings.geoIpUrl);
}

// Completes on every path before returning and never reports an error. The wanted version is at
// least the built-in one once the versions record is loaded, so a stored configuration from an
// older build does not match and is rebuilt from the defaults.
void GameManager::RefreshGameConfigData(CompleteCallback onComplete, ErrorCallback /*onError*/) {
  if (configs.configVersion == versionsData.config) {
    Info("No changed in game config version, skipping updates...");
    if (onComplete) onComplete();
    return;
  }
  if (configs.configVersion != BUILTIN_CONFIG) {
    configs = GameConfigModel{};
    configs.configVersion = BUILTIN_CONFIG;
    PointConfigsAtServers();
    // When the shipped version is the wanted one, the rebuilt record is final and is written, so
    // the next start takes the early return above.
    if (BUILTIN_CONFIG == versionsData.config) {
      SaveGameConfigData();
      if (onComplete) onComplete();
      return;
    }
  }
  if (onComplete) onComplete();
  Info("Can not connect to the Internet, using local game config");
}

// Level table.

bool GameManager::LoadLevelTable(std::string_view text) {
  // Parsing goes into a new table that replaces the current one only on success. Bad text
  // therefore leaves the old table in use, and holders of the old pointer keep a complete table.
  auto table = std::make_shared<ConfigUserLevel>();
  if (!table->AppendConfigFromData(text)) return false;
  configUserLevel = std::move(table);
  return true;
}

void GameManager::RefreshLevelConfig(CompleteCallback onComplete, ErrorCallback onError) {
  // The shipped table is used only when its version, 16, is the wanted one. If it is missing or
  // does not parse, control falls through to the download instead of reporting an error.
  if (versionsData.configLevel == BUILTIN_LEVEL_CONFIG) {
    auto text = platform::Engine::Current().resources().LoadText(BuiltinResourceName(BUILTIN_LEVEL_TABLE));
    if (text && LoadLevelTable(*text)) {
      if (onComplete) onComplete();
      return;
    }
  }
  // The callbacks are captured by value because the answer may arrive after this function has
  // returned. A failed transfer passes its message on, and a body that does not parse gets a fixed
  // message.
  Utils::AssetDownloader::Instance().DownloadAsset(
      configs.ConfigUserLevel_Link, {},
      [onError](const std::string& message) {
        if (onError) onError(message);
      },
      [this, onComplete, onError](const std::shared_ptr<platform::HttpRequest>& request) {
        if (LoadLevelTable(request->Text())) {
          if (onComplete) onComplete();
        } else if (onError) {
          onError("Level data corrupted!");
        }
      },
      kDownloadTimeout, Utils::AssetDownloader::kTableLimits);
}

// Localisation.

std::optional<std::vector<uint8_t>> GameManager::LoadLocalizationResource() const {
  return platform::Engine::Current().resources().LoadBytes(BuiltinResourceName(BUILTIN_LOCALIZATION_TABLE));
}

// Returns false without calling anything when the resource is missing, so the caller may still try
// another source and report once. The bytes belong to this function, so the callback must copy
// what it wants to keep.
bool GameManager::LoadBuiltinLocalization(const BytesCallback& onComplete) const {
  auto bytes = LoadLocalizationResource();
  if (!bytes) return false;
  if (onComplete) onComplete(*bytes);
  return true;
}

void GameManager::RefreshLocalizationData(BytesCallback onComplete, ErrorCallback onError) {
  // Stops here only if the shipped table was really delivered; otherwise the download is tried
  // even for the built-in version.
  if (versionsData.localization == BUILTIN_LOCALIZATION && LoadBuiltinLocalization(onComplete)) return;

  // Shared by both outcomes of the download, so exactly one of them reports.
  auto fallBack = [this, onComplete, onError](const std::string* downloadError) {
    if (LoadBuiltinLocalization(onComplete)) {
      Info("Failed to download game localization data from the Internet, using local one");
      return;
    }
    if (!onError) return;
    if (downloadError)
      onError("Error trying to download game localization data: " + *downloadError);
    else
      onError("Error trying to download game localization data");
  };
  // The wanted version goes along with the address, and Readable checks that the bytes form a
  // usable table. The address is captured by value, so the copy forgotten below is the one
  // requested here even if configs changes in between.
  Utils::AssetDownloader::Instance().DownloadAndCacheAsset(
      configs.localizationURL, versionsData.localization, {},
      [fallBack](const std::string& message) { fallBack(&message); },
      [fallBack, onComplete, url = configs.localizationURL](const std::shared_ptr<platform::HttpRequest>& request) {
        if (request->Bytes().empty()) {
          // An empty body must not stay in the cache, where it could be served again. It is
          // dropped first, then the shipped table is tried.
          Utils::AssetDownloader::Instance().ForgetDamagedCopy(url);
          return fallBack(nullptr);
        }
        if (onComplete) onComplete(request->Bytes());
      },
      kDownloadTimeout, false, &Utils::Localization::Readable, Utils::AssetDownloader::kTableLimits);
}

std::string GameManager::ChooseLanguage() {
  platform::Engine& engine = platform::Engine::Current();
  std::string name = engine.device().SystemLanguage();
  const std::string cached = Prefs().GetString(PREF_CACHE_LANGUAGE);
  // A remembered language takes precedence over the device's.
  if (!cached.empty()) name = cached;
  // An empty name would be found in every entry and select the first one, so it goes straight to
  // the fallback.
  if (!name.empty()) {
    const Utils::Localization& texts = Utils::Localization::Instance();
    for (const std::string& entry : configs.localizeConfig) {
      // The name may be any part of an entry, and upper and lower case count.
      if (entry.find(name) == std::string::npos) continue;
      // A listed language the table does not ship would show English under its name: take English.
      if (texts.IsLoaded() && !texts.HasLanguage(name)) break;
      Utils::Localization::Instance().SelectLanguage(name);
      // Only a language that was matched is remembered. The fallback below is not stored, so the
      // next start tries the device or remembered language again.
      Prefs().SetString(PREF_CACHE_LANGUAGE, name);
      Prefs().Save();
      return name;
    }
  }
  Utils::Localization::Instance().SelectLanguage(Utils::Localization::kFallbackLanguage);
  return Utils::Localization::kFallbackLanguage;
}

// Catalogue.

void GameManager::RefreshStoreData(const std::string& builtinStoreDataName, CompleteCallback onComplete,
                                   ErrorCallback onError) {
  // A catalogue with songs already in memory is kept and written to its file. A null or empty one
  // is loaded from the shipped resource.
  if (storeData && !storeData->listAllSongs.empty()) {
    Info("No changes to store data, skipping updates...");
    SaveStoreData();
    if (onComplete) onComplete();
    return;
  }
  OnUnableToDownloadStoreData(true, builtinStoreDataName, onComplete, onError, "Fail to load store data file",
                              "Can not connect to the Internet, using local game store data");
}

// Finishes a catalogue refresh with one report. With needDownload false nothing is loaded and the
// data in memory is accepted; otherwise the shipped catalogue must load, and a missing resource
// gives the plain first message because no parse error exists.
void GameManager::OnUnableToDownloadStoreData(bool needDownload, const std::string& builtinStoreDataName,
                                              const CompleteCallback& onComplete, const ErrorCallback& onError,
                                              const std::string& errorMessage1, const std::string& errorMessage2) {
  if (needDownload) {
    std::string why;
    if (!LoadBuiltinStoreData(builtinStoreDataName, &why)) {
      // A catalogue that is there but does not read says what is wrong with it.
      if (onError) onError(why.empty() ? errorMessage1 : errorMessage1 + ": " + why);
      return;
    }
  }
  Info(errorMessage2);
  if (onComplete) onComplete();
}

bool GameManager::LoadBuiltinStoreData(const std::string& name, std::string* error) {
  // Replaced before loading, so after a failure the catalogue is empty rather than null, and
  // RefreshStoreData will see no songs and try again.
  storeData = std::make_shared<StoreDataModel>();
  auto text = platform::Engine::Current().resources().LoadText(name);
  if (!text) return false;
  std::string why;
  auto parsed = ParseStoreData(*text, &why);
  if (!parsed) {
    platform::Log::Error("Song catalogue " + name + " does not read: " + why);
    if (error) *error = why;
    return false;
  }
  storeData = std::make_shared<StoreDataModel>(std::move(*parsed));
  return true;
}

// Graphics quality.

void GameManager::SettingEffect() {
  Info("setting effect");
  try {
    platform::Engine& engine = platform::Engine::Current();
    CheckScreenAPI& api = CheckScreenAPI::Instance();
    // The device is measured once. Later runs use the stored choice, so a quality set through
    // Option is not overwritten.
    if (Prefs().GetInt(PREF_SETTING_EFFECT, 0) == 0) {
      Prefs().SetInt(PREF_SETTING_EFFECT, 1);
      Prefs().Save();
      const int64_t processors = engine.device().ProcessorCount();
      const int64_t mhz = engine.device().ProcessorFrequencyMhz();
      const int64_t texture = engine.device().MaxTextureSize();
      // Both conditions must hold for high quality. With the default limits, 4 processors at 2000
      // MHz give 8000 and pass 5000, while 2 give 4000 and fail; a texture limit of exactly 2048
      // passes. The 64-bit values keep the product from overflowing.
      option().SetHDGraphicOn(!(texture < api.MAX_TEXTURE_REQUIRE || processors * mhz < api.TOTAL_PROCESSOR_REQUIRE));
    }
    if (option().HDGraphicOn()) {
      Info("ResolutionHD");
      api.AdjustScreen(api.HD_WIDTH, api.HD_HEIGHT);
    } else {
      Info("ResolutionSD");
      api.AdjustScreen(api.SD_WIDTH, api.SD_HEIGHT);
    }
  } catch (const std::exception& e) {
    // An exception ends here as a log line, so a failed measurement does not stop the caller.
    platform::Log::Error(std::string("Setting Effect Exception:") + e.what());
  }
}

// Files.

void GameManager::SaveGameConfigData() {
  const nlohmann::ordered_json json = configs;
  // Writes compact JSON. The replace handler substitutes invalid UTF-8 bytes, where the default
  // handler would throw and leave the configuration unsaved.
  FileUtilities::SaveFileWithPassword(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                                      gameconfigWritePath, ENCRYPTION_KEY(), true);
}

void GameManager::SaveStoreData() {
  FileUtilities::SerializeObjectToFile(storeData.get(), storedataWritePath, ENCRYPTION_KEY(), true);
}

void GameManager::SaveGameVersionsData() {
  FileUtilities::SerializeObjectToFile(&versionsData, gameversionWritePath, ENCRYPTION_KEY(), true);
}

// Each text is written on its own, and an empty one leaves the file from an earlier save
// untouched, so a caller may update just one of the two.
void GameManager::SaveAchievementData(const std::string& propertyData, const std::string& achievementData) {
  if (!propertyData.empty())
    FileUtilities::SaveFileWithPassword(propertyData, achievementPropertiesWritePath, ENCRYPTION_KEY(), true);
  if (!achievementData.empty())
    FileUtilities::SaveFileWithPassword(achievementData, achievementDataWritePath, ENCRYPTION_KEY(), true);
}

}  // namespace Vellora::KeyRush
