/*
 * Plays runs into the per-song score list and checks what comes back from memory, after an engine
 * restart and from hand-written file text. Record adds a run and answers its place, Top lists a
 * song's runs best first, and LastPlayed gives a date. Restarting between a write and a read makes
 * the data pass through the file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/storage/Storage.h"
#include "profile/highscore/LocalTopScores.h"
#include "support/EngineFixture.h"

namespace {

using Vellora::Utils::LocalTopScores;
using Vellora::Utils::TopRun;

class LocalTopScoresTest : public testing_support::EngineFixture {
 protected:
  // Reduces the list to its scores, in the order Top gives, so a whole ranking compares in one
  // line.
  std::vector<int> Scores(const std::string& id) {
    std::vector<int> out;
    for (const TopRun& r : LocalTopScores::Instance().Top(id)) out.push_back(r.score);
    return out;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // restart that reads it.
  void WriteFile(const std::string& text) {
    std::ofstream(dataDir() / LocalTopScores::kFileName, std::ios::binary) << text;
  }
};

TEST_F(LocalTopScoresTest, KeepsTheTenBestRunsBestFirstAndEarlierAheadOnATie) {
  LocalTopScores& scores = LocalTopScores::Instance();
  EXPECT_TRUE(scores.Top("kr_song").empty());
  EXPECT_EQ(scores.LastPlayed("kr_song"), 0);

  const int runs[] = {500, 700, 100, 700, 300, 900, 200, 600, 400, 800};
  int64_t date = 1000;
  // Record answers a place counted from 1; with fewer than ten runs stored, each of these finds
  // one.
  for (int score : runs) EXPECT_GT(scores.Record("kr_song", {score, 1, date++, 1.0}), 0);
  EXPECT_EQ(Scores("kr_song"), (std::vector<int>{900, 800, 700, 700, 600, 500, 400, 300, 200, 100}));
  // The two 700s keep their order: the earlier run (date 1001) stays ahead.
  EXPECT_EQ(scores.Top("kr_song")[2].date, 1001);

  // An eleventh run: one that ties the lowest does not make it, a better one pushes it out.
  EXPECT_EQ(scores.Record("kr_song", {100, 0, 2000, 1.0}), 0);
  // 750 lands behind 900 and 800, hence place 3, and the 100 drops off the end.
  EXPECT_EQ(scores.Record("kr_song", {750, 2, 2001, 0.75}), 3);
  EXPECT_EQ(Scores("kr_song"), (std::vector<int>{900, 800, 750, 700, 700, 600, 500, 400, 300, 200}));
  EXPECT_EQ(scores.Top("kr_song")[2].speed, 0.75);
  // Every finished run is a play, whether or not it made the list.
  EXPECT_EQ(scores.LastPlayed("kr_song"), 2001);
  EXPECT_TRUE(scores.Top("other").empty());
}

TEST_F(LocalTopScoresTest, RunsOutliveTheEngine) {
  LocalTopScores::Instance().Record("kr_a", {1234, 3, 1767312000, 1.0});
  LocalTopScores::Instance().Record("kr_b", {10, 0, 1767312100, 1.0});
  // The fifth value is the practice flag; the first run leaves it out and reads back as false.
  LocalTopScores::Instance().Record("kr_a", {900, 2, 1767312200, 0.75, true});
  RestartEngine();
  const LocalTopScores& scores = LocalTopScores::Instance();
  EXPECT_EQ(scores.Top("kr_a")[0].score, 1234);
  EXPECT_EQ(scores.Top("kr_a")[0].stars, 3);
  EXPECT_EQ(scores.Top("kr_a")[0].date, 1767312000);
  EXPECT_FALSE(scores.Top("kr_a")[0].practice);
  ASSERT_EQ(scores.Top("kr_a").size(), 2u);
  EXPECT_TRUE(scores.Top("kr_a")[1].practice);
  EXPECT_DOUBLE_EQ(scores.Top("kr_a")[1].speed, 0.75);
  EXPECT_EQ(scores.LastPlayed("kr_b"), 1767312100);
}

TEST_F(LocalTopScoresTest, DamagedFilesReadAsNoRunsAndHandEditedOnesAreTidied) {
  for (const char* bad : {"", "{", "[1,2]", R"({"songs":[]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(LocalTopScores::Parse(bad).empty());
  }
  // Out of order, too many, wrong kinds of value and numbers out of range.
  std::string top;
  for (int i = 0; i < 12; ++i) top += (i ? "," : "") + std::string(R"({"score":)") + std::to_string(i * 10) + "}";
  WriteFile(R"({"songs":{"kr_a":{"lastPlayed":"x","top":[)" + top +
            R"(,{"score":1e20},"junk"]},"kr_b":3,"kr_c":{"top":[{"score":5,"speed":0.5,"date":77}]}}})");
  RestartEngine();
  // The twelve good entries run from 0 to 110 in rising order; sorting and cutting to ten drops 0
  // and 10. Neither 1e20, too large for an int, nor the string shows up.
  EXPECT_EQ(Scores("kr_a"), (std::vector<int>{110, 100, 90, 80, 70, 60, 50, 40, 30, 20}));
  EXPECT_EQ(LocalTopScores::Instance().LastPlayed("kr_a"), 0);
  EXPECT_TRUE(LocalTopScores::Instance().Top("kr_b").empty());
  ASSERT_EQ(Scores("kr_c"), (std::vector<int>{5}));
  EXPECT_EQ(LocalTopScores::Instance().Top("kr_c")[0].speed, 0.5);
  EXPECT_EQ(LocalTopScores::Instance().Top("kr_c")[0].date, 77);
  // A new run is saved over the damaged file.
  LocalTopScores::Instance().Record("kr_b", {1, 0, 5, 1.0});
  // Reading after another restart shows that the run reached the file.
  RestartEngine();
  EXPECT_EQ(Scores("kr_b"), (std::vector<int>{1}));
}

}  // namespace
