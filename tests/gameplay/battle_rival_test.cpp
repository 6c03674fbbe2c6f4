#include <gtest/gtest.h>

#include "gameplay/battle/BattleMatch.h"

namespace Vellora::KeyRush {
namespace {

constexpr float kFrame = 1.f / 60;

// Frames at 60 per second until the shown score stops moving (at most `limit`); the scores shown.
std::vector<float> Follow(float shown, float target, int limit = 600) {
  std::vector<float> seen;
  for (int i = 0; i < limit; ++i) {
    const float next = SmoothedScore(shown, target, kFrame);
    seen.push_back(next);
    if (next == shown) break;
    shown = next;
  }
  return seen;
}

TEST(RivalScore, CountsTowardsEachUpdateWithoutPassingItAndArrivesExactly) {
  struct Case {
    float from, to;
  } cases[] = {{0, 120}, {0, 1000}, {500, 530}, {530, 500}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    const std::vector<float> seen = Follow(c.from, c.to);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), c.to) << "it settles on the relayed score itself";
    // Within a few relays, even for a big jump: the shown score never falls far behind.
    EXPECT_LE(seen.size(), 48u);
    float last = c.from;
    for (float s : seen) {
      EXPECT_TRUE(c.to >= c.from ? (s >= last && s <= c.to) : (s <= last && s >= c.to)) << s;
      last = s;
    }
    if (std::abs(c.to - c.from) >= 10) {
      EXPECT_GT(seen.size(), 3u) << "it counts, it does not jump";
    }
  }
}

TEST(RivalScore, AStalledOrEmptyFrameNeitherOvershootsNorMoves) {
  EXPECT_EQ(SmoothedScore(100, 400, 0.25f), 400) << "a long frame lands on the score";
  EXPECT_EQ(SmoothedScore(100, 400, 0), 100);
  EXPECT_EQ(SmoothedScore(100, 400, -1), 100) << "a frame with no time moves nothing";
}

}  // namespace
}  // namespace Vellora::KeyRush
