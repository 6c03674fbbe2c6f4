#pragma once
// Owner of the data the whole game reads but the player does not own: wanted data versions, the
// configuration, the level table, the localisation table, the song catalogue, the launch counter,
// the device identifier and the graphics quality. Each data set ships inside the game; a wanted
// version other than the shipped one is downloaded, with the shipped data as the fallback.
//
// Every asynchronous operation reports exactly once, through onComplete or onError (either may be
// empty), possibly in a later frame. Data files are encrypted with the data-file password.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/GameConfigModel.h"
#include "app/data/GameRecords.h"
#include "app/data/StoreDataModel.h"
#include "app/tables/ConfigUserLevel.h"
#include "platform/core/Routine.h"
#include "platform/core/SingletonMono.h"

namespace Vellora::KeyRush {

// Graphics quality, kept in the preferences.
class Option {
 public:
  static constexpr const char* kPreference = "HDGraphicOn";
  // True only when the stored value is exactly 1.
  bool HDGraphicOn() const;
  // Stores 1 or 0 and flushes the preferences.
  void SetHDGraphicOn(bool on);
};

// Screen-resolution and device thresholds of the quality decision.
class CheckScreenAPI : public platform::SingletonMono<CheckScreenAPI> {
 public:
  static constexpr const char* kTypeName = "CheckScreenAPI";
  int32_t HD_WIDTH = 720;
  int32_t HD_HEIGHT = 1280;
  int32_t SD_WIDTH = 720;
  int32_t SD_HEIGHT = 1280;
  int32_t TOTAL_PROCESSOR_REQUIRE = 5000;
  int32_t MAX_TEXTURE_REQUIRE = 2048;

  // The size the screen gets for a maximum width: unchanged when it is not wider; otherwise that
  // width and the height scaled alike (halves to even), snapped to `defaultHeight` when within 4.
  static std::optional<std::pair<int32_t, int32_t>> AdjustedSize(int32_t width, int32_t height, int32_t maxWidth,
                                                                 int32_t defaultHeight);
  // Applies AdjustedSize to the engine's screen after the end of the current frame.
  void AdjustScreen(int32_t maxWidth, int32_t defaultHeight);
};

class GameManager : public platform::SingletonMono<GameManager> {
 public:
  static constexpr const char* kTypeName = "GameManager";

  // Versions of the data shipped with this build.
  static constexpr int32_t BUILTIN_CONFIG = GameConfigModel::BUILTIN_CONFIG;
  static constexpr int32_t BUILTIN_STORE = 415;
  static constexpr int32_t BUILTIN_ACHIEVEMENT = 391;
  static constexpr int32_t BUILTIN_LOCALIZATION = 413;
  static constexpr int32_t BUILTIN_LEVEL_CONFIG = 16;

  // Files in the writable folder.
  static constexpr const char* GAME_VERSION_DATA_FILE = "54320958_20170630";
  static constexpr const char* GAME_CONFIG_FILE = "34658328956";
  static constexpr const char* STORE_DATA_FILE = "9867934593324";
  static constexpr const char* GAME_STATE_DATA_FILE = "42364237648965435";
  static constexpr const char* ACHIEVEMENT_PROPERTY_DATA_FILE = "1334465436";
  static constexpr const char* ACHIEVEMENT_DATA_FILE = "395867345";

  // Shipped resources live in this folder; names are appended to it.
  static constexpr const char* BUILTIN_RESOURCE_FOLDER =
      "bin/12473f722e852e14caeca0d137776df8/c7e0c08e3a9e0f6459899e43c7f206f9/"
      "c6f11eb0ceeb5e044b3199208e1a99bf/0677451f1b02e78498a8e3a79da7a161/";
  static constexpr const char* BUILTIN_LEVEL_TABLE = "boot";
  static constexpr const char* BUILTIN_LOCALIZATION_TABLE = "MultiLangu";
  static constexpr const char* BUILTIN_STORE_DATA = "MusData";
  static constexpr const char* BUILTIN_COUNTRY_ANSWER = "boot4";
  static std::string BuiltinResourceName(std::string_view name) { return BUILTIN_RESOURCE_FOLDER + std::string(name); }

