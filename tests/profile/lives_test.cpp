#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <cmath>
#include <vector>

#include "ProfileFixture.h"
#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "platform/core/WallClock.h"
#include "profile/lives/LivesManager.h"
#include "profile/profile/ProfileHelper.h"

namespace {

using Vellora::KeyRush::GameManager;
using Vellora::Utils::LivesManager;
using Vellora::Utils::MessageBus;
using Vellora::Utils::MessageBusType;
using Vellora::Utils::MessagePtr;
using Vellora::Utils::ProfileHelper;

class LivesTest : public profile_testing::ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    engine().clock().SetNow(*platform::WallClock::ParseLocal("2026-03-10 12:00:00"));
    GameManager::Instance();
    BootProfile();
    MessageBus::Instance().Subscribe(MessageBusType::TimeLifeCountDown, this, [this](const MessagePtr& m) {
      countdown.push_back(std::any_cast<int32_t>(m->data));
    });
  }

  ProfileHelper& profile() { return ProfileHelper::Instance(); }
  LivesManager& lives() { return LivesManager::Instance(); }
  double Now() { return engine().clock().UnixSeconds(); }

  // A linked player (30 lives at most) with `life` lives whose countdown started `secondsAgo` ago.
  void Player(int life, double secondsAgo) {
    profile().RawUserData()->isLoggedInFacebook = true;
    profile().SetCurrentLife(life);
    profile().SetLastLifeCountdownUnixTimeStamp(Now() - secondsAgo);
  }
  void StepSeconds(double seconds) { StepFrames(static_cast<int>(std::lround(seconds / kFrame))); }

  std::vector<int32_t> countdown;  // TimeLifeCountDown data, as delivered
};

TEST_F(LivesTest, FullLivesAtStartUpAnnounceZeroOnceAndCountNothing) {
  ASSERT_EQ(profile().CurrentLife(), 20);
  ASSERT_EQ(profile().MaxLife(), 20);
  lives().Initialize();
  StepSeconds(3);
  EXPECT_FALSE(lives().IsCountingDown());
  EXPECT_EQ(countdown, std::vector<int32_t>{0});
  EXPECT_EQ(profile().CurrentLife(), 20);
}

