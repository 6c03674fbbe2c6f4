// The result screen after a run: reward, records, stars, doubling, replay and the ways out.
#include <gtest/gtest.h>

#include <string>

#include "app/audio/AudioBackground.h"
#include "app/audio/AudioEffect.h"
#include "platform/core/Input.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Animation.h"
#include "gameplay/result/RunStats.h"
#include "profile/highscore/LocalTopScores.h"
#include "profile/social/SocialPost.h"
#include "ui/screens/UiKit.h"
#include "profile/songs/SongManager.h"
#include "result_fixture.h"
#include "ui/navigation/MainMenuTypes.h"

namespace result_test {
namespace {

using Vellora::KeyRush::GroupHomeSceneType;
using Vellora::KeyRush::ResultHooks;
using Vellora::KeyRush::ResultReport;
using Vellora::Utils::AudioEffect;
using Vellora::Utils::HighScoreManager;
using Vellora::Utils::ScoreType;

class ResultTest : public ResultFixture {};

// The cases fit six diamonds for each full tenth of the tiles, with nine tenths as the top: 899 of
// 1000 is eight tenths and pays 48, while 95 and 100 of 100 both pay 54. Below one tenth nothing
// is paid.
TEST_F(ResultTest, DiamondsFollowTheShareOfTilesHitOncePerRun) {
  struct Case {
    int tiles, notes, diamonds;
  };
  const Case cases[] = {
      {100, 100, 54}, {95, 100, 54},  {899, 1000, 48}, {70, 100, 42}, {59, 100, 30},
      {10, 100, 6},   {9, 100, 0},    {0, 40, 0},
      {0, 0, 0},  // a song without notes pays nothing rather than dividing by zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tiles) + " of " + std::to_string(c.notes));
    // All cases share one profile, so the balance is read before each run opens and only the
    // difference is compared.
    const int before = Diamonds();
    Result& result = ShowRun(10, 0, c.tiles, c.notes);
    StepSeconds(kResultSettled);
    EXPECT_EQ(Diamonds() - before, c.diamonds);
    EXPECT_EQ(result.numDiamondReward, c.diamonds);
    EXPECT_EQ(result.lbDiamondReward->text(), "+" + std::to_string(c.diamonds));
    // With nothing earned there is nothing to double, so the button stays hidden.
    EXPECT_EQ(result.btnX2Diamond->node().activeSelf(), c.diamonds > 0);
  }
}

TEST_F(ResultTest, StarsShowTheRunsCountAndAnyOtherValueChangesNothing) {
  for (int stars = 0; stars <= 3; ++stars) {
    Result& result = ShowRun(100 * (stars + 1), stars, 10, 30);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(result.listStar[static_cast<size_t>(i)]->activeSelf(), i < stars) << stars;
  }
  // From two stars both wrong values would show: 5 taken as "all" would light the third star, and
  // -1 taken as "none" would put out the second.
  Result& result = ShowRun(100, 2, 20, 30);
  result.showStar(5);
  result.showStar(-1);
  EXPECT_TRUE(result.listStar[1]->activeSelf());
  EXPECT_FALSE(result.listStar[2]->activeSelf());
}

// A song counts as complete only if the run is alive and every note was hit. The last run tests
// the count alone, with 29 of 30 and no failure.
TEST_F(ResultTest, TheTitleSaysWhetherTheSongWasFinished) {
  Uni::OnManager& finished = MakeRun(900, 3, 30, 30);
  EXPECT_EQ(ShowResult(finished).lbTitle->text(), "Song complete");
  Uni::OnManager& died = MakeRun(0, 0, 0, 30);
  Uni::RunStateAccess::Of(died).dead = true;  // declined the continue after a miss
  EXPECT_EQ(ShowResult(died).lbTitle->text(), "Song not finished");
  // Alive at the end, but a tile was never played: three stars perhaps, yet not complete.
  Uni::OnManager& oneUnplayed = MakeRun(900, 3, 29, 30);
  EXPECT_EQ(ShowResult(oneUnplayed).lbTitle->text(), "Song not finished");
}

// Calls the share callback by hand, so no picture is made; only the screen's answer to a path or
// to an empty one is tested.
TEST_F(ResultTest, AShareSaysWhereThePictureWentForAFewSeconds) {
  Result& result = ShowRun(900, 3, 30, 30);
  ASSERT_NE(result.socialPost, nullptr);
  ASSERT_TRUE(result.socialPost->onShared);
  // The note and the top ten are switched through the parents of their labels, so it is the
  // parents' state that tells which one shows.
  const platform::Node& note = *result.lbShareMessage->node().parent();
  const platform::Node& topTen = *result.topRuns.front()->node().parent();
  EXPECT_FALSE(note.activeSelf());
  result.socialPost->onShared("/home/player/.local/share/keyrush/shared");
  // In the top ten's place, which comes back after it.
  EXPECT_TRUE(note.activeSelf());
  EXPECT_FALSE(topTen.activeSelf());
  EXPECT_EQ(result.lbShareMessage->text(), "Picture saved: /home/player/.local/share/keyrush/shared");
  // The extra 0.2 s leaves room for the frame on which the message's time runs out.
  StepSeconds(Result::kShareMessageSeconds + 0.2);
  EXPECT_FALSE(note.activeSelf());
  EXPECT_TRUE(topTen.activeSelf());
  // An empty path stands for a failed save.
  result.socialPost->onShared("");
  EXPECT_EQ(result.lbShareMessage->text(), "The picture could not be saved.");
}

TEST_F(ResultTest, ScoreCountsUpFromZeroAfterAShortPause) {
  Result& result = ShowRun(700, 1, 12, 30);
  EXPECT_EQ(result.lbSongName->text(), "Ode to Joy");
  // The screen took a few frames to open; the count starts 0.2 s after the run arrived.
  StepSeconds(0.4);
  // The label has to hold a plain number while it counts, and it must lie strictly between the
  // ends, so neither a late start nor a jump straight to 700 passes.
  const int midway = std::stoi(result.lbScore->text());
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 700);
  StepSeconds(0.6);
  EXPECT_EQ(result.lbScore->text(), "700");
}

// A score of 0 still creates the song's record, and the report calls it a new best, yet the badge,
// the best score text and the fanfare all stay away. Report().newBest therefore does not tell
// whether the badge shows.
TEST_F(ResultTest, AFirstPlayWithNoScoreMakesTheRecordQuietlyAndWritesNoStars) {
  Result& result = ShowRun(0, 0, 0, 30);
  StepSeconds(kResultSettled);
  ASSERT_TRUE(HighScoreManager::Instance().GetRecords()->count("kr_ode_to_joy"));
  EXPECT_EQ(result.lbHighScore->text(), "");
  EXPECT_FALSE(result.newBest->activeSelf());
  EXPECT_FALSE(output().IsEffectPlaying(AudioEffect::kSecondChannel));
  EXPECT_EQ(HighScoreManager::Instance().GetHighScore("kr_ode_to_joy", ScoreType::Star), 0);
  EXPECT_TRUE(result.Report().newBest);
}

TEST_F(ResultTest, ABetterScoreIsCelebratedAndAWorseOneKeepsTheRecordAndItsStars) {
  Result& first = ShowRun(500, 2, 20, 30);
  EXPECT_EQ(output().EffectClip(AudioEffect::kFirstChannel), Packaged(first.result_BG_Music));
  EXPECT_EQ(output().EffectClip(AudioEffect::kSecondChannel), Packaged(first.crow_Win));
  // The fanfare's clip is set as soon as the screen is open, but the badge comes later, so it is
  // checked before and after the wait.
  EXPECT_FALSE(first.newBest->activeSelf());
  StepSeconds(kResultSettled);
  EXPECT_TRUE(first.newBest->activeSelf());
  EXPECT_EQ(first.lbHighScore->text(), "");
  EXPECT_EQ(HighScoreManager::Instance().GetHighScore("kr_ode_to_joy", ScoreType::Score), 500);
  EXPECT_EQ(HighScoreManager::Instance().GetHighScore("kr_ode_to_joy", ScoreType::Star), 2);

  output().ClearCalls();
  // Fewer points but more stars: 400 with 3 against 500 with 2. The stars belong to the record
  // score, so the 3 must not replace the 2.
  Result& second = ShowRun(400, 3, 30, 30);
  StepSeconds(kResultSettled);
  EXPECT_EQ(second.lbHighScore->text(), "Best score: 500");
  EXPECT_FALSE(second.newBest->activeSelf());
  EXPECT_EQ(HighScoreManager::Instance().GetHighScore("kr_ode_to_joy", ScoreType::Score), 500);
  EXPECT_EQ(HighScoreManager::Instance().GetHighScore("kr_ode_to_joy", ScoreType::Star), 2);
  EXPECT_FALSE(second.Report().newBest);
  EXPECT_EQ(second.Report().bestScore, 500);
  // The profile was written, not only marked.
  EXPECT_FALSE(Vellora::Utils::ProfileHelper::Instance().IsUserDataChanged());
}

TEST_F(ResultTest, TheRunIsRememberedReportedAndTheNextRunStartsFresh) {
  ResultReport reported;
  // Copies the report out, so it can be compared after the hook has returned.
  ResultHooks::Instance().onShown = [&reported](const ResultReport& r) { reported = r; };
  // Both values are set away from their resting state first; otherwise the resets checked below
  // would pass without happening.
  Uni::Static::Instance().countContinuePopup = 2;
  Vellora::Utils::SongManager::Instance().LoadingSong = true;
  ShowRun(880, 3, 29, 30);

  // 7 is the song's ID from SetUp, and -1 would mean that nothing was stored.
  EXPECT_EQ(engine().preferences().GetInt(Result::kLastSongPreference, -1), 7);
  EXPECT_EQ(Uni::Static::Instance().countContinuePopup, 0);
  EXPECT_FALSE(Vellora::Utils::SongManager::Instance().LoadingSong);
  EXPECT_EQ(AnalyticsLines("Song end"),
            std::vector<std::string>{
                R"({"name":"Song end","value":null,"parameters":{"Song_name":"Ode to Joy","result":"3 star","mode":"Normal"}})"});
  EXPECT_EQ(reported.storeID, "kr_ode_to_joy");
  EXPECT_EQ(reported.score, 880);
  EXPECT_EQ(reported.stars, 3);
  EXPECT_EQ(reported.tilesHit, 29);
  EXPECT_EQ(reported.notes, 30);
  // 29 of 30 is just over 96 %, nine full tenths, which pays 54.
  EXPECT_EQ(reported.diamonds, 54);
  EXPECT_EQ(reported.bestScore, 880);
  EXPECT_TRUE(reported.newBest);
}

// The video pays the 30 diamonds of the run once more, for 60 in all. The reward counter moves to
// 60 as well, and its label then shows the total without the plus sign. A second video, asked for
// past the hidden button, must leave both the balance and the counter alone.
TEST_F(ResultTest, DoublingByVideoPaysTheSameAmountAgainOnce) {
  WatchVideos();
  WaitForAdsLoaded();
  const int start = Diamonds();
  Result& result = ShowRun(300, 1, 50, 100);  // 50 %: 30 diamonds
  StepSeconds(kResultSettled);
  ASSERT_EQ(Diamonds() - start, 30);

  Tap(result.btnX2Diamond);
  WatchToTheEnd();
  EXPECT_EQ(Diamonds() - start, 60);
  EXPECT_EQ(result.numDiamondReward, 60);
  EXPECT_EQ(result.lbDiamondReward->text(), "60");
  EXPECT_FALSE(result.btnX2Diamond->node().activeSelf());
  EXPECT_EQ(output().EffectClip(AudioEffect::kFirstChannel), Packaged(result.clip_Money));

  // Another video watched for this run, however it was asked for, pays nothing more.
  result.DoubleDiamondReward();
  WatchToTheEnd();
  EXPECT_EQ(Diamonds() - start, 60);
  EXPECT_EQ(result.numDiamondReward, 60);
}

TEST_F(ResultTest, AVideoThatDoesNotComeLeavesTheRewardAsItWas) {
  // Set before the wait for loading, so that no ad is ready when the button is tapped.
  platform::LocalAdNetwork::Current()->SetFill(platform::AdFill::Never);
  WaitForAdsLoaded();
  const int start = Diamonds();
  Result& result = ShowRun(300, 1, 50, 100);
  StepSeconds(kResultSettled);
  Tap(result.btnX2Diamond);
  StepSeconds(3);
  EXPECT_EQ(Diamonds() - start, 30);
  // The button stays, so the player can ask again; the only answer is the single notice.
  EXPECT_TRUE(result.btnX2Diamond->node().activeSelf());
  EXPECT_EQ(popups, std::vector<std::string>{"Notice"});
}

TEST_F(ResultTest, ReplayOpensTheGameplayScreenWithTheSameSongWithoutAnyCheck) {
  // No lives are left, so a check of lives on the way to the replay would keep the gameplay screen
  // from opening.
  Vellora::Utils::ProfileHelper::Instance().SetCurrentLife(0);
  // Menu music has to be running for its fade at the end of the test to mean anything.
  Vellora::Utils::AudioBackground::Instance().PlaySoundBackground(0);
  Result& result = ShowRun(300, 1, 12, 30);
  StepSeconds(kResultSettled);
  ASSERT_TRUE(output().IsEffectPlaying(AudioEffect::kSecondChannel));  // the best-score fanfare

  Tap(result.btnPlay->GetComponent<platform::Button>());
  // Checked before another frame is stepped: the tap itself stops the fanfare, not the change of
  // screen.
  EXPECT_FALSE(output().IsEffectPlaying(AudioEffect::kSecondChannel));
  Settle();
  ASSERT_EQ(gameplayOpens.size(), 1u);
  // The pointer form of any_cast gives null for another type, so wrong data fails the assertion
  // instead of throwing. The comparison after it is between shared pointers and asks for the very
  // same song object.
  const SongPtr* replayed = std::any_cast<SongPtr>(&gameplayOpens[0]);
  ASSERT_NE(replayed, nullptr);
  EXPECT_EQ(*replayed, song);
  StepSeconds(1);
  EXPECT_FALSE(output().IsMusicPlaying());  // the menu music faded out
  EXPECT_EQ(stack().CurrentScreen(), "OnManager");
}

TEST_F(ResultTest, ReplayForAVideoWaitsUntilTheVideoIsWatched) {
  WatchVideos();
  WaitForAdsLoaded();
  Result& result = ShowRun(300, 1, 12, 30);
  StepSeconds(kResultSettled);
  Tap(result.btnPlayAds->GetComponent<platform::Button>());
  StepSeconds(1);
  // One second in, the video is still running, so an early opening of the gameplay screen would
  // show here.
  EXPECT_TRUE(gameplayOpens.empty());
  WatchToTheEnd();
  Settle();
  ASSERT_EQ(gameplayOpens.size(), 1u);
  EXPECT_EQ(std::any_cast<SongPtr>(gameplayOpens[0]), song);
}

TEST_F(ResultTest, MenuButtonAndBackKeyReturnToTheSongList) {
  Result& result = ShowRun(300, 1, 12, 30);
  // The click is invoked directly, so it works although the buttons have not slid in yet.
  Tap(ButtonNamed(result, "btnMenu"));
  Settle();
  ASSERT_EQ(homeOpens.size(), 1u);
  EXPECT_EQ(std::any_cast<GroupHomeSceneType>(homeOpens[0]), GroupHomeSceneType::SongList);

  ShowRun(300, 1, 12, 30);
  // The key stays down for one stepped frame, so that the screen sees the press before the
  // release.
  engine().input().PushKey(platform::Key::Escape, true);
  StepFrames(1);
  engine().input().PushKey(platform::Key::Escape, false);
  Settle();
  // The list grows over both ways out, so the back key's opening is the second entry.
  ASSERT_EQ(homeOpens.size(), 2u);
  EXPECT_EQ(std::any_cast<GroupHomeSceneType>(homeOpens[1]), GroupHomeSceneType::SongList);
  EXPECT_EQ(stack().CurrentScreen(), "Music_");
}

TEST_F(ResultTest, FavouriteSwitchFollowsTheChosenSong) {
  // Marked before the screen opens, so the heart has to start lit. The two taps then check that
  // the icon and the song manager change together, off and on again.
  Vellora::Utils::SongManager::Instance().SetFavorite(song, true);
  Result& result = ShowRun(300, 1, 12, 30);
  EXPECT_TRUE(result.favoriteActive->activeSelf());
  platform::Button* heart = ButtonNamed(result, "btnFavorite");
  Tap(heart);
  EXPECT_FALSE(result.favoriteActive->activeSelf());
  EXPECT_FALSE(Vellora::Utils::SongManager::Instance().IsFavorite(song));
  Tap(heart);
  EXPECT_TRUE(result.favoriteActive->activeSelf());
  EXPECT_TRUE(Vellora::Utils::SongManager::Instance().IsFavorite(song));
}

TEST_F(ResultTest, FreeDiamondsVideoIsLoggedAndPaidByTheAdFront) {
  WatchVideos();
  WaitForAdsLoaded();
  // A run without tiles pays nothing, so the 50 diamonds counted from here can only come from the
  // video.
  Result& result = ShowRun(0, 0, 0, 30);
  const int start = Diamonds();
  Tap(ButtonNamed(result, "btnFreeDiamonds"));
  WatchToTheEnd();
  EXPECT_EQ(AnalyticsLines("Reward Video Button Clicked"),
            std::vector<std::string>{
                R"({"name":"Reward Video Button Clicked","value":null,"parameters":{"place":"Shop","text":""}})"});
  EXPECT_EQ(Diamonds() - start, 50);
}

TEST_F(ResultTest, ButtonsSlideInAfterASecond) {
  Result& result = ShowRun(300, 1, 12, 30);
  platform::Node* buttons = result.node().Find("Buttons");
  ASSERT_NE(buttons, nullptr);
  // ShowRun returns once the stack is idle, which is before the buttons come in; they must still
  // be invisible then.
  EXPECT_EQ(buttons->alpha(), 0.f);
  StepSeconds(kResultSettled);
  EXPECT_EQ(buttons->alpha(), 1.f);
  EXPECT_EQ(result.anmEffectMoveButton->currentClip(), Result::kButtonsAnimation);
}

}  // namespace
}  // namespace result_test