  static constexpr const char* PREF_ONBOARDING = "ONBOARDING";
  static constexpr const char* PREF_SETTING_EFFECT = "SettingEffect";
  static constexpr const char* PREF_CACHE_LANGUAGE = "cache_language";

  static constexpr float kDownloadTimeout = 15.0f;

  using CompleteCallback = std::function<void()>;
  using ErrorCallback = std::function<void(const std::string& message)>;
  using BytesCallback = std::function<void(const std::vector<uint8_t>& bytes)>;

  // The data-file password of the running build.
  static const std::string& ENCRYPTION_KEY();

  // Fields, in order.
  bool printDebug = true;  // false: informational log lines are left out
  GameConfigModel configs;
  std::shared_ptr<ConfigUserLevel> configUserLevel;
  SessionDataModel sessionData;
  std::shared_ptr<StoreDataModel> storeData;
  GameVersionModel versionsData;
  std::string deviceID;
  bool deviceIDFetched = false;
  GameDataModel gameData;
  std::string storedataWritePath, gamestateWritePath, gameconfigWritePath, gameversionWritePath,
      achievementPropertiesWritePath, achievementDataWritePath;
  bool isFirstTime = false;

  GameConfigModel& GameConfigs() { return configs; }
  const GameConfigModel& GameConfigs() const { return configs; }
  SessionDataModel& SessionData() { return sessionData; }
  // Null until the catalogue stage has loaded it.
  const std::shared_ptr<StoreDataModel>& StoreData() const { return storeData; }
  // Null until the level table has loaded.
  const std::shared_ptr<ConfigUserLevel>& LevelConfig() const { return configUserLevel; }
  const GameVersionModel& VersionsData() const { return versionsData; }
  const GameDataModel& GameData() const { return gameData; }
  Option& option();

  // The device identifier, asked once and cached: on the desktop the engine's stable install id.
  const std::string& DeviceID();

  // Called by whoever reloads state when the game returns from the background (daily reward).
  void SetOnApplicationResumed(std::function<void()> handler) { onApplicationResumed_ = std::move(handler); }

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;

  // Start-up stages, in their order.
  void LoadLocalGameData();
  void SaveGameData();
  void Initialize();
  void LoadLocalGameVersions();
  void RefreshGameVersionsData(CompleteCallback onComplete, ErrorCallback onError);
  void LoadGameConfigDataFromLocal();
  void RefreshGameConfigData(CompleteCallback onComplete, ErrorCallback onError);
  void RefreshLocalizationData(BytesCallback onComplete, ErrorCallback onError);
  void RefreshStoreData(const std::string& builtinStoreDataName, CompleteCallback onComplete, ErrorCallback onError);
  void RefreshLevelConfig(CompleteCallback onComplete, ErrorCallback onError);
  // After the localisation table is loaded: the remembered or the device language when the
  // configuration lists it, else English. Returns the language selected.
  std::string ChooseLanguage();
  void SettingEffect();

  void SaveGameConfigData();
  void SaveStoreData();
  void SaveGameVersionsData();
  void SaveAchievementData(const std::string& propertyData, const std::string& achievementData);

  // False when the resource is missing or its catalogue does not read (`error` says why).
  bool LoadBuiltinStoreData(const std::string& name, std::string* error = nullptr);
  static std::optional<StoreDataModel> ParseStoreData(std::string_view text, std::string* error = nullptr) {
    return StoreDataModel::Parse(text, error);
  }
  std::optional<std::vector<uint8_t>> LoadLocalizationResource() const;
  bool LoadBuiltinLocalization(const BytesCallback& onComplete) const;
  void OnUnableToDownloadStoreData(bool needDownload, const std::string& builtinStoreDataName,
                                   const CompleteCallback& onComplete, const ErrorCallback& onError,
                                   const std::string& errorMessage1, const std::string& errorMessage2);

 private:
  // The download addresses of `configs` follow the servers named in the settings file.
  void PointConfigsAtServers();
  void Info(const std::string& message) const;
  bool LoadLevelTable(std::string_view text);

  std::unique_ptr<Option> option_;
  std::function<void()> onApplicationResumed_;
};

}  // namespace Vellora::KeyRush