TEST_F(LivesTest, TimeAwayGrantsWholePeriodsAndCountsDownTheRest) {
  struct Case {
    const char* name;
    int life;
    double secondsAgo;
    int lifeAfter;
    bool counting;
    int remaining;  // after the first step, which runs at once
    double startMovedBy;  // seconds the stored start moved forward
  };
  const Case cases[] = {
      {"650 s with 25 of 30", 25, 650, 27, true, 249, 600},
      {"10 000 s with 25 of 30", 25, 10000, 30, false, 0, 9900},
      {"less than a period", 25, 120, 25, true, 179, 0},
      {"above the maximum stays above", 33, 10000, 33, false, 0, 9900},
      {"exactly at the maximum", 30, 650, 30, false, 0, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player(c.life, c.secondsAgo);
    const double start = profile().LastLifeCountdownUnixTimeStamp();
    lives().SetupCountdown();
    EXPECT_EQ(profile().CurrentLife(), c.lifeAfter);
    EXPECT_EQ(lives().IsCountingDown(), c.counting);
    EXPECT_EQ(lives().SecondsRemaining(), c.remaining);
    EXPECT_NEAR(profile().LastLifeCountdownUnixTimeStamp() - start, c.startMovedBy, 1e-6);
  }
}

TEST_F(LivesTest, StartTimeInTheFutureGrantsNothingAndStampsNow) {
  Player(25, -500);
  lives().SetupCountdown();
  EXPECT_EQ(profile().CurrentLife(), 25);
  EXPECT_TRUE(lives().IsCountingDown());
  EXPECT_EQ(lives().SecondsRemaining(), 299);
  EXPECT_NEAR(profile().LastLifeCountdownUnixTimeStamp(), Now(), 1.0);
}

TEST_F(LivesTest, PeriodsGrantedForTimeAwayAreNotGrantedAgainByTheNextSetUp) {
  Player(20, 650);
  lives().Initialize();
  ASSERT_EQ(profile().CurrentLife(), 22);
  // Back from the background at once: nothing more is owed.
  engine().SetApplicationPaused(true);
  engine().SetApplicationPaused(false);
  EXPECT_EQ(profile().CurrentLife(), 22);
  EXPECT_EQ(lives().SecondsRemaining(), 249);
  // 300 s more away: exactly one life, and the countdown keeps its phase.
  engine().clock().Advance(std::chrono::seconds(300));
  engine().SetApplicationPaused(true);
  engine().SetApplicationPaused(false);
  EXPECT_EQ(profile().CurrentLife(), 23);
  EXPECT_EQ(lives().SecondsRemaining(), 249);
}

TEST_F(LivesTest, CountdownTicksEverySecondAndAddsTheLifeAtTheLastTick) {
  Player(25, 0);
  lives().Initialize();
  ASSERT_TRUE(lives().IsCountingDown());
  StepFrames(2);
  EXPECT_EQ(countdown, (std::vector<int32_t>{299}));
  StepSeconds(3.5);
  EXPECT_EQ(countdown, (std::vector<int32_t>{299, 298, 297, 296}));
  StepSeconds(295);  // 298.5 s in: 298 ticks
  EXPECT_EQ(countdown.back(), 1);
  EXPECT_EQ(profile().CurrentLife(), 25);
  StepSeconds(1);  // the 299th tick
  EXPECT_EQ(profile().CurrentLife(), 26);
  // Still below the maximum: the next period starts at once, stamped now.
  EXPECT_TRUE(lives().IsCountingDown());
  EXPECT_EQ(lives().SecondsRemaining(), 299);
  EXPECT_NEAR(profile().LastLifeCountdownUnixTimeStamp(), Now(), 1.0);
  // One announcement per tick; the last tick's one is the shared message, which already reads the
  // new period when the bus delivers it.
  EXPECT_EQ(countdown.size(), 301u);
  EXPECT_EQ(countdown.back(), 299);
  StepSeconds(1);
  EXPECT_EQ(countdown.back(), 298);
}

TEST_F(LivesTest, ReachingTheMaximumStopsTheCountdown) {
  Player(29, 297);
  lives().Initialize();
  ASSERT_EQ(lives().SecondsRemaining(), 2);  // started with 3; the first step runs at once
  StepSeconds(2.5);
  EXPECT_EQ(profile().CurrentLife(), 30);
  EXPECT_FALSE(lives().IsCountingDown());
  const size_t announced = countdown.size();
  EXPECT_EQ(countdown.back(), 0);
  StepSeconds(5);
  EXPECT_EQ(countdown.size(), announced);
  EXPECT_EQ(profile().CurrentLife(), 30);
}

TEST_F(LivesTest, LivesFallingBelowTheMaximumStartAFullPeriod) {
  lives().Initialize();
  StepFrames(2);
  ASSERT_FALSE(lives().IsCountingDown());
  lives().SetLife(12);
  StepFrames(2);  // the bus delivers LifeChanged
  EXPECT_TRUE(lives().IsCountingDown());
  EXPECT_EQ(lives().SecondsRemaining(), 299);
  EXPECT_NEAR(profile().LastLifeCountdownUnixTimeStamp(), Now(), 1.0);
  // A change while counting leaves the running countdown alone.
  StepSeconds(10.5);
  lives().AddLife();
  StepFrames(2);
  EXPECT_EQ(lives().SecondsRemaining(), 289);
}

TEST_F(LivesTest, ResumeStartsANewGenerationAndTheOldCountdownGoesSilent) {
  Player(25, 100);
  lives().Initialize();
  StepSeconds(2);
  engine().clock().Advance(std::chrono::seconds(50));
  engine().SetApplicationPaused(true);
  engine().SetApplicationPaused(false);
  // 150 s since the start on the calendar clock: a countdown of 150, and only it speaks.
  countdown.clear();
  StepSeconds(2.5);
  EXPECT_EQ(countdown, (std::vector<int32_t>{149, 148, 147}));
}

TEST_F(LivesTest, RechargePeriodBelowOneFallsBackToTheDefault) {
  GameManager::Instance().GameConfigs().secondsPerLife = 0;
  Player(25, 650);
  lives().Initialize();
  EXPECT_EQ(GameManager::Instance().GameConfigs().secondsPerLife, 300);
  EXPECT_EQ(profile().CurrentLife(), 27);
}

TEST_F(LivesTest, FreePlayFlagIsUsedUpByThePlayAndLivesAreNotSpent) {
  lives().Initialize();
  lives().SetLife(0);
  EXPECT_FALSE(lives().CanPlaySong());
  lives().SetNextPlayFree();
  EXPECT_TRUE(lives().CanPlaySong());
  lives().ReduceLife();
  EXPECT_FALSE(lives().IsNextPlayFree());
  EXPECT_EQ(lives().CurrentLife(), 0);
}

}  // namespace
