/*
 * Checks that high scores kept in the profile are raised only by better values, and that the star
 * and crown totals follow them. The manager works on the profile's own record list, so the profile
 * must be booted before it is initialized. Updates change the totals at once, while the
 * SongRecordChanged message reaches its subscribers only when frames are stepped. Tests therefore
 * step a few frames before they count messages.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProfileFixture.h"
#include "app/bus/MessageBus.h"
#include "platform/core/Log.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/profile/ProfileHelper.h"

using namespace Vellora::Utils;
using platform::LogLevel;

namespace {

class HighScoreManagerTest : public profile_testing::ProfileFixture {
 protected:
  // Start-up order: profile, then high scores; then the frames that deliver the first announcement.
  void Boot(const char* fixture = nullptr) {
    // The file has to be in place before BootProfile, which loads it.
    if (fixture) WriteUserData(FixtureText(fixture));
    BootProfile();
    CountMessages({MessageBusType::SongRecordChanged});
    scores().Initialize();
    StepFrames(3);
    // Drops the announcement made while loading, so tests count only their own changes from zero.
    deliveries.clear();
  }
  HighScoreManager& scores() { return HighScoreManager::Instance(); }
  int SongRecordMessages() const { return Delivered(MessageBusType::SongRecordChanged); }
};

TEST_F(HighScoreManagerTest, ASongNeverPlayedAnswersZero) {
  Boot("profile_records.json");
  for (ScoreType type : {ScoreType::Score, ScoreType::Star, ScoreType::Crown})
    EXPECT_EQ(scores().GetHighScore("unplayed", type), 0);
  EXPECT_EQ(scores().GetHighScore("moonlight", ScoreType::Score), 900);
  EXPECT_EQ(scores().GetHighScore("moonlight", ScoreType::Crown), 2);
}

TEST_F(HighScoreManagerTest, TotalsLimitStarsPerSongButNotCrowns) {
  Boot("profile_records.json");
  // moonlight 5 stars counts 3, ode 1, greensleeves -1 counts 0; crowns 2 + 0 + 4.
  EXPECT_EQ(scores().TotalStars(), 4);
  EXPECT_EQ(scores().TotalCrowns(), 6);
  // The profile must report the same totals as the manager, limit on stars included.
  EXPECT_EQ(ProfileHelper::Instance().TotalStars(), 4);
  EXPECT_EQ(ProfileHelper::Instance().TotalCrowns(), 6);
}

TEST_F(HighScoreManagerTest, LoadingAProfileWithStarsAnnouncesOnceAndTheEchoChangesNothing) {
  // Goes through the start-up steps by hand, because Boot would clear the very announcement
  // counted here.
  WriteUserData(FixtureText("profile_records.json"));
  BootProfile();
  CountMessages({MessageBusType::SongRecordChanged});
  scores().Initialize();
  StepFrames(5);
  // The delivery triggers one more refresh, which finds the totals unchanged.
  EXPECT_EQ(SongRecordMessages(), 1);
}

TEST_F(HighScoreManagerTest, AFirstFinishCreatesTheRecordAndRaisesTheStars) {
  Boot();
  EXPECT_TRUE(scores().UpdateHighScore("canon", 500, ScoreType::Score));
  StepFrames(2);
  EXPECT_EQ(SongRecordMessages(), 0);  // a score alone does not touch the totals
  EXPECT_TRUE(scores().UpdateHighScore("canon", 2, ScoreType::Star));
  EXPECT_EQ(scores().TotalStars(), 2);
  // The total is already 2, but the message still waits for the bus to run in a later frame.
  EXPECT_EQ(SongRecordMessages(), 0);
  StepFrames(3);
  EXPECT_EQ(SongRecordMessages(), 1);

  // The record is the profile's own: it is saved with the profile.
  ASSERT_EQ(ProfileHelper::Instance().ListHighScore()->size(), 1u);
  // Writes the profile out, as StoredUserData reads the file and not the profile in memory.
  ProfileHelper::Instance().PushUserData();
  EXPECT_EQ(StoredUserData()["listHighscore"],
            nlohmann::json::parse(R"([{"highestScore":500,"highestStar":2,"highestCrown":0,"itemName":"canon"}])"));
}

TEST_F(HighScoreManagerTest, OnlyABetterValueIsWritten) {
  Boot();
  ASSERT_TRUE(scores().UpdateHighScore("canon", 500, ScoreType::Score));
  ASSERT_TRUE(scores().UpdateHighScore("canon", 2, ScoreType::Star));
  StepFrames(3);
  deliveries.clear();

  struct Case {
    int value;
    ScoreType type;
    bool written;
    int score, stars;
  };
  // The cases run in order on one record and build on each other; score and stars are what the
  // record holds after the step.
  const Case cases[] = {
      {400, ScoreType::Score, false, 500, 2},  // worse
      {500, ScoreType::Score, false, 500, 2},  // equal is not written
      {2, ScoreType::Star, false, 500, 2},
      {650, ScoreType::Score, true, 650, 2},
      {3, ScoreType::Star, true, 650, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scores().UpdateHighScore("canon", c.value, c.type), c.written) << c.value;
    EXPECT_EQ(scores().GetHighScore("canon", ScoreType::Score), c.score);
    EXPECT_EQ(scores().GetHighScore("canon", ScoreType::Star), c.stars);
  }
  EXPECT_EQ(ProfileHelper::Instance().ListHighScore()->size(), 1u);
  StepFrames(3);
  EXPECT_EQ(SongRecordMessages(), 1);  // only the star rise changed a total
  EXPECT_EQ(scores().TotalStars(), 3);
}

TEST_F(HighScoreManagerTest, StarsBeyondThreeDoNotChangeTheTotalOrAnnounce) {
  Boot("profile_records.json");
  // The record itself rises from 5 to 6, so the update reports true, but the song counts 3 stars
  // in the total before and after.
  EXPECT_TRUE(scores().UpdateHighScore("moonlight", 6, ScoreType::Star));
  EXPECT_EQ(scores().TotalStars(), 4);
  scores().RefreshMetric();
  StepFrames(3);
  EXPECT_EQ(SongRecordMessages(), 0);

  EXPECT_TRUE(scores().UpdateHighScore("greensleeves", 5, ScoreType::Crown));
  // Crowns have no limit per song: greensleeves goes from 4 to 5, which takes the total from 6 to
  // 7 and is announced.
  EXPECT_EQ(scores().TotalCrowns(), 7);
  StepFrames(3);
  EXPECT_EQ(SongRecordMessages(), 1);
}

TEST_F(HighScoreManagerTest, ARecordReplacedByLoadingIsPickedUpByTheAnnouncement) {
  Boot("profile_records.json");
  // Loading replaces the whole list, so the manager must not go on answering from the earlier
  // records.
  ASSERT_TRUE(ProfileHelper::Instance().UpdateUserDataFromString(
      R"({"listHighscore":[{"highestScore":10,"highestStar":3,"highestCrown":0,"itemName":"ode"}]})"));
  // The totals are checked only after these frames, since the manager picks up the new list when
  // the announcement is delivered.
  StepFrames(3);
  EXPECT_EQ(scores().TotalStars(), 3);
  EXPECT_EQ(scores().TotalCrowns(), 0);
  EXPECT_EQ(scores().GetHighScore("moonlight", ScoreType::Score), 0);
  EXPECT_EQ(scores().GetHighScore("ode", ScoreType::Score), 10);
}

TEST_F(HighScoreManagerTest, BeforeTheProfileIsReadyQueriesAnswerZeroAndUpdatesFail) {
  // Only the first half of the boot: the user data is not initialized yet.
  ProfileHelper::Instance().Initialize();
  // Clears earlier lines, so the warning found below must come from the manager's Initialize.
  log().Clear();
  scores().Initialize();
  EXPECT_TRUE(log().Contains(LogLevel::Warning,
                             "Could not initialize high-score manager if player profile has not been initialized first"));
  // No records yet is an empty optional, which differs from a profile with an empty list.
  EXPECT_FALSE(scores().GetRecords().has_value());
  EXPECT_FALSE(scores().UpdateHighScore("canon", 100, ScoreType::Score));
  EXPECT_EQ(scores().GetHighScore("canon", ScoreType::Score), 0);

  ProfileHelper::Instance().InitializeUserData();
  // A refresh is enough to attach the manager once the profile is ready; Initialize is not called
  // a second time.
  scores().RefreshMetric();
  EXPECT_TRUE(scores().UpdateHighScore("canon", 100, ScoreType::Score));
}

TEST_F(HighScoreManagerTest, DuplicateRecordsOfASongAreMergedIntoOne) {
  Boot("profile_duplicate_records.json");
  auto* list = ProfileHelper::Instance().ListHighScore();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]->itemName, "ode");
  EXPECT_EQ((*list)[0]->highestScore, 650);
  EXPECT_EQ((*list)[0]->highestStar, 2);
  // ode gives 2, so the other remaining song gives 3.
  EXPECT_EQ(scores().TotalStars(), 5);
  // Merging marks the user data as changed, so the shortened list counts as something to save.
  EXPECT_TRUE(ProfileHelper::Instance().IsUserDataChanged());
  EXPECT_TRUE(log().Contains(LogLevel::Warning, "Merged duplicate high-score records"));
}

}  // namespace
