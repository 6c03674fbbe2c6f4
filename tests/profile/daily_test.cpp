/*
 * Drives the daily reward and the limited-time free song through a clock the tests set by hand. A
 * launch is imitated by setting the time, loading the catalogue and booting the profile; the tests
 * then reach the reward manager through daily(). Claims and the free song live in preferences as
 * text, so tests write such records directly or read back what a claim stored. After the clock
 * moves, LoadDailyReward compares the stored claim with the new date, and payments are measured on
 * the profile's balances.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ProfileFixture.h"
#include "app/analytics/LocalAnalytics.h"
#include "app/data/GameManager.h"
#include "app/ports/UiPort.h"
#include "platform/core/WallClock.h"
#include "platform/storage/Preferences.h"
#include "profile/daily/DailyRewardManager.h"
#include "profile/profile/ProfileHelper.h"

namespace {

using Vellora::KeyRush::GameManager;
using Vellora::KeyRush::UiPort;
using Vellora::Utils::DailyRewardManager;
using Vellora::Utils::ProfileHelper;
using namespace std::chrono_literals;

class DailyTest : public profile_testing::ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    StartGame("2026-03-10 12:00:00");
  }
  // The services a launch has when the reward manager is made: clock, catalogue, profile.
  void StartGame(const char* now) {
    // The time comes first, so that everything started below already sees the chosen date.
    SetNow(now);
    GameManager& game = GameManager::Instance();
    ASSERT_TRUE(game.LoadBuiltinStoreData(GameManager::BuiltinResourceName(GameManager::BUILTIN_STORE_DATA)));
    BootProfile();
    // Records only the popup's name and drops its data, so tests can tell whether a popup was
    // asked for.
    UiPort::Instance().openPopup = [this](const std::string& name, std::any) { popups.push_back(name); };
  }
  // The parse result is dereferenced directly, so the text must be a valid local time in the form
  // used here.
  void SetNow(const char* text) { engine().clock().SetNow(*platform::WallClock::ParseLocal(text)); }
  DailyRewardManager& daily() { return DailyRewardManager::Instance(); }
  ProfileHelper& profile() { return ProfileHelper::Instance(); }
  platform::Preferences& prefs() { return engine().preferences(); }
  // The game comes back from the background `days` later.
  void NextDay(int days = 1) {
    // The clock has to move before the load, because the load judges the stored claim by the
    // current date.
    engine().clock().Advance(std::chrono::hours(24 * days));
    daily().LoadDailyReward();
  }
  // What a claim paid.
  struct Paid {
    int diamonds, lives;
    bool operator==(const Paid&) const = default;
  };
  // Measures the payment as the change in the profile's balances, so a refused claim comes out as
  // {0, 0} without asking the manager.
  Paid ClaimToday(bool doubled = false) {
    const int diamonds = profile().CurrentDiamond(), lives = profile().CurrentLife();
    doubled ? daily().ClaimX2Today() : daily().ClaimToday();
    return {profile().CurrentDiamond() - diamonds, profile().CurrentLife() - lives};
  }

  std::vector<std::string> popups;
};

TEST_F(DailyTest, FirstLaunchOffersStepZeroAndShowsTomorrow) {
  EXPECT_EQ(daily().DayIndex(), 0);
  EXPECT_TRUE(daily().Claimable());
  EXPECT_EQ(daily().DiamondsToday(), 20);
  EXPECT_EQ(daily().LivesToday(), 0);
  EXPECT_EQ(daily().DiamondsTomorrow(), 40);
  EXPECT_EQ(daily().LivesTomorrow(), 0);
  EXPECT_EQ(prefs().GetString(DailyRewardManager::FIRST_LAUNCH_TIME), "2026-03-10 12:00:00");
  daily().CheckToday();
  EXPECT_EQ(popups, std::vector<std::string>{"Reward_"});
}

TEST_F(DailyTest, ConsecutiveDaysWalkTheScheduleAndTheEighthStartsAgain) {
  std::vector<Paid> paid;
  for (int day = 0; day < 8; ++day) {
    if (day > 0) NextDay();
    ASSERT_TRUE(daily().Claimable()) << day;
    paid.push_back(ClaimToday());
  }
  const std::vector<Paid> expected{{20, 0}, {40, 0}, {60, 0}, {80, 3}, {100, 3}, {120, 4}, {140, 5}, {20, 0}};
  EXPECT_EQ(paid, expected);
  // The lives above the maximum stay: nothing clamps a reward.
  EXPECT_EQ(profile().CurrentLife(), 20 + 15);
}

TEST_F(DailyTest, MissedDayStartsTheScheduleAgain) {
  ClaimToday();
  NextDay();
  EXPECT_EQ(ClaimToday(), (Paid{40, 0}));
  // The last claim was on 11 March and it is now the 13th, so the 12th went by unclaimed and step
  // 2 is lost.
  NextDay(2);
  EXPECT_TRUE(daily().Claimable());
  EXPECT_EQ(daily().DayIndex(), 0);
  EXPECT_EQ(ClaimToday(), (Paid{20, 0}));
}

TEST_F(DailyTest, SecondClaimTheSameDayPaysNothingAndTheStepShowsZero) {
  ClaimToday();
  // Moves on to step 1, so that the index of 0 checked further down differs from the step just
  // claimed.
  NextDay();
  EXPECT_EQ(ClaimToday(), (Paid{40, 0}));
  EXPECT_EQ(ClaimToday(), (Paid{0, 0}));
  EXPECT_EQ(ClaimToday(true), (Paid{0, 0}));
  // Back from the background later that day: claimed, shown as step 0, no popup.
  engine().clock().Advance(3h);
  daily().LoadDailyReward();
  EXPECT_FALSE(daily().Claimable());
  EXPECT_EQ(daily().DayIndex(), 0);
  EXPECT_EQ(daily().DiamondsToday(), 20);
  daily().CheckToday();
  EXPECT_TRUE(popups.empty());
}

TEST_F(DailyTest, ClaimIsWrittenThroughAndHoldsAcrossALaunch) {
  ClaimToday();
  const std::string claim = prefs().GetString(DailyRewardManager::KEY_DAILY_REWARD);
  // The record is the local time of the claim, an underscore and the step paid, counted from 0.
  EXPECT_EQ(claim, "2026-03-10 12:00:00_0");
  // Flushed at once: a fresh load of the file has it.
  platform::Preferences reloaded(engine().storage());
  EXPECT_EQ(reloaded.GetString(DailyRewardManager::KEY_DAILY_REWARD), claim);
  const auto& events = engine().Service<Vellora::Utils::LocalEngineAnalytics>().Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "Daily reward");
  ASSERT_TRUE(events.back().parameters);
  EXPECT_EQ(events.back().parameters->Entries().at(0).second, Vellora::Utils::AnalyticsValue(claim));

  // The events reference points into a service of the engine replaced here, so its checks come
  // before this line; claim is a copy and would survive.
  RestartEngine();
  StartServices();
  StartGame("2026-03-10 20:00:00");
  EXPECT_FALSE(daily().Claimable());
  // 20 diamonds from the new profile plus 20 for step 0.
  EXPECT_EQ(profile().CurrentDiamond(), 40);  // the reward was saved with the profile
  // The first launch time is kept from the first launch.
  EXPECT_EQ(platform::WallClock::FormatLocal(daily().FirstLaunchTime()), "2026-03-10 12:00:00");
}

TEST_F(DailyTest, DoubleClaimDoublesDiamondsOnly) {
  // Claims steps 0 to 3 on consecutive days, since a gap would send the schedule back to step 0.
  ClaimToday();
  for (int day = 1; day <= 3; ++day) {
    NextDay();
    ClaimToday();
  }
  NextDay();  // step 4: 100 diamonds, 3 lives
  EXPECT_EQ(ClaimToday(true), (Paid{200, 3}));
  EXPECT_EQ(ClaimToday(true), (Paid{0, 0}));
}

TEST_F(DailyTest, ClaimOnNewYearsEveCountsAsARestartOnNewYearsDay) {
  // The set-up leaves the clock in March, so the reward is loaded again for the new date before
  // the claim that is to be dated 31 December.
  SetNow("2026-12-31 22:00:00");
  daily().LoadDailyReward();
  ClaimToday();
  SetNow("2027-01-01 09:00:00");
  daily().LoadDailyReward();
  EXPECT_TRUE(daily().Claimable());
  EXPECT_EQ(daily().DayIndex(), 0);
  EXPECT_TRUE(log().Contains("[Daily discount] Hack detected. Congratulation ;). Enjoy your gift."));
}

TEST_F(DailyTest, ShortScheduleGivesNothingForTheStepsItLacks) {
  auto& configs = GameManager::Instance().GameConfigs();
  configs.dailyrewardDiamonds = {20, 40};
  configs.dailyrewardLives = {};
  // The configuration was changed after the set-up, so the manager is reset before the new
  // schedule is checked.
  daily().Reset();
  EXPECT_EQ(daily().DiamondsToday(), 20);
  EXPECT_EQ(daily().DiamondsTomorrow(), 40);
  EXPECT_EQ(daily().LivesToday(), 0);
  ClaimToday();
  NextDay();
  // At step 1 tomorrow is step 2, past the two configured entries, which reads as 0.
  EXPECT_EQ(daily().DiamondsTomorrow(), 0);
  ClaimToday();
  NextDay();
  // A short list does not shorten the week: the step still advances to 2, where the claim pays
  // nothing.
  EXPECT_EQ(daily().DayIndex(), 2);
  EXPECT_EQ(daily().DiamondsToday(), 0);
  EXPECT_EQ(ClaimToday(), (Paid{0, 0}));
  // The schedule comes out at seven steps, with zeros for those the configuration lacks.
  EXPECT_EQ(DailyRewardManager::ScheduleDiamonds(), (std::vector<int32_t>{20, 40, 0, 0, 0, 0, 0}));
}

TEST_F(DailyTest, UnreadableStoredClaimStartsTheWeekAgain) {
  // In turn: no separator, a date that does not parse, a good date with a step that is no number,
  // and a separator with nothing around it.
  for (const char* text : {"garbage", "not a date_3", "2026-03-09 12:00:00_x", "_"}) {
    SCOPED_TRACE(text);
    prefs().SetString(DailyRewardManager::KEY_DAILY_REWARD, text);
    daily().LoadDailyReward();
    EXPECT_TRUE(daily().Claimable());
    EXPECT_EQ(daily().DayIndex(), 0);
  }
  // A stored step out of the schedule's range starts it again too.
  prefs().SetString(DailyRewardManager::KEY_DAILY_REWARD, "2026-03-09 12:00:00_9");
  daily().LoadDailyReward();
  EXPECT_EQ(daily().DayIndex(), 0);
  // The same date with a step in range goes on to 5 + 1 = 6, so it was the step 9 that caused the
  // restart above.
  prefs().SetString(DailyRewardManager::KEY_DAILY_REWARD, "2026-03-09 12:00:00_5");
  daily().LoadDailyReward();
  EXPECT_EQ(daily().DayIndex(), 6);
}

TEST_F(DailyTest, FirstLaunchTimeFromBeforeTheGameIsReplaced) {
  // The set-up has already launched the game once, so a new engine is needed to have the old time
  // stored before a launch.
  RestartEngine();
  StartServices();
  engine().preferences().SetString(DailyRewardManager::FIRST_LAUNCH_TIME, "2016-05-01 10:00:00");
  StartGame("2026-03-10 12:00:00");
  EXPECT_EQ(platform::WallClock::FormatLocal(daily().FirstLaunchTime()), "2026-03-10 12:00:00");
}

class FreeSongTest : public DailyTest {
 protected:
  // Passes over DailyTest's set-up on purpose: that one launches the game, and the free song
  // record has to be in preferences before the launch.
  void SetUp() override { profile_testing::ProfileFixture::SetUp(); }
  // A record is the start time, the song's store id and, optionally, a period in seconds, joined
  // by underscores. The id contains underscores too, so the parts cannot be found by counting
  // separators.
  void Launch(const std::string& record) {
    engine().preferences().SetString(DailyRewardManager::FREE_SONG_LIMITED_TIME, record);
    StartGame("2026-03-10 12:00:00");
  }
  // An empty string stands for no free song.
  std::string FreeSongId() { return daily().FreeSongLimitedTime() ? daily().FreeSongLimitedTime()->storeID : ""; }
};

TEST_F(FreeSongTest, TodaysFreeSongIsRestoredAndRunsOut) {
  Launch("2026-03-10 11:00:00_kr_fur_elise_7200");
  EXPECT_EQ(FreeSongId(), "kr_fur_elise");
  EXPECT_EQ(daily().FreeSongMaxSeconds(), 7200);
  // One hour of the two has passed since 11:00: 7200 - 3600 = 3600.
  EXPECT_EQ(daily().FreeSongSecondsRemaining(), 3600);
  engine().clock().Advance(3599s);
  EXPECT_EQ(daily().FreeSongSecondsRemaining(), 1);
  engine().clock().Advance(2s);
  // The remainder goes on below zero after the end, here to -1, so callers must test for zero or
  // less.
  EXPECT_LT(daily().FreeSongSecondsRemaining(), 0);
}

TEST_F(FreeSongTest, RecordWithoutAPeriodTakesTheConfiguredHours) {
  Launch("2026-03-10 11:30:00_kr_canon_in_d");
  EXPECT_EQ(FreeSongId(), "kr_canon_in_d");
  EXPECT_EQ(daily().FreeSongMaxSeconds(), 2 * 3600);
  // Half an hour has passed since 11:30, which leaves 5400 s.
  EXPECT_EQ(daily().FreeSongSecondsRemaining(), 7200 - 1800);
}

TEST_F(FreeSongTest, ZeroPeriodTakesTheConfiguredHours) {
  Launch("2026-03-10 11:30:00_kr_turkish_march_0");
  EXPECT_EQ(FreeSongId(), "kr_turkish_march");
  EXPECT_EQ(daily().FreeSongMaxSeconds(), 7200);
}

TEST_F(FreeSongTest, YesterdaysFreeSongIsGone) {
  Launch("2026-03-09 23:00:00_kr_fur_elise_7200");
  EXPECT_EQ(FreeSongId(), "");
  // The two hours had also run out at 01:00, so it is the log line that shows the change of day
  // dropped the song.
  EXPECT_TRUE(log().Contains("[Free song] A new day has come with another free song"));
}

TEST_F(FreeSongTest, SameDayOfAnotherYearIsGone) {
  // Day and month match today, so only a comparison that includes the year rejects this record.
  Launch("2025-03-10 11:00:00_kr_fur_elise_7200");
  EXPECT_EQ(FreeSongId(), "");
}

TEST_F(FreeSongTest, OnlyAPremiumSongCanBeTheFreeSong) {
  // Time and period equal those of the record that is restored in the first test, so only the song
  // makes the difference.
  Launch("2026-03-10 11:00:00_kr_ode_to_joy_7200");
  EXPECT_EQ(FreeSongId(), "");
}

TEST_F(FreeSongTest, NoRecordMeansNoFreeSongYet) {
  // Calls StartGame and not Launch, which would store a record.
  StartGame("2026-03-10 12:00:00");
  EXPECT_EQ(FreeSongId(), "");
  EXPECT_TRUE(log().Contains("[Free song] First free song"));
}

TEST_F(FreeSongTest, BoughtFreeSongStaysSetAndIsReported) {
  engine().preferences().SetString(DailyRewardManager::FREE_SONG_LIMITED_TIME, "2026-03-10 11:00:00_kr_fur_elise");
  SetNow("2026-03-10 12:00:00");
  GameManager& game = GameManager::Instance();
  ASSERT_TRUE(game.LoadBuiltinStoreData(GameManager::BuiltinResourceName(GameManager::BUILTIN_STORE_DATA)));
  BootProfile();
  // The list belongs to the loaded profile, so the purchase is added after BootProfile, and before
  // FreeSongId first asks the manager.
  profile().ListBoughtSongs()->push_back("kr_fur_elise");
  EXPECT_EQ(FreeSongId(), "kr_fur_elise");
  EXPECT_TRUE(log().Contains("[Free song] Free song today already bought"));
}

TEST_F(FreeSongTest, WithoutACatalogueThereIsNoFreeSong) {
  engine().preferences().SetString(DailyRewardManager::FREE_SONG_LIMITED_TIME, "2026-03-10 11:00:00_kr_fur_elise");
  SetNow("2026-03-10 12:00:00");
  // The catalogue is left out here, so the id in the record has no song to match.
  BootProfile();
  EXPECT_EQ(FreeSongId(), "");
  EXPECT_TRUE(log().Contains("[Free song] Something went wrong"));
}

}  // namespace
