/*
 * Checks the game configuration record and the two managers that depend on stored preferences. The
 * record is tested by itself: its defaults, its JSON form in both directions and the addresses
 * derived from server settings. The managers need an engine, because they read preferences when
 * their singleton is first used; tests therefore store values or set the configuration first, then
 * call Instance. Restarting the engine in the middle of a test shows which choices are kept and
 * which last for one run.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/analytics/LocalAnalytics.h"
#include "app/config/ABTestManager.h"
#include "app/config/EventManager.h"
#include "app/config/GameConfigModel.h"
#include "app/data/GameManager.h"
#include "platform/storage/Preferences.h"
#include "support/EngineFixture.h"

using Vellora::KeyRush::GameConfigModel;
using Vellora::KeyRush::GameManager;
using Vellora::Utils::ABTestManager;
using Vellora::Utils::EventManager;
using Vellora::Utils::LocalEngineAnalytics;
using testing_support::EngineFixture;

TEST(GameConfigModelTest, WritesEveryKeyInStoredOrderWithShortFloats) {
  // ordered_json keeps the keys in the order they were written; the plain json type would sort
  // them by name and hide a change of order.
  const nlohmann::ordered_json json = GameConfigModel{};
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  // Ends the test here if the count is wrong, since the lines below index into the list.
  ASSERT_EQ(keys.size(), 99u);
  EXPECT_EQ(keys, GameConfigModel::KeyNames());
  EXPECT_EQ(keys.front(), "localizeConfig");
  EXPECT_EQ(keys[2], "ConfigUserLevel_Link");
  EXPECT_EQ(keys.back(), "storePageLink");

  const std::string text = json.dump();
  // The value 0.1f widened to double would print as 0.10000000149. The comma in the searched text
  // makes sure that the number ends after the short form.
  EXPECT_NE(text.find("\"FirstExpForStar\":0.1,"), std::string::npos);
  EXPECT_NE(text.find("\"diamondChance\":0.025,"), std::string::npos);
  // Whole floats keep their decimal point, 3.0 and not 3, while the integer keys checked below
  // have none.
  EXPECT_NE(text.find("\"onlineSongBaseSpeeds\":[3.0,3.555556,4.173913,4.537815,5.111111,6.333333,6.666667]"),
            std::string::npos);
  EXPECT_NE(text.find("\"TIME_DISCONNECT_ALLOW\":3600,"), std::string::npos);
  EXPECT_NE(text.find("\"songConfigOverride\":-1,"), std::string::npos);
}

TEST(GameConfigModelTest, DefaultsOfTheReadValues) {
  const GameConfigModel c;
  EXPECT_EQ(c.localizeConfig.size(), 14u);
  EXPECT_EQ(c.localizeConfig[10], "German#Germany");
  EXPECT_EQ(c.localizeConfig.back(), "Polish#Polish");
  EXPECT_EQ(c.configVersion, 461);
  EXPECT_EQ(c.maxLifeGuestUser, 20);
  EXPECT_EQ(c.secondsPerLife, 300);
  EXPECT_EQ(c.dailyrewardDiamonds, (std::vector<int32_t>{20, 40, 60, 80, 100, 120, 140}));
  EXPECT_EQ(c.battlesPremiumSongs.size(), 20u);
  EXPECT_EQ(c.inGameAchievementOverride, 0);
  EXPECT_EQ(c.day0NotificationOverride, 0);
  EXPECT_EQ(c.freeSongId, "christmas");
  EXPECT_FLOAT_EQ(c.timeSyncData, 60.f);
}

// Tests the form of these settings and not their values, so a build may carry its own. regex_match
// has to cover the whole string, so extra characters at either end fail too.
TEST(GameConfigModelTest, SettingsOfTheBuildHaveTheirShape) {
  const GameConfigModel c;
  EXPECT_TRUE(std::regex_match(c.ONLINE_URL_SERVER, std::regex(R"(http://[^/:]+:7004)")));
  EXPECT_TRUE(std::regex_match(c.PARSE_SERVER_URL, std::regex(R"(http://[^/:]+:1346/parse/)")));
  EXPECT_TRUE(std::regex_match(c.google_project_id, std::regex(R"(\d{12})")));
  EXPECT_TRUE(std::regex_match(c.PARSE_APPLICATION_ID, std::regex(R"([A-Za-z]{2})")));
  EXPECT_TRUE(std::regex_match(c.PARSE_DOT_NET_KEY, std::regex(R"([A-Za-z0-9]{40})")));
  ASSERT_EQ(c.nativead_ids.size(), 2u);
  for (const auto& id : c.nativead_ids) EXPECT_TRUE(std::regex_match(id, std::regex(R"(\d+_\d+)"))) << id;
  EXPECT_EQ(c.adsProviders.size(), 2u);
  EXPECT_EQ(c.crossPromotionStore.size(), 5u);
}

TEST(GameConfigModelTest, DownloadAddressesExistOnlyForTheServersTheSettingsName) {
  GameConfigModel c;
  // Pointers to the fields of c, so the same list shows their new contents after each call below.
  const std::string* addresses[] = {&c.ConfigUserLevel_Link, &c.storeDataURL, &c.achievementPropertiesURL,
                                    &c.achievementURL, &c.localizationURL, &c.CHECK_GEO_IP_URL};
  for (const std::string* a : addresses) EXPECT_EQ(*a, "") << "a build without settings names no server";

  // The first argument is a base to which each file's path is added; the second is a complete
  // address and is taken over unchanged, query included.
  c.PointAtServers("https://files.example.test", "http://geo.example.test:8081/geoip?pass=word");
  EXPECT_EQ(c.ConfigUserLevel_Link, "https://files.example.test/keyrush2/kr201/ConfigGeneral/KR2_ConfigLevel_Aug2.txt");
  EXPECT_EQ(c.storeDataURL, "https://files.example.test/keyrush2/kr201/ConfigGeneral/Songdata_Sep3.csv");
  EXPECT_EQ(c.achievementPropertiesURL, "https://files.example.test/keyrush2/kr201/Apr2017/PropertyData.csv");
  EXPECT_EQ(c.achievementURL, "https://files.example.test/keyrush2/kr201/Apr2017/AchievementData.csv");
  EXPECT_EQ(c.localizationURL, "https://files.example.test/keyrush2/kr201/ConfigGeneral/Localization_Dec2.csv");
  EXPECT_EQ(c.CHECK_GEO_IP_URL, "http://geo.example.test:8081/geoip?pass=word");

  // A stored record's addresses go when the settings stop naming a server.
  c.PointAtServers("", "");
  for (const std::string* a : addresses) EXPECT_EQ(*a, "");
}

TEST(GameConfigModelTest, ReadingKeepsDefaultsForAbsentOrNullKeysAndRejectsWrongTypes) {
  // configVersion differs from its default of 461, so 300 proves that it was read. secondsPerLife
  // is null and keeps its default, which is also 300. The list replaces the default list and is
  // not merged with it, and the unknown key is ignored.
  GameConfigModel c = nlohmann::json::parse(R"({"configVersion":300,"secondsPerLife":null,"firstSongs":["a"],"unknownKey":1})")
                          .get<GameConfigModel>();
  EXPECT_EQ(c.configVersion, 300);
  EXPECT_EQ(c.secondsPerLife, 300);
  EXPECT_EQ(c.firstSongs, std::vector<std::string>{"a"});
  EXPECT_EQ(c.maxLifeLinkedUser, 30);

  // Goes through the plain json type, which sorts the keys: reading goes by name and does not
  // depend on order.
  const nlohmann::json back = c;
  EXPECT_EQ(back.get<GameConfigModel>().configVersion, 300);
  // A wrong type is an error and does not fall back to the default as null does.
  EXPECT_THROW((void)nlohmann::json::parse(R"({"configVersion":"many"})").get<GameConfigModel>(), nlohmann::json::exception);
}

class ABTestManagerTest : public EngineFixture {};

TEST_F(ABTestManagerTest, AssignmentIsDrawnOnceAndKeptAcrossRestarts) {
  // The first use of the singleton draws the options, stores them and logs them.
  ABTestManager& first = ABTestManager::Instance();
  // Copies the numbers, so they can still be compared after the restart has replaced the manager.
  const std::vector<int32_t> drawn{first.LevelConfigOption, first.SongConfigOption, first.InGameAchievementOption,
                                   first.InterstitialPolicy, first.Day0PnOption};
  EXPECT_EQ(engine().preferences().GetInt(ABTestManager::SONG_CONFIG_OPTION, -1), first.SongConfigOption);
  // One analytics event per option, in the table's order, with the variant name.
  const auto& events = LocalEngineAnalytics::Instance().Events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].name, "AB Test - Level Config");
  EXPECT_EQ(events[4].name, "AB Test - Day 0 Notification");
  // The event carries the variant's name, found by using the option as an index into the table of
  // names.
  EXPECT_EQ(std::get<std::string>(events[1].parameters->Entries().at(0).second),
            ABTestManager::SongConfigNames()[static_cast<size_t>(first.SongConfigOption)]);

  engine().preferences().Save();  // what quitting does
  RestartEngine();
  engine().random().Seed(kSeed + 99);  // another draw would differ
  ABTestManager& second = ABTestManager::Instance();
  EXPECT_EQ((std::vector<int32_t>{second.LevelConfigOption, second.SongConfigOption, second.InGameAchievementOption,
                                  second.InterstitialPolicy, second.Day0PnOption}),
            drawn);
}

TEST_F(ABTestManagerTest, StoredOptionOutsideTheRangeIsDrawnAgain) {
  // Level config has three variants, 0 to 2, so 7 is invalid: it is drawn again and the new value
  // is stored. For song config 4 is valid and stays, which shows that each option is checked
  // against its own range.
  engine().preferences().SetInt(ABTestManager::LEVEL_CONFIG_OPTION, 7);
  engine().preferences().SetInt(ABTestManager::SONG_CONFIG_OPTION, 4);
  ABTestManager& ab = ABTestManager::Instance();
  EXPECT_GE(ab.LevelConfigOption, 0);
  EXPECT_LT(ab.LevelConfigOption, 3);
  EXPECT_EQ(engine().preferences().GetInt(ABTestManager::LEVEL_CONFIG_OPTION), ab.LevelConfigOption);
  EXPECT_EQ(ab.SongConfigOption, 4);
  EXPECT_EQ(ab.SongConfigExtension(), "D");
}

// The stored choice is what the player was assigned. An override changes the manager's fields but
// not the preference, so the assignment is still there for the next run.
TEST_F(ABTestManagerTest, OverridesApplyForTheRunOnly) {
  engine().preferences().SetInt(ABTestManager::SONG_CONFIG_OPTION, 1);
  engine().preferences().SetInt(ABTestManager::DAY_0_PN, 1);
  ABTestManager& ab = ABTestManager::Instance();
  EXPECT_TRUE(ab.OfflinePnEnabled());
  EXPECT_FALSE(ab.FullLifePnEnabled());

  GameConfigModel config;
  // The one override set by hand. Those for day 0 and in-game achievements come from the record's
  // defaults of 0 and are applied by the same call.
  config.songConfigOverride = 3;
  ab.ApplyConfigOverrides(config);
  EXPECT_EQ(ab.SongConfigExtension(), "C");
  EXPECT_EQ(engine().preferences().GetInt(ABTestManager::SONG_CONFIG_OPTION), 1);
  // The default day-0 override of 0 forces variant A.
  EXPECT_EQ(ab.Day0PnOption, 0);
  // Stored variant 1 had offline notifications on and the full-life one off; variant 0 turns both
  // around.
  EXPECT_FALSE(ab.OfflinePnEnabled());
  EXPECT_TRUE(ab.FullLifePnEnabled());
  EXPECT_EQ(ab.InGameAchievementOption, 0);
  EXPECT_FALSE(ab.NewInGameAchievementEnabled());
}

TEST_F(ABTestManagerTest, LogInfoNamesEachVariant) {
  const std::pair<const char*, int> stored[] = {{ABTestManager::LEVEL_CONFIG_OPTION, 2},
                                                {ABTestManager::SONG_CONFIG_OPTION, 0},
                                                {ABTestManager::IN_GAME_ACHIEVEMENT_OPTION, 1},
                                                {ABTestManager::INTERSTITIAL_POLICY, 3},
                                                {ABTestManager::DAY_0_PN, 2}};
  // All five values are within range, so nothing is drawn and the result does not depend on the
  // random seed.
  for (auto [key, value] : stored) engine().preferences().SetInt(key, value);
  ABTestManager& ab = ABTestManager::Instance();
  EXPECT_EQ(ab.LevelConfigExtension(), "B");
  // Variant 0 has an empty extension, yet the log gives it the name Normal.
  EXPECT_EQ(ab.SongConfigExtension(), "");
  // Creating the manager may already have logged, so the list is emptied to hold the lines of the
  // Initialize call alone.
  log().Clear();
  ab.Initialize();
  std::vector<std::string> lines;
  for (const auto& e : log().Entries()) lines.push_back(e.message);
  EXPECT_EQ(lines, (std::vector<std::string>{"Level Config: B", "Song Config: Normal", "Interstitial Policy: Skip 2 in 3",
                                             "In game achievement: B", "Day 0 notification: C"}));
}

class EventManagerTest : public EngineFixture {};

TEST_F(EventManagerTest, HighlightStaysOffUntilTheConfiguredVersionRises) {
  GameManager::Instance().configs.socialEventVersion = 2;
  EventManager& events = EventManager::Instance();
  EXPECT_TRUE(events.SocialNotifiable());
  // Stores the configured version, 2, as seen. The highlight returns once the configured version
  // is above the stored one.
  events.SetSocialNotifiable(false);
  EXPECT_FALSE(events.SocialNotifiable());

  RestartEngine();  // the seen version was flushed
  EXPECT_EQ(engine().preferences().GetInt(EventManager::SOCIAL_EVENT_VERSION), 2);
  // The restart brings a new configuration with default values, so the version is set again. 2 is
  // not above the stored 2 and stays quiet, while 3 brings the highlight back.
  GameManager::Instance().configs.socialEventVersion = 2;
  EXPECT_FALSE(EventManager::Instance().SocialNotifiable());
  GameManager::Instance().configs.socialEventVersion = 3;
  EXPECT_TRUE(EventManager::Instance().SocialNotifiable());
}