namespace result_test {
namespace {

using Vellora::Utils::LocalTopScores;

TEST_F(ResultTest, TimingShowsAsAHistogramFromEarlyToLateBesideComboAndAccuracy) {
  // The hits are written before ShowResult, as the screen is built from the state it finds. By
  // tens from bin 10, the offsets put two in bin 7, four in bin 10 and one each in 11, 14, 16 and
  // 20.
  Uni::OnManager& run = MakeRun(500, 2, 10, 10);
  Uni::RunStateAccess::Of(run).hits.perfect = 8;
  Uni::RunStateAccess::Of(run).hits.great = 2;
  // Four on the beat, two 30 ms early, single ones later; one far out lands in the last bin.
  Uni::RunStateAccess::Of(run).hits.offsetsMs = {-30, -31, 0, 1, 2, 3, 12, 40, 60, 200};
  Uni::RunStateAccess::Of(run).hits.maxCombo = 7;
  Result& result = ShowResult(run);
  StepSeconds(kResultSettled);
  EXPECT_EQ(result.lbCombo->text(), "Max combo 7");
  EXPECT_EQ(result.lbAccuracy->text(), "Accuracy 94.0 %");  // (8 + 0.7 x 2) of 10
  ASSERT_EQ(result.histogramBars.size(), static_cast<size_t>(Vellora::KeyRush::OffsetHistogram::kBins));
  auto height = [&](int bin) { return result.histogramBars[static_cast<size_t>(bin)]->localScale().y; };
  // Bars are scaled to the fullest bin, here four hits: two hits give half the height and one
  // gives a quarter.
  EXPECT_FLOAT_EQ(height(10), Result::kHistogramHeight);
  EXPECT_FLOAT_EQ(height(7), Result::kHistogramHeight / 2);
  EXPECT_FLOAT_EQ(height(20), Result::kHistogramHeight / 4);
  EXPECT_FLOAT_EQ(height(0), 4);  // an empty bin keeps a sliver on the axis
  // Early hits stand to the left of those on the beat.
  EXPECT_LT(result.histogramBars[7]->localPosition().x, result.histogramBars[10]->localPosition().x);
  EXPECT_EQ(result.Report().maxCombo, 7);
  EXPECT_DOUBLE_EQ(result.Report().accuracy, 94);
}

TEST_F(ResultTest, TheSongsTopTenListsScoreDateAndSpeedWithThisRunMarked) {
  // 2027-01-02 12:00 UTC: that date in every time zone within 11 hours of it.
  constexpr int64_t kDay = 1798891200;
  for (int score : {900, 700, 300}) LocalTopScores::Instance().Record(song->storeID, {score, 3, kDay, 1.0});
  LocalTopScores::Instance().Record(song->storeID, {100, 1, kDay, 0.75});
  // 500 falls between 700 and 300, so this run takes place 3 and the 100 moves down to place 5.
  Result& result = ShowRun(500, 2, 10, 10);
  StepSeconds(kResultSettled);
  ASSERT_EQ(result.topRuns.size(), 10u);
  EXPECT_EQ(result.Report().topPlace, 3);
  EXPECT_EQ(result.topRuns[0]->text(), "1.  900  2027-01-02  1.0\u00d7");
  EXPECT_EQ(result.topRuns[1]->text(), "2.  700  2027-01-02  1.0\u00d7");
  // This run carries the date of the day the test is run, so only the start of its line can be
  // compared.
  EXPECT_EQ(result.topRuns[2]->text().rfind("3.  500  ", 0), 0u) << result.topRuns[2]->text();
  EXPECT_EQ(result.topRuns[4]->text(), "5.  100  2027-01-02  0.75\u00d7");
  // Five runs are known, so the places from the sixth on show a dash.
  EXPECT_EQ(result.topRuns[5]->text(), "6.  -");
  // Only this run's line takes the accent colour; the others keep the text colour.
  EXPECT_EQ(result.topRuns[2]->color(), Vellora::KeyRush::UiPalette::kAccent);
  EXPECT_EQ(result.topRuns[1]->color(), Vellora::KeyRush::UiPalette::kText);
  // The list is the device's own: it outlives the screen.
  EXPECT_EQ(LocalTopScores::Instance().Top(song->storeID).size(), 5u);
}

// The practice run's 950 beats the 900 and leads the list, but it is not reported as a new best:
// the top ten takes practice runs, the high score does not.
TEST_F(ResultTest, APracticeOfTheWholeSongTakesItsPlaceInTheTopTenMarkedAsPractice) {
  constexpr int64_t kDay = 1798891200;
  LocalTopScores::Instance().Record(song->storeID, {900, 3, kDay, 1.0});
  Uni::OnManager& run = MakeRun(950, 3, 10, 10);
  Uni::RunStateAccess::Of(run).practice = true;
  Result& result = ShowResult(run);
  StepSeconds(kResultSettled);
  EXPECT_EQ(result.Report().topPlace, 1);
  EXPECT_FALSE(result.Report().newBest);
  ASSERT_EQ(LocalTopScores::Instance().Top(song->storeID).size(), 2u);
  // The mark is stored with the entry, and the line then ends in the practice speed in per cent.
  EXPECT_TRUE(LocalTopScores::Instance().Top(song->storeID)[0].practice);
  EXPECT_EQ(result.topRuns[0]->text().rfind("1.  950  ", 0), 0u) << result.topRuns[0]->text();
  EXPECT_TRUE(result.topRuns[0]->text().ends_with("Practice 100%")) << result.topRuns[0]->text();
  EXPECT_EQ(result.topRuns[1]->text(), "2.  900  2027-01-02  1.0\u00d7");
  EXPECT_EQ(result.topRuns[1]->color(), Vellora::KeyRush::UiPalette::kText);
}

// The key takes the same way as the replay button: one opening of the gameplay screen that carries
// data.
TEST_F(ResultTest, RPlaysTheSongAgainFromTheResultScreen) {
  ShowRun(300, 1, 12, 30);
  StepSeconds(kResultSettled);
  engine().input().PushKey(platform::Key::R, true);
  StepFrames(1);
  engine().input().PushKey(platform::Key::R, false);
  Settle();
  ASSERT_EQ(gameplayOpens.size(), 1u);
  EXPECT_EQ(stack().CurrentScreen(), "OnManager");
}

}  // namespace
}  // namespace result_test
