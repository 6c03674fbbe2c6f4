/*
 * Steps a run clock at 60 frames a second against a player whose positions the test sets by hand,
 * and checks the view time, the drift figures and the look-back to earlier frames. Each test calls
 * Start with a position, a moment and an audio offset before its first Advance. While music plays
 * the view follows the player; without it, frame time and the speed move the view.
 */
#include <gtest/gtest.h>

#include "gameplay/play/RunClock.h"
#include "platform/audio/SimulatedMusicPlayer.h"

namespace {

using Uni::RunClock;

// A player whose own measure of the heard position differs from the one the view follows.
class SplitPlayer : public platform::SimulatedMusicPlayer {
 public:
  double clockMs = 0;
  double heardMs = 0;
  // Both overrides ignore the track id, so the tests can pass 1 to Advance without loading a
  // track.
  double ClockMs(int) const override { return clockMs; }
  double HeardMs(int) const override { return heardMs; }
};

constexpr double kFrame = 1.0 / 60;

TEST(RunClockTest, FollowsTheMusicLessTheOffsetAndMeasuresDriftAgainstTheHeardPosition) {
  SplitPlayer player;
  RunClock clock;
  clock.Start(1000, 0, 40);
  double now = 0;
  // A second of music, the player's two measures 3 ms apart.
  for (int frame = 0; frame < 60; ++frame) {
    now += kFrame;
    player.clockMs = 1040 + now * 1000;
    player.heardMs = player.clockMs + 3;
    clock.Advance(now, kFrame, player, 1, true);
  }
  EXPECT_NEAR(clock.Ms(), 1000 + now * 1000, 0.5) << "the view shows the music less the offset";
  EXPECT_NEAR(clock.MusicMsFor(clock.Ms()), player.clockMs, 0.5);
  EXPECT_GT(clock.Drift().samples, 0) << "sampled once the music has played half a second";
  EXPECT_LT(clock.Drift().samples, 60);
  EXPECT_NEAR(clock.Drift().meanMs(), 3, 0.5);

  // A new run forgets the figures and takes its own offset.
  clock.Start(0, now, -10);
  EXPECT_EQ(clock.Drift().samples, 0);
  EXPECT_EQ(clock.AudioOffsetMs(), -10);
  EXPECT_DOUBLE_EQ(clock.Ms(), 0);
}

TEST(RunClockTest, AFrameShownLaterShowsTheMusicHeardThenAndIsRememberedAtThatMoment) {
  SplitPlayer player;
  RunClock clock;
  clock.Start(0, 0, 0);
  double now = 0;
  for (int frame = 0; frame < 60; ++frame) {
    now += kFrame;
    player.clockMs = player.heardMs = now * 1000;
    clock.Advance(now, kFrame, player, 1, true, 0.012);
  }
  EXPECT_NEAR(clock.Ms(), now * 1000 + 12, 0.5);
  // A frame is remembered under the moment it is shown, 12 ms after its Advance, so the lead
  // cancels out here. Remembered under now, it would read 12 ms too much.
  EXPECT_NEAR(clock.MsAt(now - 0.1), (now - 0.1) * 1000, 0.5) << "a press reads what was on the screen then";
  EXPECT_NEAR(clock.Drift().meanMs(), 0, 0.5) << "the lead is not an error";
}

TEST(RunClockTest, WithoutMusicRunsOnFrameTimeAtItsSpeed) {
  SplitPlayer player;
  for (double speed : {1.0, 0.5, 1.25}) {
    RunClock clock;
    clock.SetSpeed(speed);
    clock.Start(-3000, 0, 0);
    double now = 0;
    for (int frame = 0; frame < 30; ++frame) {
      now += kFrame;
      clock.Advance(now, kFrame, player, 1, false);
    }
    // Thirty frames make 500 ms, so at speed 1.25 the view goes from -3000 to -2375.
    EXPECT_NEAR(clock.Ms(), -3000 + 500 * speed, 1e-6) << speed;
    EXPECT_NEAR(clock.PreviousFrameMs(), clock.Ms() - 1000 * kFrame * speed, 1e-6) << speed;
    clock.Hold(now + 1);
    EXPECT_DOUBLE_EQ(clock.PreviousFrameMs(), clock.Ms()) << "a held frame moves nothing";
    EXPECT_EQ(clock.Drift().samples, 0) << "no music, nothing to compare";
  }
}

}  // namespace
