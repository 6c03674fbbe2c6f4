#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "song/difficulty/SongDifficulty.h"

namespace {

using Vellora::KeyRush::DifficultyTile;
using Vellora::KeyRush::RateDifficulty;
using Vellora::KeyRush::SongDifficulty;
using Vellora::KeyRush::TileOfNote;
using Vellora::KeyRush::TilesOfNoteFile;

// `count` taps `stepMs` apart, each `lengthMs` long.
std::vector<DifficultyTile> Steady(int count, double stepMs, double lengthMs = 100) {
  std::vector<DifficultyTile> tiles;
  for (int i = 0; i < count; ++i) tiles.push_back({i * stepMs, lengthMs, false});
  return tiles;
}

TEST(SongDifficultyTest, PartsOfSteadyQuickAndHeldSongs) {
  // 20 taps half a second apart: 10 s (the last ends 100 ms after its start, 9.6 s in all).
  const SongDifficulty even = RateDifficulty(Steady(20, 500));
  EXPECT_NEAR(even.tilesPerSecond, 20 / 9.6, 1e-9);
  EXPECT_NEAR(even.peakTilesPerSecond, 10 / 5.0, 1e-9);
  EXPECT_EQ(even.quickMoves, 0);
  EXPECT_EQ(even.holds, 0);
  EXPECT_NEAR(even.value, std::round((0.8 * 20 / 9.6 + 0.4 * 2) * 10) / 10, 1e-9);

  // The same tiles in pairs 200 ms apart: as dense, but every other step is a quick move.
  std::vector<DifficultyTile> pairs;
  for (int i = 0; i < 10; ++i) {
    pairs.push_back({i * 1000.0, 100, false});
    pairs.push_back({i * 1000.0 + 200, 100, false});
  }
  const SongDifficulty quick = RateDifficulty(pairs);
  EXPECT_NEAR(quick.quickMoves, 10 / 19.0, 1e-9);
  EXPECT_GT(quick.value, even.value);

  // A hold of 2 s with two taps inside it and one after.
  const std::vector<DifficultyTile> held = {{0, 2000, true}, {500, 100, false}, {1500, 100, false}, {2500, 100, false}};
  const SongDifficulty h = RateDifficulty(held);
  EXPECT_DOUBLE_EQ(h.holds, 0.25);
  EXPECT_DOUBLE_EQ(h.overHolds, 0.5);
}

TEST(SongDifficultyTest, OrderOfTheTilesDoesNotMatterAndTheScaleHasEnds) {
  std::vector<DifficultyTile> tiles = Steady(50, 180, 150);
  const SongDifficulty sorted = RateDifficulty(tiles);
  std::shuffle(tiles.begin(), tiles.end(), std::mt19937(7));
  EXPECT_EQ(RateDifficulty(tiles).value, sorted.value);

  EXPECT_EQ(RateDifficulty({}).value, SongDifficulty::kLowest);
  // Twenty tiles a second for a minute is past the top.
  EXPECT_EQ(RateDifficulty(Steady(1200, 50)).value, SongDifficulty::kHighest);
}

TEST(SongDifficultyTest, ASongFarIntoTimeRatesAsItWouldFromTheStart) {
  // A damaged note file's times can be so large that 5 s less is the same number.
  const std::vector<DifficultyTile> early = {{0, 500, false}, {0, 5, false}, {200, 100, false}};
  std::vector<DifficultyTile> late = early;
  for (DifficultyTile& t : late) t.startMs += 1e20;
  const SongDifficulty a = RateDifficulty(early), b = RateDifficulty(late);
  EXPECT_EQ(b.peakTilesPerSecond, a.peakTilesPerSecond);
  EXPECT_EQ(b.value, a.value);
}

TEST(SongDifficultyTest, ANoteOfOneBeatOrLongerIsAHold) {
  EXPECT_FALSE(TileOfNote(0, 499.9, 120).hold);
  EXPECT_TRUE(TileOfNote(0, 500, 120).hold);
  EXPECT_FALSE(TileOfNote(0, 5000, 0).hold);
}

TEST(SongDifficultyTest, NoteFilesAreReadAndDamagedOnesRefused) {
  const auto file = TilesOfNoteFile(R"({"bpm":60,"duration":4500,"notes":[{"timeMs":0,"durationMs":500},
                                       {"timeMs":500,"durationMs":1000}]})");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->bpm, 60);
  EXPECT_EQ(file->durationMs, 4500);
  ASSERT_EQ(file->tiles.size(), 2u);
  EXPECT_FALSE(file->tiles[0].hold);
  EXPECT_TRUE(file->tiles[1].hold);

  for (const char* bad : {"", "[]", "not json", R"({"notes":[]})", R"({"bpm":0,"notes":[]})",
                          R"({"bpm":"fast","notes":[]})", R"({"bpm":60,"notes":{}})",
                          R"({"bpm":60,"notes":[{"timeMs":"0","durationMs":1}]})", R"({"bpm":60,"notes":[3]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(TilesOfNoteFile(bad));
  }
}

}  // namespace
