#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gameplay/play/MusicClock.h"

namespace {

using Uni::MusicClock;

constexpr double kFrame = 1.0 / 60;
constexpr double kFrameMs = 1000.0 / 60;

// One frame of the table: how long it was and where the music was heard at its end (none: no
// music), then what the clock must read.
struct Step {
  double frameSeconds;
  std::optional<double> musicMs;
  double expectMs;
  int expectSnaps;
};

struct Case {
  const char* name;
  double startMs;
  std::vector<Step> steps;
};

TEST(MusicClockTest, FollowsTheMusicByTheRules) {
  const Case cases[] = {
      {"frame time alone without music (the lead-in)", -500, {{kFrame, std::nullopt, -500 + kFrameMs, 0},
                                                                {kFrame, std::nullopt, -500 + 2 * kFrameMs, 0}}},
      {"lead-in hands over to the music without a step", -kFrameMs, {{kFrame, std::nullopt, 0, 0},
                                                                       {kFrame, kFrameMs, kFrameMs, 0}}},
      // 20 ms ahead is under two frames: a tenth of it is taken per frame.
      {"a small difference is slewed", 0, {{kFrame, kFrameMs + 20, kFrameMs + 2, 0},
                                            {kFrame, 2 * kFrameMs + 20, 2 * kFrameMs + 3.8, 0}}},
      {"more than two frames ahead is snapped to", 0, {{kFrame, kFrameMs + 40, kFrameMs + 40, 1}}},
      // A 250 ms stall counted as a 100 ms frame: the music is 150 ms further.
      {"a hitch snaps forward", 1000, {{0.1, 1250, 1250, 1}, {kFrame, 1250 + kFrameMs, 1250 + kFrameMs, 1}}},
      {"a small lag behind the music is slewed, not stepped back", 100,
       {{kFrame, 100 + kFrameMs - 20, 100 + kFrameMs - 2, 0}}},
      // Music far behind (a seek back without a rewind of the view): the view waits where it is.
      {"never backwards: the view waits for music far behind", 1000, {{kFrame, 900, 1000, 1},
                                                                       {kFrame, 950, 1000, 2},
                                                                       // back within two frames: slewed again
                                                                       {kFrame, 1001, 1000 + kFrameMs + 0.1 * (1 - kFrameMs), 2}}},
      {"paused music: frame time again", 500, {{kFrame, 500 + kFrameMs, 500 + kFrameMs, 0},
                                                {kFrame, std::nullopt, 500 + 2 * kFrameMs, 0}}},
  };
  for (const Case& c : cases) {
    MusicClock clock;
    double now = 10;
    clock.Reset(c.startMs, now);
    double last = clock.Ms();
    for (const Step& s : c.steps) {
      now += s.frameSeconds;
      const double moved = clock.Advance(now, s.frameSeconds, s.musicMs);
      EXPECT_NEAR(clock.Ms(), s.expectMs, 1e-6) << c.name;
      EXPECT_EQ(clock.snaps(), s.expectSnaps) << c.name;
      EXPECT_GE(moved, 0) << c.name;
      EXPECT_NEAR(moved, clock.Ms() - last, 1e-9) << c.name;
      last = clock.Ms();
    }
  }
}

TEST(MusicClockTest, ARunningClockAtAnotherRateIsFollowedClosely) {
  for (double rate : {1.002, 0.998}) {
    MusicClock clock;
    double now = 0, music = 0;
    clock.Reset(0, now);
    double worst = 0;
    for (int i = 0; i < 60 * 120; ++i) {
      now += kFrame;
      music += kFrameMs * rate;
      clock.Advance(now, kFrame, music);
      if (i > 60) worst = std::max(worst, std::abs(clock.Ms() - music));
    }
    EXPECT_LT(worst, 0.5) << rate;
    EXPECT_EQ(clock.snaps(), 0) << rate;
  }
}

TEST(MusicClockTest, EarlierMomentsMapToTheSongTimeTheyShowed) {
  MusicClock clock;
  clock.Reset(0, 1.0);
  clock.Advance(1.1, 0.1, std::nullopt);  // 0 .. 100 ms
  clock.Hold(1.5);                         // stood still (paused) until 1.5 s
  clock.Advance(1.6, 0.1, std::nullopt);  // 100 .. 200 ms
  EXPECT_DOUBLE_EQ(clock.MsAt(1.05), 50);
  EXPECT_DOUBLE_EQ(clock.MsAt(1.3), 100);
  EXPECT_DOUBLE_EQ(clock.MsAt(1.55), 150);
  EXPECT_DOUBLE_EQ(clock.MsAt(0.5), 0);    // older than remembered: the oldest
  EXPECT_DOUBLE_EQ(clock.MsAt(9.0), 200);  // later: now
  EXPECT_DOUBLE_EQ(clock.RealTimeAt(150), 1.55);
  EXPECT_DOUBLE_EQ(clock.RealTimeAt(100), 1.1);  // the first moment it read 100
  clock.Reset(5000, 2.0);
  EXPECT_DOUBLE_EQ(clock.MsAt(1.05), 5000);
}

}  // namespace
