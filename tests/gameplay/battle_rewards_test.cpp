/*
 * Calls the daily battle counter and the experience formula with literal values. The counter's
 * memory is a text of day and count, which the caller passes back in with the next battle.
 */
#include <gtest/gtest.h>

#include "gameplay/battle/BattleRewards.h"

namespace Vellora::KeyRush {
namespace {

TEST(DailyBattleReward, PaysOnceOnTheDaysRewardBattleAndStartsOverNextDay) {
  std::string stored;
  std::vector<int32_t> paid;
  for (int i = 0; i < 7; ++i) {
    const DailyBattleCount c = CountDailyBattle(stored, "2027-01-02", 5, 20);
    // Feeds each result into the next call: the fifth battle is the one paid, and the sixth and
    // seventh are counted but pay 0.
    stored = c.stored;
    paid.push_back(c.diamonds);
  }
  EXPECT_EQ(paid, (std::vector<int32_t>{0, 0, 0, 0, 20, 0, 0}));
  EXPECT_EQ(stored, "2027-01-02:7");
  EXPECT_EQ(CountDailyBattle(stored, "2027-01-03", 5, 20).stored, "2027-01-03:1") << "a new day";
  struct Case {
    const char* stored;
    const char* expected;
  } unreadable[] = {{"garbage", "2027-01-02:1"}, {"2027-01-02:", "2027-01-02:1"}, {"2027-01-02:-4", "2027-01-02:1"},
                    {"2027-01-02x3", "2027-01-02:1"}};
  // Unreadable text counts as none, so the battle becomes the day's first.
  for (const Case& c : unreadable) EXPECT_EQ(CountDailyBattle(c.stored, "2027-01-02", 5, 20).stored, c.expected) << c.stored;
  EXPECT_EQ(CountDailyBattle("", "2027-01-02", 1, 20).diamonds, 20) << "a reward for the first battle";
  EXPECT_EQ(CountDailyBattle("", "2027-01-02", 0, 20).diamonds, 0) << "0 battles: no reward";
}

TEST(BattleExperience, TheOutcomesFactorTimesTheScore) {
  const std::vector<float> factors{0.66667f, 0.4f, 0.3f, 0.3f};
  // The factors are indexed by outcome, and 300 x 0.66667 = 200.001 comes out as 200.
  EXPECT_EQ(BattleExperience(300, BattleOutcome::Won, factors), 200);
  EXPECT_EQ(BattleExperience(300, BattleOutcome::Draw, factors), 120);
  EXPECT_EQ(BattleExperience(300, BattleOutcome::Lost, factors), 90);
  EXPECT_EQ(BattleExperience(300, BattleOutcome::Left, {0.5f}), 0) << "no factor for it: nothing";
  EXPECT_EQ(BattleExperience(-5, BattleOutcome::Won, factors), 0);
}

}  // namespace
}  // namespace Vellora::KeyRush
