/*
 * Checks how experience turns into levels on a small table made for the tests, how level-up
 * statistics are kept in the preferences, and what the menu's level badge shows. Tests set level
 * and experience straight in the profile record, call AddExpForUser or the progress singleton, and
 * read back the record, analytics events, preferences and, after stepping frames, the bus
 * messages. The badge tests use a second table placed in GameManager, where the bar looks it up.
 * The clock is set to one day, so counts of days come out the same on each run.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <vector>

#include "ProfileFixture.h"
#include "app/analytics/LocalAnalytics.h"
#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "app/tables/ConfigUserLevel.h"
#include "platform/core/WallClock.h"
#include "platform/render/Label.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/ProgressBar.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/progress/LevelUpProgress.h"
#include "profile/progress/UserLevel.h"

namespace {

using Vellora::KeyRush::ConfigUserLevel;
using Vellora::KeyRush::GameManager;
using Vellora::Utils::AddExpForUser;
using Vellora::Utils::LevelBarInMenu;
using Vellora::Utils::LevelUpProgress;
using Vellora::Utils::MessageBus;
using Vellora::Utils::MessageBusType;
using Vellora::Utils::MessagePtr;
using Vellora::Utils::ProfileHelper;

// Level 4 is the final row: it cannot be entered.
constexpr const char* kLevels =
    "level\tEXPInTotal\tExpNeedtoNextLevel\tRewardRuby\tMultiExp\n"
    "1\t0\t100\t5\t1\n"
    "2\t100\t200\t5\t1.1\n"
    "3\t300\t300\t5\t1.2\n"
    "4\t600\t0\t0\t1.3\n";

// Collects the amounts carried by ExpIncreased, so a test can check both that it was announced and
// with what number.
class ProgressTest : public profile_testing::ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    // The 9 days and the fallback date expected further down both depend on this day.
    engine().clock().SetNow(*platform::WallClock::ParseLocal("2026-03-10 12:00:00"));
    BootProfile();
    ASSERT_TRUE(table.LoadFromString(kLevels));
    MessageBus::Instance().Subscribe(MessageBusType::ExpIncreased, this, [this](const MessagePtr& m) {
      // any_cast needs the exact type: if the sender stored another integer type in the message,
      // this would throw.
      expIncreased.push_back(std::any_cast<int32_t>(m->data));
    });
  }
  ProfileHelper& profile() { return ProfileHelper::Instance(); }
  // Writes the fields directly, so preparing a case neither sends messages nor runs the rules
  // under test.
  void Stored(int32_t level, int32_t exp) {
    profile().RawUserData()->level = level;
    profile().RawUserData()->totalExp = exp;
  }
  int32_t Level() { return profile().RawUserData()->level; }
  int32_t Exp() { return profile().RawUserData()->totalExp; }
  int LevelUpEvents() {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : engine().Service<Vellora::Utils::LocalEngineAnalytics>().Events()) n += e.name == "Level_Up";
    return n;
  }

  ConfigUserLevel table;
  std::vector<int32_t> expIncreased;
};

TEST_F(ProgressTest, ExperienceRaisesAtMostOneLevelPerCall) {
  struct Case {
    const char* name;
    int32_t level, exp, add;
    std::vector<int32_t> reached;
    int32_t levelAfter, expAfter;
    // Tells whether ExpIncreased is expected. It carries the amount asked for, not the gain:
    // adding 1000 to 50 stores 299 yet announces 1000.
    bool announced;
  };
  // Level 1 with 50 plus 1000 would pass both 100 and 300. One level is granted and experience
  // stops at 299, one short of level 3's threshold. On level 3, 550 plus 100 is stored as 650
  // although it passes 600, but from there another 10 is dropped.
  const Case cases[] = {
      {"within a level", 1, 50, 30, {}, 1, 80, true},
      {"onto the next threshold", 1, 50, 50, {2}, 2, 100, true},
      {"across a level boundary", 1, 50, 60, {2}, 2, 110, true},
      {"enough for two levels", 1, 50, 1000, {2}, 2, 299, true},
      {"nothing added", 1, 50, 0, {}, 1, 50, false},
      {"a negative amount", 2, 150, -40, {}, 2, 150, false},
      // Just below the final row: experience grows past its threshold, the level stays.
      {"last level, below the final threshold", 3, 500, 50, {}, 3, 550, false},
      {"last level, passing the final threshold", 3, 550, 100, {}, 3, 650, false},
      {"last level, past the final threshold", 3, 650, 10, {}, 3, 650, false},
      {"stored at the final row", 4, 700, 10, {}, 4, 700, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stored(c.level, c.exp);
    expIncreased.clear();
    EXPECT_EQ(AddExpForUser(profile(), c.add, &table), c.reached);
    EXPECT_EQ(Level(), c.levelAfter);
    EXPECT_EQ(Exp(), c.expAfter);
    // Lets a queued message arrive in its own case, so it cannot be counted in the next one.
    StepFrames(2);
    EXPECT_EQ(expIncreased, c.announced ? std::vector<int32_t>{c.add} : std::vector<int32_t>{});
  }
}

TEST_F(ProgressTest, ExperienceAddsUpWithoutOverflowAndIsNotSaved) {
  Stored(1, 50);
  // 50 plus the largest 32-bit value does not fit in 32 bits. A wrapped, negative sum would miss
  // the level-up; the right one gives one level and the cap of 299.
  EXPECT_TRUE(AddExpForUser(profile(), 2147483647, &table).size() == 1);
  EXPECT_EQ(Exp(), 299);
  Stored(3, 2147483000);
  AddExpForUser(profile(), 2147483000, &table);
  EXPECT_EQ(Exp(), 2147483000);  // past the final threshold: not added
  // Adding experience changes the record in memory; writing the file is left to others.
  EXPECT_FALSE(RawUserDataBytes().has_value());
  // Without a table or a profile record there is nothing to do.
  EXPECT_TRUE(AddExpForUser(profile(), 10, nullptr).empty());
}

TEST_F(ProgressTest, LevelUpIsReportedWithSongsAndDaysSinceTheLastOne) {
  LevelUpProgress& progress = LevelUpProgress::Instance();
  progress.songs = 12;
  // From 1 March to the clock's 10 March gives the 9 days expected in the event.
  progress.lastLevelUpDate = *LevelUpProgress::ParseDate("2026-03-01");
  Stored(1, 90);
  // 90 plus 20 is 110, past the threshold of 100, so level 2 is entered and the event is sent.
  AddExpForUser(profile(), 20, &table);
  const auto& events = engine().Service<Vellora::Utils::LocalEngineAnalytics>().Events();
  ASSERT_EQ(LevelUpEvents(), 1);
  EXPECT_NE(events.back().ToJsonLine().find(R"("level":2)"), std::string::npos) << events.back().ToJsonLine();
  EXPECT_NE(events.back().ToJsonLine().find(R"("plays":12)"), std::string::npos);
  EXPECT_NE(events.back().ToJsonLine().find(R"("days":9)"), std::string::npos);
  // The next count of days starts today.
  EXPECT_EQ(engine().preferences().GetString(LevelUpProgress::kDays), "2026-03-10");
  // 130 is still below 300, so no level is gained and the event count stays at one.
  AddExpForUser(profile(), 20, &table);
  EXPECT_EQ(LevelUpEvents(), 1);
}

TEST_F(ProgressTest, SpendingTotalsAreKeptUnderTheirKeys) {
  LevelUpProgress& progress = LevelUpProgress::Instance();
  // Purchases add up under one key, 30 plus 150 making 180, and are written at once, with no
  // separate save call.
  progress.OnSongPurchased(30);
  progress.OnSongPurchased(150);
  progress.OnContinuePurchased(5);
  platform::Preferences& prefs = engine().preferences();
  EXPECT_EQ(prefs.GetInt("Level Up Progress - Paid 4 Songs"), 180);
  EXPECT_EQ(prefs.GetInt("Level Up Progress - Paid 4 Continue"), 5);
  for (const char* key : {"Level Up Progress - Songs", "Level Up Progress - Normal Songs",
                          "Level Up Progress - Premium Songs", "Level Up Progress - Normal Battles",
                          "Level Up Progress - Friend Battles", "Level Up Progress - Paid 4 Lives"}) {
    // A counter still at zero must exist as a key. The default of -1 in the next check tells a
    // stored 0 from a missing one.
    EXPECT_TRUE(prefs.HasKey(key)) << key;
    EXPECT_EQ(prefs.GetInt(key, -1), 0) << key;
  }
  // Changes the stored values behind the object's back; its fields follow when Reload reads them
  // again.
  prefs.SetInt("Level Up Progress - Normal Battles", 4);
  prefs.SetString("Level Up Progress - Days", "2025-12-31");
  progress.Reload();
  EXPECT_EQ(progress.normalBattles, 4);
  EXPECT_EQ(progress.paid4Songs, 180);
  EXPECT_EQ(LevelUpProgress::FormatDate(progress.lastLevelUpDate), "2025-12-31");
}

TEST_F(ProgressTest, UnreadableLevelUpDateIsToday) {
  // Besides empty text and a plain word, this tries a day and a month that do not exist and a
  // valid date with a letter after it, so the format, the calendar and the end of the text must
  // all be checked.
  for (const char* text : {"", "yesterday", "2026-02-30", "2026-13-01", "2026-03-01x"}) {
    SCOPED_TRACE(text);
    engine().preferences().SetString(LevelUpProgress::kDays, text);
    LevelUpProgress::Instance().Reload();
    EXPECT_EQ(LevelUpProgress::FormatDate(LevelUpProgress::Instance().lastLevelUpDate), "2026-03-10");
  }
}

// Builds the bar on an inactive node and leaves showing it to the tests, so label and progress bar
// are in place before the first refresh.
class LevelBarTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    // The badge reads the row of the player's level, which is always 100.
    auto levels = std::make_shared<ConfigUserLevel>();
    // A new profile's 999999 experience falls inside level 100's range, 990000 to 1010000, so the
    // bar starts about half full.
    ASSERT_TRUE(levels->LoadFromString(
        "level\tEXPInTotal\tExpNeedtoNextLevel\tRewardRuby\tMultiExp\n"
        "100\t990000\t20000\t60\t1.99\n"
        "101\t1010000\t0\t0\t2\n"));
    GameManager::Instance().configUserLevel = levels;
    platform::Node& node = engine().scene().CreateNode("Level");
    node.SetActive(false);
    bar = &node.AddComponent<LevelBarInMenu>();
    bar->lbLevel = &node.AddComponent<platform::Label>("0", 40);
    bar->progressBar = &platform::ProgressBar::Create(node, "Bar", {100, 10}, {}, {});
  }
  LevelBarInMenu* bar = nullptr;
};

TEST_F(LevelBarTest, BadgeShowsTheLevelAndTheShareOfTheWayToTheNext) {
  bar->node().SetActive(true);
  EXPECT_EQ(bar->lbLevel->text(), "100");
  // 9999 of 20000 is about 0.49995. Later 1005000 gives 15000 of 20000, which is 0.75.
  EXPECT_NEAR(bar->progressBar->value(), (999999.f - 990000.f) / 20000.f, 1e-4);
  // Refreshed by the data-changed message while shown.
  profile().RawUserData()->totalExp = 1005000;
  profile().AnnouceDataChanged();
  StepFrames(3);
  EXPECT_NEAR(bar->progressBar->value(), 0.75f, 1e-4);
  // Hidden, it no longer listens.
  bar->node().SetActive(false);
  // 990000 would empty the bar if it were still listening, so a value that stays at 0.75 shows
  // that it is not.
  profile().RawUserData()->totalExp = 990000;
  profile().AnnouceDataChanged();
  StepFrames(3);
  EXPECT_NEAR(bar->progressBar->value(), 0.75f, 1e-4);
}

TEST_F(LevelBarTest, BadgeValuesFollowTheRowOfTheLevel) {
  auto badge = Vellora::Utils::ReadLevelBadge(profile(), GameManager::Instance().LevelConfig().get());
  ASSERT_TRUE(badge.has_value());
  // The share would be negative here and is held at 0. There is no such limit at the top: 1050000
  // gives 60000 of 20000, so 3.0 is returned.
  profile().RawUserData()->totalExp = 5;  // below the level's threshold
  EXPECT_EQ(Vellora::Utils::ReadLevelBadge(profile(), GameManager::Instance().LevelConfig().get())->progress, 0.f);
  profile().RawUserData()->totalExp = 1050000;  // beyond the next: the bar limits it
  EXPECT_NEAR(Vellora::Utils::ReadLevelBadge(profile(), GameManager::Instance().LevelConfig().get())->progress, 3.0f,
              1e-4);
  // A final row shows 0.
  ConfigUserLevel last;
  // The row needs 0 experience for the next level, so dividing by it has to be avoided; the share
  // is 0 instead.
  ASSERT_TRUE(last.LoadFromString("level\tEXPInTotal\tExpNeedtoNextLevel\tRewardRuby\tMultiExp\n100\t0\t0\t0\t1\n"));
  EXPECT_EQ(Vellora::Utils::ReadLevelBadge(profile(), &last)->progress, 0.f);
}

TEST_F(LevelBarTest, MissingRowLeavesTheBadgeAsItWas) {
  bar->node().SetActive(true);
  auto other = std::make_shared<ConfigUserLevel>();
  // This table has no row for level 100. The bar must keep its old text and value, although the
  // experience changed below would have given 0.75 with the former table.
  ASSERT_TRUE(other->LoadFromString("level\tEXPInTotal\tExpNeedtoNextLevel\tRewardRuby\tMultiExp\n1\t0\t100\t5\t1\n"));
  GameManager::Instance().configUserLevel = other;
  profile().RawUserData()->totalExp = 1005000;
  profile().AnnouceDataChanged();
  StepFrames(3);
  EXPECT_EQ(bar->lbLevel->text(), "100");
  EXPECT_NEAR(bar->progressBar->value(), (999999.f - 990000.f) / 20000.f, 1e-4);
  // And no table at all.
  GameManager::Instance().configUserLevel.reset();
  // Called directly, since without a table a refresh must also return without touching the label.
  bar->Refresh();
  EXPECT_EQ(bar->lbLevel->text(), "100");
}

}  // namespace
