/*
 * Checks the records that one song carries: which of a duet's two note lists sounds next, how a
 * song entry turns into JSON and back, and when a result opens its global leaderboard. The tests
 * call the records directly, without an engine. The duet keeps state between calls, so its checks
 * depend on running in rising time order.
 */
#include <gtest/gtest.h>

#include "song/catalog/SongDataModel.h"
#include "song/records/LevelRecords.h"

namespace {

using namespace Vellora::KeyRush;

TEST(PTDuetNote, AlternatesAndStartsAgainAfterAPause) {
  PTDuetNote duet;
  duet.AddNote1(std::make_shared<NoteList>());
  duet.AddNote2(std::make_shared<NoteList>());
  EXPECT_EQ(duet.GetSuiableSoundPlay(10.0), duet.note1);
  EXPECT_EQ(duet.GetSuiableSoundPlay(11.0), duet.note2);
  EXPECT_EQ(duet.GetSuiableSoundPlay(13.9), duet.note1);  // 2.9 s: still alternating
  // By turn this call would give note2, so note1 shows that the pause restarted the cycle.
  EXPECT_EQ(duet.GetSuiableSoundPlay(17.9), duet.note1);  // 4 s later: first set again
  EXPECT_EQ(duet.GetSuiableSoundPlay(18.0), duet.note2);
  EXPECT_EQ(duet.index, 2);
  EXPECT_FLOAT_EQ(duet.lastTimeCheck, 18.0f);
}

TEST(SongDataModel, JsonKeysAreTheFieldNamesAndAbsentKeysKeepDefaults) {
  SongDataModel song;
  song.ID = 3;
  song.name = "Ode";
  song.storeID = "ode";
  song.speedPerStar = std::vector<float>{1.0f, 1.25f};
  song.type = SongItemType::New;
  const nlohmann::json j = song;
  EXPECT_EQ(j.at("storeID"), "ode");
  EXPECT_EQ(j.at("type"), 2);
  EXPECT_EQ(j.at("battleSpeedFactor"), 1.0);
  EXPECT_EQ(j.get<SongDataModel>(), song);

  const auto partial = nlohmann::json::parse(R"({"ID":9,"speedPerStar":[]})").get<SongDataModel>();
  EXPECT_EQ(partial.ID, 9);
  EXPECT_FALSE(partial.speedPerStar);  // an empty array is no list
  EXPECT_EQ(partial.battleSpeedFactor, 1.0f);
}

TEST(SongDataModel, LeaderboardEligibility) {
  using S = SongGlobalLeaderboardStatus;
  // The first pair is what is demanded, the second what the player reached. A star demand decides
  // alone: 3 of 3 stars pass with score 0 of 100. Without one the score decides: 99 of 100 fails,
  // 100 passes.
  struct Case {
    int stars, score, bestStars, bestScore;
    S result;
  } cases[] = {
      {0, 0, 0, 0, S::Eligible},    {3, 100, 2, 1000, S::LackStars}, {3, 100, 3, 0, S::Eligible},
      {0, 100, 3, 99, S::LackScore}, {0, 100, 0, 100, S::Eligible},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SongDataModel::GlobalLeaderboardEligibility(c.stars, c.score, c.bestStars, c.bestScore), c.result);
    EXPECT_EQ(SongDataModel::CanViewGlobalLeaderboard(c.stars, c.score, c.bestStars, c.bestScore), c.result == S::Eligible);
  }
}

}  // namespace
