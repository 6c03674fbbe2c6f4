/*
 * Runs GM command lines through the fixture's Gm, which makes sure the commands are registered and
 * returns the console's answer. Many commands answer with empty text, so the tests look at what
 * they changed: the profile, the session, the A/B options or the log. Each test starts from a
 * fresh engine and a new profile. In the cases for quality, options and diamonds, numbers out of
 * range are pulled to the nearest limit.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "app/ads/AdHelper.h"
#include "app/config/ABTestManager.h"
#include "app/data/GameManager.h"
#include "app/tables/ConfigUserLevel.h"
#include "devtools/DevToolsPort.h"
#include "devtools/console/QualitySettings.h"
#include "devtools_fixture.h"
#include "platform/storage/Preferences.h"

namespace {

using Vellora::KeyRush::GameManager;
using Vellora::Utils::ABTestManager;

class GmCommandTest : public devtools_testing::DevToolsFixture {};

TEST_F(GmCommandTest, GemAddsDiamondsInEitherLetterCase) {
  const int32_t before = profile().CurrentDiamond();
  EXPECT_EQ(Gm("gem 1000"), "");
  EXPECT_EQ(profile().CurrentDiamond(), before + 1000);
  EXPECT_EQ(Gm("GEM 1000"), "");
  EXPECT_EQ(Gm("Gem -500"), "");
  // 1000 + 1000 - 500: a negative amount takes diamonds away.
  EXPECT_EQ(profile().CurrentDiamond(), before + 1500);
}

TEST_F(GmCommandTest, GemWithoutAnAmountAnswersTheMismatch) {
  const int32_t before = profile().CurrentDiamond();
  EXPECT_EQ(Gm("gem"), "Could not find matching parameter list for command \"gem\" with parameters [].");
  // "lots" isn't an integer, so the line is refused before the command runs and the count stays as
  // it was.
  EXPECT_EQ(Gm("gem lots"), "Could not find matching parameter list for command \"gem\" with parameters [lots].");
  EXPECT_EQ(profile().CurrentDiamond(), before);
}

TEST_F(GmCommandTest, GemNeverWrapsTheCountRound) {
  Gm("gem 2147483647");
  EXPECT_EQ(profile().CurrentDiamond(), std::numeric_limits<int32_t>::max());
  // The count already stands at the int32_t maximum, so a plain addition of 5 would overflow; it
  // stays put.
  Gm("gem 5");
  EXPECT_EQ(profile().CurrentDiamond(), std::numeric_limits<int32_t>::max());
}

TEST_F(GmCommandTest, HelpWithAndWithoutACommandName) {
  const std::string all = Gm("help");
  const std::string one = Gm("Help gem");
  EXPECT_NE(all, one);
  // Without a name: every command with its brief description.
  for (const char* d : {"> Help()\nDisplay all available command\n", "> Help(string command)\nDisplay a specific command\n",
                        "> Quality(int level)\nChange current quality settings.\n",
                        "> CheckQuality()\nGet current quality settings.\n", "> gem(int n)\n", "> lc(int value)\n"})
    EXPECT_NE(all.find(d), std::string::npos) << d;
  EXPECT_EQ(all.find("Params>"), std::string::npos);
  EXPECT_EQ(one, "-------------------------\n> gem(int n)\nAdd diamonds.\n-------------------------\n");
  EXPECT_NE(Gm("help quality").find(std::string(Vellora::KeyRush::GMCommand::kQualityDetail)), std::string::npos);
  EXPECT_EQ(Gm("help nothing"), "Command \"nothing\" not found.");
  // Each help is also logged as an error line.
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, all));
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, one));
}

TEST_F(GmCommandTest, QualityAutoplayAndPause) {
  EXPECT_EQ(Gm("Quality 3"), "Quality now set to: Good (3)");
  EXPECT_EQ(Vellora::Utils::QualitySettings::Instance().GetQualityLevel(), 3);
  EXPECT_EQ(Gm("checkquality"), "Good (3)");
  // Levels run from 0 to 5 here: 9 becomes 5 and -1 becomes 0.
  EXPECT_EQ(Gm("quality 9"), "Quality now set to: Fantastic (5)");
  EXPECT_EQ(Gm("quality -1"), "Quality now set to: Fastest (0)");

  auto& session = GameManager::Instance().SessionData();
  // Without a number "auto" counts as 1. A positive number switches autoplay on and a negative one
  // switches it off, while the answer repeats the number as given.
  EXPECT_EQ(Gm("auto"), "Is AutoPlay:1");
  EXPECT_TRUE(session.autoplay);
  EXPECT_EQ(Gm("notauto"), "Is AutoPlay:0");
  EXPECT_FALSE(session.autoplay);
  EXPECT_EQ(Gm("auto 5"), "Is AutoPlay:5");
  EXPECT_TRUE(session.autoplay);
  EXPECT_EQ(Gm("auto -2"), "Is AutoPlay:-2");
  EXPECT_FALSE(session.autoplay);

  EXPECT_EQ(Gm("pausegame 1"), "Pausing game");
  EXPECT_EQ(Gm("pausegame 0"), "Continuing game");
}

TEST_F(GmCommandTest, AbOptionsChangeOnlyThisRun) {
  ABTestManager& ab = ABTestManager::Instance();
  // The fallback of -1 lets a missing key compare equal too, so the check below holds whether or
  // not the option was stored before.
  const int32_t stored = engine().preferences().GetInt(ABTestManager::SONG_CONFIG_OPTION, -1);
  Gm("sc 3");
  EXPECT_EQ(ab.SongConfigExtension(), "C");
  EXPECT_EQ(engine().preferences().GetInt(ABTestManager::SONG_CONFIG_OPTION, -1), stored);

  struct Case {
    const char* line;
    // A pointer to member, so that a table row can name the field its line is meant to change.
    int32_t ABTestManager::*option;
    int32_t expected;
  };
  const Case cases[] = {
      {"sc 9", &ABTestManager::SongConfigOption, 4},        {"lc -3", &ABTestManager::LevelConfigOption, 0},
      {"lc 7", &ABTestManager::LevelConfigOption, 2},       {"itp 2", &ABTestManager::InterstitialPolicy, 2},
      {"itp 10", &ABTestManager::InterstitialPolicy, 3},    {"day0pn 1", &ABTestManager::Day0PnOption, 1},
      {"day0pn 5", &ABTestManager::Day0PnOption, 2},        {"ag 4", &ABTestManager::InGameAchievementOption, 1},
      {"ag 0", &ABTestManager::InGameAchievementOption, 0},
  };
  // The rows run in order on the same manager, so the last row for an option decides what "ab"
  // logs: song 4, level 2, day 0 notification 2.
  for (const Case& c : cases) {
    EXPECT_EQ(Gm(c.line), "") << c.line;
    EXPECT_EQ(ab.*c.option, c.expected) << c.line;
  }
  // The options stand as the last lines left them.
  log().Clear();
  // The letters don't count from the same number: song 4 is D and level 2 is B, while notification
  // 2 is C.
  Gm("ab");
  EXPECT_TRUE(log().Contains("Song Config: D"));
  EXPECT_TRUE(log().Contains("Level Config: B"));
  EXPECT_TRUE(log().Contains("Day 0 notification: C"));
}

TEST_F(GmCommandTest, ExpRaisesExperienceThroughTheLevelTable) {
  auto levels = std::make_shared<Vellora::KeyRush::ConfigUserLevel>();
  // A small table in memory: level 2 starts at 100 experience and level 3 at 300.
  ASSERT_TRUE(levels->LoadFromString(
      "level\tEXPInTotal\tExpNeedtoNextLevel\tRewardRuby\tMultiExp\n"
      "1\t0\t100\t0\t1\n"
      "2\t100\t200\t0\t1\n"
      "3\t300\t300\t0\t1\n"));
  GameManager::Instance().configUserLevel = levels;
  profile().RawUserData()->level = 1;
  profile().RawUserData()->totalExp = 10;
  // Saving clears the changed mark, so the mark seen after "exp 50" must come from the command.
  profile().SaveLocalUserData();
  ASSERT_FALSE(profile().IsUserDataChanged());

  EXPECT_EQ(Gm("exp 50"), "");
  EXPECT_EQ(profile().RawUserData()->totalExp, 60);
  EXPECT_TRUE(profile().IsUserDataChanged());
  // 60 + 1000 would pass level 3's 300, yet the level rises by just one and the total is held at
  // 299, one short of the next level.
  Gm("exp 1000");
  EXPECT_EQ(profile().RawUserData()->level, 2);
  EXPECT_EQ(profile().RawUserData()->totalExp, 299);
}

TEST_F(GmCommandTest, UnsyncLogsOutOfTheCloudStore) {
  int logouts = 0;
  // The callback captures logouts by reference, so it must not outlive this test. Clearing it
  // below sees to that and also covers the case with no store set.
  Vellora::KeyRush::DevToolsPort::Instance().logoutCloudStore = [&] { ++logouts; };
  EXPECT_EQ(Gm("unsync"), "");
  EXPECT_EQ(logouts, 1);
  EXPECT_TRUE(log().Contains(platform::LogLevel::Info, "Logging out from Parse..."));

  Vellora::KeyRush::DevToolsPort::Instance().logoutCloudStore = nullptr;
  Gm("unsync");
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "No cloud user store in this build"));
}

TEST_F(GmCommandTest, AnythingNotRegisteredIsUnknown) {
  EXPECT_EQ(Gm("Teleport 1 2"), "Unknown command teleport");
  EXPECT_EQ(Gm("equals"), "Unknown command equals");
}

}  // namespace

namespace {

TEST_F(GmCommandTest, AdCommandsGoToTheAdFront) {
  Vellora::Utils::AdHelper& ads = Vellora::Utils::AdHelper::Create();
  StepFrames(1);
  // Ads are switched off first, so that "Rads" has something to undo.
  ads.SetNoAds(true);
  EXPECT_EQ(Gm("Rads"), "");
  EXPECT_TRUE(ads.isAdsEnabled());
  log().Clear();
  // With no provider set up the command still returns empty text, and the reason goes to the log.
  EXPECT_EQ(Gm("ad"), "");
  EXPECT_TRUE(log().Contains("Ads - There is no interstitial provider"));
}

}  // namespace
