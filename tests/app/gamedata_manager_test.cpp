/*
 * Drives GameManager through the steps of a game start: load local data and versions, refresh
 * configuration, store, localisation and level data, then choose language and graphics quality.
 * Tests seed encrypted files, preferences or properties of the engine's device, and check what the
 * manager holds, logs and writes. Versions are loaded before a refresh, because they decide
 * whether the local copy is good enough. A refresh reports through callbacks collected in an
 * Outcome, either within the call or, for a download, in a later stepped frame. After
 * RestartEngine the manager is fetched again through Instance(), so what it shows then comes from
 * storage.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "platform/core/Screen.h"
#include "platform/device/Device.h"
#include "platform/files/FileUtilities.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Storage.h"
#include "song/downloader/AssetDownloader.h"
#include "support/EngineFixture.h"

using Vellora::KeyRush::CheckScreenAPI;
using Vellora::KeyRush::GameConfigModel;
using Vellora::KeyRush::GameManager;
using Vellora::KeyRush::GameVersionModel;
using Vellora::Utils::AssetDownloader;
using Vellora::Utils::FileUtilities;
using Vellora::Utils::Localization;
using testing_support::EngineFixture;

namespace {

std::string FixturePath(const std::string& name) { return std::string(KEYRUSH_TEST_FIXTURES) + "/app/" + name; }
// The file scheme lets the download tests run the real download path on local fixtures, without a
// network.
std::string FixtureUrl(const std::string& name) { return "file://" + FixturePath(name); }

// Which callbacks an operation called, and with what.
struct Outcome {
  int completed = 0;
  std::vector<std::string> errors;
  std::vector<uint8_t> bytes;

  // Sums both kinds of report, so a test can demand exactly one. Looking at completed alone would
  // miss an operation that reports success and then also an error.
  int calls() const { return completed + static_cast<int>(errors.size()); }
  GameManager::CompleteCallback Done() {
    // The callbacks made here capture this, so the Outcome must stay in place and alive until the
    // operation has reported. That is why the tests wait for a report before the Outcome leaves
    // scope.
    return [this] { ++completed; };
  }
  GameManager::BytesCallback DoneWithBytes() {
    return [this](const std::vector<uint8_t>& b) {
      ++completed;
      // Copied, because the parameter is a reference that need not outlive the callback. A second
      // report would overwrite the first, while completed would show that it happened.
      bytes = b;
    };
  }
  GameManager::ErrorCallback Failed() {
    return [this](const std::string& message) { errors.push_back(message); };
  }
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

class GameManagerTest : public EngineFixture {
 protected:
  GameManager& gm() { return GameManager::Instance(); }

  // Puts a versions file in place before LoadLocalGameVersions reads it. The initialiser lists
  // used by the tests follow the field order: the first number is the configuration version, the
  // fourth the localisation version and the fifth the level table version.
  void StoreVersions(const GameVersionModel& versions) {
    ASSERT_TRUE(FileUtilities::SerializeObjectToFile(&versions, GameManager::GAME_VERSION_DATA_FILE,
                                                     GameManager::ENCRYPTION_KEY(), false));
  }
  // Takes raw JSON instead of a GameConfigModel, so that a test can store a configuration with
  // just the fields it cares about.
  void StoreConfig(const nlohmann::json& json) {
    ASSERT_TRUE(FileUtilities::SaveFileWithPassword(json.dump(), GameManager::GAME_CONFIG_FILE,
                                                    GameManager::ENCRYPTION_KEY(), false));
  }
  // Reads the file itself and not the manager's memory, with the same key and flag as StoreConfig,
  // so a test can tell a written change from one that was merely applied.
  std::optional<GameConfigModel> StoredConfig() {
    return FileUtilities::DeserializeObjectFromFile<GameConfigModel>(GameManager::GAME_CONFIG_FILE,
                                                                     GameManager::ENCRYPTION_KEY(), false);
  }
  // A fresh installation in the same data folder.
  void ForgetPreferences() {
    // The deletion is saved before the restart, since the restarted engine reads its preferences
    // from storage. Data files are left alone.
    engine().preferences().DeleteAll();
    engine().preferences().Save();
    RestartEngine();
  }
  std::string BuiltinText(const char* name) {
    // A missing resource gives an empty string here, so comparisons against it mean something only
    // while the table is bundled.
    return engine().resources().LoadText(GameManager::BuiltinResourceName(name)).value_or("");
  }
};

}  // namespace

TEST_F(GameManagerTest, FreshInstallationRunsOnBuiltInData) {
  EXPECT_TRUE(gm().isFirstTime);
  EXPECT_EQ(gm().gameconfigWritePath, FileUtilities::GetWritablePath("34658328956"));

  gm().LoadLocalGameData();
  gm().SaveGameData();
  EXPECT_EQ(gm().GameData().numStart, 1);
  EXPECT_TRUE(log().Contains("No local game data found, creating new one..."));

  gm().LoadLocalGameVersions();
  // With no versions file stored, the built-in numbers are used as they are. Later tests raise one
  // of these five numbers to make a single kind of data look outdated.
  EXPECT_EQ(gm().VersionsData(), (GameVersionModel{461, 415, 391, 413, 16}));

  Outcome config;
  gm().LoadGameConfigDataFromLocal();
  // Wanted version and built-in version are both 461, so the refresh completes inside the call.
  // Nothing changed, hence no configuration file may appear on disk, which the last check of this
  // block verifies.
  gm().RefreshGameConfigData(config.Done(), config.Failed());
  EXPECT_EQ(config.completed, 1);
  EXPECT_EQ(config.calls(), 1);
  EXPECT_EQ(gm().GameConfigs().configVersion, 461);
  EXPECT_TRUE(log().Contains("No changed in game config version, skipping updates..."));
  EXPECT_FALSE(engine().storage().Exists(engine().storage().Resolve(GameManager::GAME_CONFIG_FILE)));

  Outcome store;
  // Falling back to the bundled store data counts as success: the completion callback runs, no
  // error is reported, and the fallback can be seen in the log alone.
  gm().RefreshStoreData(GameManager::BuiltinResourceName("MusData"), store.Done(), store.Failed());
  EXPECT_EQ(store.completed, 1);
  EXPECT_TRUE(store.errors.empty());
  ASSERT_NE(gm().StoreData(), nullptr);
  EXPECT_GE(gm().StoreData()->listAllSongs.size(), 8u);
  EXPECT_TRUE(log().Contains("Can not connect to the Internet, using local game store data"));

  Outcome localization;
  // The wanted localisation version is the built-in 413, so the bundled table is handed over at
  // once, byte for byte, without a download.
  gm().RefreshLocalizationData(localization.DoneWithBytes(), localization.Failed());
  EXPECT_EQ(localization.completed, 1);
  EXPECT_EQ(localization.text(), BuiltinText("MultiLangu"));

  Outcome level;
  gm().RefreshLevelConfig(level.Done(), level.Failed());
  EXPECT_EQ(level.completed, 1);
  ASSERT_NE(gm().LevelConfig(), nullptr);
  EXPECT_EQ(gm().LevelConfig()->count(), 101u);
}

TEST_F(GameManagerTest, LaunchCounterCountsEveryStart) {
  for (int start = 1; start <= 3; ++start) {
    GameManager::Instance().LoadLocalGameData();
    // The load and save pair makes up one start. The restart at the end of the loop drops the
    // manager's memory, so the next round can reach its number only through the saved file.
    GameManager::Instance().SaveGameData();
    EXPECT_EQ(GameManager::Instance().GameData().numStart, start);
    RestartEngine();
  }
  // Reads the file directly after the last restart: three starts must leave exactly 3 on disk, not
  // a count that is one ahead or behind.
  EXPECT_EQ(FileUtilities::DeserializeObjectFromFile<Vellora::KeyRush::GameDataModel>(
                GameManager::GAME_STATE_DATA_FILE, GameManager::ENCRYPTION_KEY(), false)
                ->numStart,
            3);
}

TEST_F(GameManagerTest, StoredVersionsBelowTheBuiltInOnesAreRaised) {
  // Each field is raised on its own to the larger of the stored and built-in number: 400 becomes
  // 461, 900 stays, 10 becomes 391, 400 becomes 413 and 17 stays.
  StoreVersions({400, 900, 10, 400, 17});
  gm().LoadLocalGameVersions();
  EXPECT_EQ(gm().VersionsData(), (GameVersionModel{461, 900, 391, 413, 17}));
}

TEST_F(GameManagerTest, OutdatedStoredConfigurationIsReplacedByTheDefaultsAndWritten) {
  StoreConfig({{"configVersion", 300}, {"secondsPerLife", 10}});
  gm().LoadLocalGameVersions();
  gm().LoadGameConfigDataFromLocal();
  // Loading takes the stored file as it is, even at version 300. The comparison with the wanted
  // 461 happens in the refresh, so both steps are needed to get a current configuration.
  EXPECT_EQ(gm().GameConfigs().secondsPerLife, 10);

  Outcome outcome;
  gm().RefreshGameConfigData(outcome.Done(), outcome.Failed());
  EXPECT_EQ(outcome.completed, 1);
  EXPECT_EQ(outcome.calls(), 1);
  EXPECT_EQ(gm().GameConfigs().configVersion, 461);
  // This 300 is the default number of seconds per life and has nothing to do with the stored
  // version 300. It shows that the whole configuration was replaced, not just its version number.
  EXPECT_EQ(gm().GameConfigs().secondsPerLife, 300);
  auto stored = StoredConfig();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->configVersion, 461);
  EXPECT_EQ(stored->secondsPerLife, 300);
  // The built-in defaults already satisfy the wanted version 461, so this path must not be
  // reported as a failed connection.
  EXPECT_FALSE(log().Contains("Can not connect to the Internet, using local game config"));
}

TEST_F(GameManagerTest, CurrentStoredConfigurationIsKeptAndAWantedNewerOneFallsBackToIt) {
  StoreConfig({{"configVersion", 461}, {"secondsPerLife", 120}});
  // Version 500 is wanted, but stored and built-in configuration are both at 461. The stored one
  // must win over the defaults, which shows in 120 seconds per life instead of 300.
  StoreVersions({500, 415, 391, 413, 16});
  gm().LoadLocalGameVersions();
  gm().LoadGameConfigDataFromLocal();
  Outcome outcome;
  gm().RefreshGameConfigData(outcome.Done(), outcome.Failed());
  EXPECT_EQ(outcome.completed, 1);
  EXPECT_TRUE(outcome.errors.empty());
  EXPECT_EQ(gm().GameConfigs().secondsPerLife, 120);
  EXPECT_TRUE(log().Contains("Can not connect to the Internet, using local game config"));
}

TEST_F(GameManagerTest, ANewerLocalisationIsDownloadedAndCachedUnderItsVersion) {
  // Only the fourth number differs from the built-in set: 500 against 413 makes the bundled table
  // too old and forces a download.
  StoreVersions({461, 415, 391, 500, 16});
  gm().LoadLocalGameVersions();
  gm().configs.localizationURL = FixtureUrl("localization_download.csv");
  Outcome outcome;
  gm().RefreshLocalizationData(outcome.DoneWithBytes(), outcome.Failed());
  EXPECT_EQ(outcome.calls(), 0);  // the download reports in a later frame
  ASSERT_TRUE(StepUntil([&] { return outcome.calls() > 0; }));
  // Extra frames after the first report give a mistaken second report time to arrive before the
  // count is checked.
  StepFrames(5);
  EXPECT_EQ(outcome.calls(), 1);
  EXPECT_NE(outcome.text().find("Hello from the download"), std::string::npos);
  const auto& assets = AssetDownloader::Instance().database().assets;
  auto entry = assets.find(gm().configs.localizationURL);
  ASSERT_NE(entry, assets.end());
  // The cache entry is found by its URL and carries the wanted version 500, so the number comes
  // from the versions data.
  EXPECT_EQ(entry->second.version, 500);
}

TEST_F(GameManagerTest, AFailedLocalisationDownloadFallsBackToTheBuiltInTable) {
  StoreVersions({461, 415, 391, 500, 16});
  gm().LoadLocalGameVersions();
  // Two ways to fail: no address at all, and an address with no file behind it. Both must end in
  // the same fallback.
  for (const std::string& url : {std::string(), FixtureUrl("no-such-table.csv")}) {
    // Cleared in each round, or the message logged for the first address would satisfy the check
    // for the second.
    log().Clear();
    gm().configs.localizationURL = url;
    Outcome outcome;
    gm().RefreshLocalizationData(outcome.DoneWithBytes(), outcome.Failed());
    ASSERT_TRUE(StepUntil([&] { return outcome.calls() > 0; })) << url;
    StepFrames(5);
    EXPECT_EQ(outcome.calls(), 1) << url;
    // The fallback is reported as a completion with the bundled bytes. The caller gets no error,
    // and the failure is visible in the log alone.
    EXPECT_EQ(outcome.completed, 1) << url;
    EXPECT_EQ(outcome.text(), BuiltinText("MultiLangu"));
    EXPECT_TRUE(log().Contains("Failed to download game localization data from the Internet, using local one")) << url;
  }
}

TEST_F(GameManagerTest, WithoutABuiltInTableAFailedLocalisationDownloadIsAnError) {
  platform::EngineOptions options = Options();
  options.assetsDir = FixturePath("assets");  // carries no localisation table
  platform::Engine bare(options);
  // Fetched after the second engine has been created, so that the manager works with the engine
  // that lacks the table.
  GameManager& manager = GameManager::Instance();
  manager.LoadLocalGameVersions();
  manager.configs.localizationURL = FixtureUrl("no-such-table.csv");
  Outcome outcome;
  manager.RefreshLocalizationData(outcome.DoneWithBytes(), outcome.Failed());
  // Steps the second engine by hand, because it is the one that has to run the download. The limit
  // of 120 frames makes a missing report fail the test instead of hanging it.
  for (int i = 0; i < 120 && outcome.calls() == 0; ++i) bare.Step(kFrame);
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_EQ(outcome.completed, 0);
  // Only the prefix is fixed; the rest is the downloader's own message.
  EXPECT_TRUE(outcome.errors[0].starts_with("Error trying to download game localization data: ")) << outcome.errors[0];
}

TEST_F(GameManagerTest, ANewerLevelTableIsDownloadedWithoutFallback) {
  StoreVersions({461, 415, 391, 413, 17});
  gm().LoadLocalGameVersions();
  struct Case {
    std::string url;
    bool loads;
    std::string error;  // empty: any downloader message
  };
  // One table that loads, one that arrives but cannot be used, one missing file and one empty
  // address. Unlike localisation, none of the failures falls back to the bundled table.
  const Case cases[] = {
      {FixtureUrl("level_download.txt"), true, ""},
      {FixtureUrl("level_corrupt.txt"), false, "Level data corrupted!"},
      {FixtureUrl("no-such-level.txt"), false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // Drops the table loaded by the first case. Otherwise the later check that LevelConfig() is
    // null after a failure would see that old table.
    gm().configUserLevel.reset();
    gm().configs.ConfigUserLevel_Link = c.url;
    Outcome outcome;
    gm().RefreshLevelConfig(outcome.Done(), outcome.Failed());
    ASSERT_TRUE(StepUntil([&] { return outcome.calls() > 0; })) << c.url;
    StepFrames(5);
    EXPECT_EQ(outcome.calls(), 1) << c.url;
    if (c.loads) {
      EXPECT_EQ(outcome.completed, 1);
      ASSERT_NE(gm().LevelConfig(), nullptr);
      EXPECT_EQ(gm().LevelConfig()->GetConfigUserByLevel(2)->EXPInTotal, 50);
    } else {
      ASSERT_EQ(outcome.errors.size(), 1u) << c.url;
      EXPECT_FALSE(outcome.errors[0].empty());
      // The exact text is compared only where the case names one; for the other failures a
      // non-empty message is enough.
      if (!c.error.empty()) {
        EXPECT_EQ(outcome.errors[0], c.error);
      }
      EXPECT_EQ(gm().LevelConfig(), nullptr) << c.url;
    }
  }
}

TEST_F(GameManagerTest, LanguageChoicePrefersTheRememberedLanguageThenTheDeviceOne) {
  struct Case {
    std::string device, remembered, selected, storedAfter;
  };
  // A language found through the device is stored as the new choice, as with German. The English
  // fallback is not: the last four rows end with no stored value, and the unusable Korean entry is
  // gone too.
  const Case cases[] = {
      {"English", "French", "French", "French"},
      {"Vietnamese", "", "Vietnamese", "Vietnamese"},
      {"German", "", "German", "German"},
      {"Polish", "", "Polish", "Polish"},
      {"Japanese", "", "English", ""},  // listed, but the table ships no Japanese texts
      {"English", "Korean", "English", ""},  // a remembered unshipped choice is not taken
      {"Unknown", "", "English", ""},
      {"", "", "English", ""},
  };
  const std::string table = BuiltinText("MultiLangu");
  for (const Case& c : cases) {
    ForgetPreferences();
    engine().device().SetSystemLanguage(c.device);
    // Set only when there is something to remember, so the other rows run with the key absent.
    if (!c.remembered.empty()) engine().preferences().SetString(GameManager::PREF_CACHE_LANGUAGE, c.remembered);
    // Loaded again in each round, because ForgetPreferences has restarted the engine. The choice
    // depends on which languages the table really contains.
    ASSERT_TRUE(Localization::Instance().LoadTable(table));
    EXPECT_EQ(GameManager::Instance().ChooseLanguage(), c.selected) << c.device;
    EXPECT_EQ(Localization::Instance().CurrentLanguage(), c.selected);
    RestartEngine();  // was it flushed?
    EXPECT_EQ(engine().preferences().GetString(GameManager::PREF_CACHE_LANGUAGE), c.storedAfter) << c.device;
  }
}

TEST_F(GameManagerTest, LanguageChoiceMatchesPartOfAnEntryEvenWithoutAFlag) {
  ASSERT_TRUE(Localization::Instance().LoadTable(BuiltinText("MultiLangu")));
  gm().configs.localizeConfig = {"Spanish"};  // no "#": still a language for the choice
  engine().device().SetSystemLanguage("Spanish");
  EXPECT_EQ(gm().ChooseLanguage(), "Spanish");
  // Looks up a text to show that the table was switched as well, not just the returned name.
  EXPECT_EQ(Localization::Instance().Get("btn_cancel"), "Cancelar");
  // The first call remembered Spanish, which would win over the device language. The key must go
  // before the French case can test anything.
  engine().preferences().DeleteKey(GameManager::PREF_CACHE_LANGUAGE);
  engine().device().SetSystemLanguage("French");  // a table language the configuration does not list
  EXPECT_EQ(gm().ChooseLanguage(), "English");
}

TEST_F(GameManagerTest, DeviceIdentifierIsTheInstallIdAskedOnce) {
  engine().device().SetInstallId("install-1");
  EXPECT_FALSE(gm().deviceIDFetched);
  EXPECT_EQ(gm().DeviceID(), "install-1");
  // A changed install id must not show through: the first answer is kept, and deviceIDFetched
  // records that it has been asked for.
  engine().device().SetInstallId("install-2");
  EXPECT_EQ(gm().DeviceID(), "install-1");
  EXPECT_TRUE(gm().deviceIDFetched);
}

TEST_F(GameManagerTest, QualityIsDecidedOnceFromTheDeviceAndThenAppliedEachStart) {
  struct Case {
    int texture, cores, mhz;
    bool hd;
  };
  // With four cores, 1200 MHz stays at standard quality and 1250 MHz gets HD. A texture limit of
  // 1024 rules HD out even with eight cores at 2400 MHz, and so does a frequency reported as 0.
  const Case cases[] = {{4096, 4, 1200, false}, {4096, 4, 1250, true}, {1024, 8, 2400, false}, {4096, 8, 0, false}};
  for (const Case& c : cases) {
    // The decision is kept in preferences, so each row needs them empty to be decided afresh.
    ForgetPreferences();
    log().Clear();
    engine().device().SetMaxTextureSize(c.texture);
    engine().device().SetProcessorCount(c.cores);
    engine().device().SetProcessorFrequencyMhz(c.mhz);
    GameManager::Instance().SettingEffect();
    EXPECT_EQ(GameManager::Instance().option().HDGraphicOn(), c.hd) << c.cores << "x" << c.mhz;
    EXPECT_EQ(engine().preferences().GetInt(GameManager::PREF_SETTING_EFFECT), 1);
    EXPECT_TRUE(log().Contains(c.hd ? "ResolutionHD" : "ResolutionSD"));
    // The choice stays even on a stronger device.
    engine().device().SetProcessorFrequencyMhz(4000);
    // The mark set by the first call makes this one reapply the stored choice. A new decision
    // would turn the first row to HD at 4000 MHz.
    GameManager::Instance().SettingEffect();
    EXPECT_EQ(GameManager::Instance().option().HDGraphicOn(), c.hd);
  }
}

TEST_F(GameManagerTest, StartAppliesTheStoredQualityOnlyAfterTheFirstDecision) {
  // Called for its side effect: it creates the manager, so that its Start can run in the next
  // frame. With no decision stored, Start must leave the quality alone.
  gm();
  StepFrames(1);
  EXPECT_FALSE(log().Contains("setting effect"));

  // Sets the mark by hand without an HD choice, which makes Start apply standard quality. It is
  // saved first so that it survives the restart.
  engine().preferences().SetInt(GameManager::PREF_SETTING_EFFECT, 1);
  engine().preferences().Save();
  RestartEngine();
  engine().screen().SetSize(1080, 1920);
  GameManager::Instance();
  StepFrames(1);  // Start runs, the new size lands at the end of the frame
  EXPECT_TRUE(log().Contains("ResolutionSD"));
  // 1080x1920 is scaled to a width of 720, and 1920 * 720 / 1080 gives 1280.
  EXPECT_EQ(engine().screen().resolutionWidth(), 720);
  EXPECT_EQ(engine().screen().resolutionHeight(), 1280);
  // The window keeps its size, so touches still map through it.
  EXPECT_EQ(engine().screen().width(), 1080);
}

TEST(CheckScreenAPITest, AdjustedSize) {
  struct Case {
    int w, h, maxW, defH;
    std::optional<std::pair<int32_t, int32_t>> expected;
  };
  // No size is returned when the width is already within maxW. Otherwise the height becomes h *
  // maxW / w, rounded: 2960 * 720 / 1440 = 1480. Results close to defH snap to it, so 1925 gives
  // 1283 and then 1280, while 1931 gives 1287 and stays. The last two rows keep defH far away, so
  // that they test rounding alone.
  const Case cases[] = {
      {720, 1280, 720, 1280, std::nullopt},
      {540, 960, 720, 1280, std::nullopt},
      {1080, 1920, 720, 1280, std::make_pair(720, 1280)},
      {1440, 2960, 720, 1280, std::make_pair(720, 1480)},
      {1080, 1925, 720, 1280, std::make_pair(720, 1280)},  // 1283 is within 4 of the default
      {1080, 1931, 720, 1280, std::make_pair(720, 1287)},
      {1000, 1001, 500, 1280, std::make_pair(500, 500)},   // 500.5: halves go to the even neighbour
      {1000, 1003, 500, 1280, std::make_pair(500, 502)},   // 501.5
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckScreenAPI::AdjustedSize(c.w, c.h, c.maxW, c.defH), c.expected) << c.w << "x" << c.h;
}

TEST_F(GameManagerTest, ResumingCallsTheResumeHandlerOnly) {
  int resumed = 0;
  gm().SetOnApplicationResumed([&] { ++resumed; });
  engine().SetApplicationPaused(true);
  // Pausing must not count as a resume; the handler runs on the way back.
  EXPECT_EQ(resumed, 0);
  engine().SetApplicationPaused(false);
  EXPECT_EQ(resumed, 1);
}

TEST_F(GameManagerTest, AchievementTextsAreWrittenEncryptedWhenNotEmpty) {
  // The two texts are independent: the first goes to the property file, and the empty second one
  // must not create an achievement file.
  gm().SaveAchievementData("props", "");
  EXPECT_EQ(FileUtilities::LoadFileWithPassword(GameManager::ACHIEVEMENT_PROPERTY_DATA_FILE,
                                                GameManager::ENCRYPTION_KEY(), false),
            "props");
  EXPECT_FALSE(FileUtilities::IsFileExist(GameManager::ACHIEVEMENT_DATA_FILE, false));
}
