// The lane rule on its own: which lane a new tile takes, given the lanes long tiles still cover.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <vector>

#include "gameplay/play/LaneChoice.h"

namespace {

using Lanes = std::array<std::optional<float>, 4>;
constexpr std::nullopt_t kClear = std::nullopt;

TEST(LaneChoice, TakesADrawnClearLaneOtherThanThePreviousOrFallsBackWithoutOverlap) {
  struct Case {
    const char* what;
    Lanes coveredTo;
    int lastLane;
    int drawn;      // what the random source answers
    int choices;    // how many lanes it is asked to choose among
    int lane;
  } cases[] = {
      {"first tile: any of the four", {kClear, kClear, kClear, kClear}, -1, 2, 4, 2},
      {"never the previous lane", {kClear, kClear, kClear, kClear}, 1, 1, 3, 2},
      {"the last of the others", {kClear, kClear, kClear, kClear}, 3, 2, 3, 2},
      {"covered lanes are skipped", {500.f, kClear, 700.f, kClear}, 1, 0, 1, 3},
      {"only the previous lane clear: it is reused", {500.f, kClear, 700.f, 900.f}, 1, 3, 4, 1},
      {"every lane covered: the one ending lowest", {800.f, 600.f, 400.f, 900.f}, 0, 0, 4, 2},
      {"first tile with every lane covered", {800.f, 300.f, 400.f, 900.f}, -1, 1, 4, 1},
  };
  for (const Case& c : cases) {
    std::vector<int> asked;
    const int lane = Uni::ChooseLane(c.coveredTo, c.lastLane, [&](int n) {
      asked.push_back(n);
      return c.drawn;
    });
    EXPECT_EQ(lane, c.lane) << c.what;
    EXPECT_EQ(asked, std::vector<int>{c.choices}) << c.what;
  }
}

// Over a long run of draws: no tile shares the previous lane, every lane is used.
TEST(LaneChoice, SuccessiveTilesSpreadOverEveryLaneAndNeverRepeatOne) {
  std::mt19937 source(7);
  int last = -1, counts[4] = {};
  for (int i = 0; i < 400; ++i) {
    const int lane = Uni::ChooseLane({}, last, [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(source); });
    ASSERT_NE(lane, last) << "tile " << i;
    ++counts[lane];
    last = lane;
  }
  for (int k = 0; k < 4; ++k) EXPECT_GT(counts[k], 50) << "lane " << k;
}

}  // namespace
