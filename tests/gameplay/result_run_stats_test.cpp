/*
 * Checks the sums behind the result screen's timing histogram and accuracy, with edge values such
 * as infinity, NaN and a song without notes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gameplay/result/RunStats.h"

namespace {

using Vellora::KeyRush::AccuracyPercent;
using Vellora::KeyRush::BinOffsets;
using Vellora::KeyRush::OffsetHistogram;

TEST(RunStatsTest, OffsetsFallIntoTenMillisecondBinsFromEarlyToLateWithTheEndsCatchingTheRest) {
  struct Case {
    double offsetMs;
    int bin;
  };
  // An offset goes to the nearest ten milliseconds, counted from bin 10: -23 rounds to -2 tens,
  // bin 8. Bins 0 and 20 take whatever lies beyond, and NaN lands in the middle.
  const Case cases[] = {{0, 10},      {4.9, 10},   {-4.9, 10}, {5.1, 11}, {-5.1, 9},    {-23, 8},
                        {100, 20},    {104, 20},   {250, 20},  {-1e9, 0}, {std::numeric_limits<double>::infinity(), 20},
                        {std::nan(""), 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offsetMs);
    EXPECT_EQ(OffsetHistogram::BinOf(c.offsetMs), c.bin);
  }
  const std::vector<double> offsets = {-30, -31, 0, 2, 3, 40, 500};
  const OffsetHistogram h = BinOffsets(offsets);
  EXPECT_EQ(h.counts[7], 2);
  EXPECT_EQ(h.counts[10], 3);
  EXPECT_EQ(h.counts[14], 1);
  EXPECT_EQ(h.counts[20], 1);
  EXPECT_EQ(h.Peak(), 3);
  EXPECT_EQ(BinOffsets({}).Peak(), 0);
}

TEST(RunStatsTest, AccuracyWeighsJudgementsOverTheSongsNotes) {
  EXPECT_DOUBLE_EQ(AccuracyPercent(100, 0, 0, 100), 100);
  EXPECT_DOUBLE_EQ(AccuracyPercent(50, 0, 0, 100), 50);
  // Ten hits at 0.7 and ten at 0.4 make 11 of 20 notes, 55 %.
  EXPECT_DOUBLE_EQ(AccuracyPercent(0, 10, 10, 20), 55);
  EXPECT_DOUBLE_EQ(AccuracyPercent(0, 0, 0, 0), 0);
}

}  // namespace
