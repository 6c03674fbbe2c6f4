/*
 * Plays rewarded videos through the ad helper and the simulated ad network, and checks what the
 * player is paid, which callback runs and what is put on screen. A request made with Ask ends in
 * one of three ways: the video is watched to the end, no video can be opened, or the time-out
 * watcher gives up. The fixture records popups, veil calls, diamonds and analytics, and the tests
 * compare those records. Loading takes simulated time, so a fill script must be set before
 * WaitForAdsLoaded, and time must be stepped before a second video can play.
 */
#include <gtest/gtest.h>

#include <string>

#include "ads_fixture.h"

using platform::AdFill;
using platform::AdOutcome;
using Vellora::Utils::AdHelper;
using Vellora::Utils::AnalyticsEventRecord;
using Vellora::Utils::AnalyticsParameters;
using Vellora::Utils::MessageBoxModel;
using Vellora::Utils::RewardType;

namespace {

class RewardVideoTest : public AdsFixture {
 protected:
  // The callbacks only count, so a test can tell a reward that was paid twice from one that was
  // paid once.
  void Ask(RewardType type) {
    helper->ShowRewardVideo(type, [this] { ++watched; }, [this] { ++failed; });
  }
  // The notice popups opened so far, with their records.
  std::vector<MessageBoxModel> Notices() {
    std::vector<MessageBoxModel> out;
    for (const Popup& p : popups) {
      EXPECT_EQ(p.name, "Notice");
      // Given a pointer, any_cast returns null when the stored type differs instead of throwing,
      // so a wrong record shows up as a failed expectation and the loop goes on.
      const auto* record = std::any_cast<MessageBoxModel>(&p.data);
      EXPECT_NE(record, nullptr) << "the notice carries its record";
      if (record) out.push_back(*record);
    }
    return out;
  }
  static AnalyticsParameters Params(const std::string& key, const std::string& value) {
    AnalyticsParameters p;
    p.Add(key, value);
    return p;
  }
  // An event logged without parameters still adds an empty set, so the size of the result is the
  // number of events with that name.
  std::vector<AnalyticsParameters> ParamsOf(const std::string& name) {
    std::vector<AnalyticsParameters> out;
    for (const AnalyticsEventRecord& e : Analytics())
      if (e.name == name) out.push_back(e.parameters.value_or(AnalyticsParameters{}));
    return out;
  }

  int watched = 0;
  int failed = 0;
};

TEST_F(RewardVideoTest, RubyVideoWatchedToTheEndPaysOnceAndSkipsTheNextInterstitial) {
  WaitForAdsLoaded();
  Ask(RewardType::Ruby);
  EXPECT_EQ(LogCount("Ads - Trigger rewarded video for: Ruby"), 1);
  ASSERT_TRUE(network().IsShowingAd());
  EXPECT_TRUE(helper->LoadingRewardVideo());
  EXPECT_EQ(veilCount, 1) << "the veil stands while the video is open";

  // A second request while the first is open is ignored, callbacks and all.
  helper->ShowRewardVideo(RewardType::Continue, [this] { watched += 100; }, [this] { failed += 100; });
  EXPECT_EQ(LogCount("Ads - Trigger rewarded video for: Continue"), 0);

  WatchToTheEnd();
  // The balance starts at 100 and the default reward is 50.
  EXPECT_EQ(diamonds, 150);
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(helper->LoadingRewardVideo());
  EXPECT_EQ(ParamsOf("Reward Video Watched"),
            std::vector<AnalyticsParameters>{Params("provider", platform::LocalAdNetwork::kProviderLabel)});
  EXPECT_TRUE(popups.empty());
  EXPECT_EQ(veilCount, 0);
  // Comparing shows with hides catches a surplus hide, which a final count of zero might not
  // reveal.
  EXPECT_EQ(VeilShows(), VeilHides());

  // A late second report of the reward pays nothing more.
  helper->OnRewardVideoWatched();
  EXPECT_EQ(diamonds, 150);
  EXPECT_EQ(watched, 1);

  // A full minute goes by and the request is still dropped: the watched video costs the player one
  // interstitial less, and the log line is the trace it leaves.
  StepSeconds(60);
  helper->ShowInterstitial();
  EXPECT_EQ(LogCount("Ads - Skip interstitial"), 1);
  EXPECT_FALSE(network().IsShowingAd());
}

TEST_F(RewardVideoTest, OnlyRubyPaysDiamondsAndTheAmountIsTheConfiguredOne) {
  // Differs from the default of 50, so a fixed amount in the payment code would be noticed.
  Vellora::KeyRush::GameManager::Instance().GameConfigs().videoAdsReward = 70;
  struct Case {
    RewardType type;
    int diamonds;
  };
  WaitForAdsLoaded();
  // Ruby is not the last case: MultiplyRewards follows it, which shows that the diamond payment
  // does not carry over into the next request.
  for (const Case& c : {Case{RewardType::Continue, 0}, Case{RewardType::Custom, 0}, Case{RewardType::Ruby, 70},
                        Case{RewardType::MultiplyRewards, 0}}) {
    // Diamonds and the watched count run on through the loop, so each case is judged by its
    // difference: Ruby takes the balance from 100 to 170 and the others leave it alone.
    const int before = diamonds, watchedBefore = watched;
    Ask(c.type);
    ASSERT_TRUE(network().IsShowingAd()) << static_cast<int>(c.type);
    WatchToTheEnd();
    EXPECT_EQ(diamonds - before, c.diamonds) << static_cast<int>(c.type);
    EXPECT_EQ(watched - watchedBefore, 1) << "the caller grants the rest";
    StepSeconds(3);  // the next video loads
  }
  EXPECT_EQ(failed, 0);
}

TEST_F(RewardVideoTest, NoVideoShowsTheNoticeAndTheFailureRunsWhenThePlayerConfirms) {
  // Must come before the wait, since the videos are requested while it runs.
  network().SetFill(AdFill::Never);
  WaitForAdsLoaded();
  // Somebody else's veil is up meanwhile (a screen loading): the ad flow must leave it standing.
  veilCount = 1;
  Ask(RewardType::Custom);
  EXPECT_FALSE(network().IsShowingAd());
  EXPECT_EQ(LogCount("Ads - Cannot open rewarded video"), 1);
  EXPECT_EQ(LogCount("Ads - Opening rewarded video completely failed "), 1);
  std::vector<MessageBoxModel> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].message, "No video is available right now. Please try again later.");
  EXPECT_EQ(notices[0].confirmButton, "OK");
  EXPECT_EQ(failed, 0) << "nothing happens until the player confirms";

  // A new request before the confirm does not steal the first one's failure.
  int otherFailed = 0;
  // The first request ended when no video opened, so this one is not ignored as a request during
  // an open video would be. It fails as well and opens a second notice with its own confirm
  // action.
  helper->ShowRewardVideo(RewardType::Ruby, {}, [&] { ++otherFailed; });
  notices = Notices();
  ASSERT_EQ(notices.size(), 2u);
  ASSERT_TRUE(notices[0].confirmAction);
  // Confirming the first notice runs the first request's failure alone, although a newer request
  // has been made since. Each popup therefore has to carry its own callback.
  notices[0].confirmAction();
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(otherFailed, 0);
  notices[1].confirmAction();
  EXPECT_EQ(otherFailed, 1);
  EXPECT_EQ(watched, 0);
  EXPECT_EQ(diamonds, 100);

  // One event for each of the two failed requests, logged at the failure and not at the confirm.
  EXPECT_EQ(ParamsOf("Reward Video Failed"),
            (std::vector<AnalyticsParameters>{Params("reason", "Cannot load"), Params("reason", "Cannot load")}));
  // A request that never opens a video neither raises nor lowers the veil, so the count stays at
  // the one set by hand above.
  EXPECT_EQ(veilCount, 1);
  EXPECT_TRUE(veilCalls.empty());
}

TEST_F(RewardVideoTest, AMissedVideoIsAskedForAgainAndTheNextRequestPlays) {
  // Interstitial filled, first video not, the retry filled.
  network().ScriptOutcomes({AdOutcome::Fill, AdOutcome::NoFill, AdOutcome::Fill});
  WaitForAdsLoaded();
  Ask(RewardType::Continue);
  ASSERT_EQ(popups.size(), 1u);
  // Gives the retry time to be sent and to take the third scripted outcome.
  StepSeconds(2);
  Ask(RewardType::Continue);
  ASSERT_TRUE(network().IsShowingAd());
  WatchToTheEnd();
  EXPECT_EQ(watched, 1);
  // Still the notice of the first request; the second one played without opening another.
  EXPECT_EQ(popups.size(), 1u);
}

TEST_F(RewardVideoTest, ProgressVeilAndVideoVeilAreBothTakenDown) {
  WaitForAdsLoaded();
  helper->ShowVideoRewardAdsProgress();
  Ask(RewardType::Ruby);
  // One veil from the progress call and one from the open video. Closing the video has to take
  // down both, or the screen would stay covered.
  EXPECT_EQ(veilCount, 2);
  WatchToTheEnd();
  EXPECT_EQ(veilCount, 0);
  EXPECT_EQ(VeilShows(), 2);
  EXPECT_EQ(VeilHides(), 2);
}

TEST_F(RewardVideoTest, TimeOutWatcherEndsAnOpeningVideoAfterTenSeconds) {
  WaitForAdsLoaded();
  Ask(RewardType::Ruby);
  // The watcher is started by hand while the video is open, with 1 as its index. It logs the
  // time-out event as soon as it starts, before its wait, which is why the next line can expect it
  // without stepping time.
  helper->StartRoutine(helper->TimeOutVideoReward(1));
  EXPECT_EQ(ParamsOf("Reward Video Failed"), std::vector<AnalyticsParameters>{Params("reason", "Time-out")});
  StepSeconds(9.9);
  EXPECT_TRUE(popups.empty());
  // Brings the total to 10.1 s, just past the ten second limit that 9.9 s had not reached.
  StepSeconds(0.2);
  EXPECT_EQ(LogCount("Ads - Loading rewarded video time out True"), 1);
  EXPECT_FALSE(helper->LoadingRewardVideo());
  EXPECT_EQ(veilCount, 0);
  std::vector<MessageBoxModel> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].message, "No video is available right now. Please try again later.");
  // The action may be empty, and calling an empty std::function throws, so it is checked first.
  if (notices[0].confirmAction) notices[0].confirmAction();
  EXPECT_EQ(failed, 0) << "the time-out notice's confirm does nothing";
  EXPECT_EQ(watched, 0);
}

TEST_F(RewardVideoTest, ANewerTimeOutWatcherVoidsTheOlderOne) {
  helper->StartRoutine(helper->TimeOutVideoReward(1));
  StepSeconds(5);
  helper->StartRoutine(helper->TimeOutVideoReward(2));
  StepSeconds(5.1);
  EXPECT_EQ(LogCount("Ads - Loading rewarded video time out False"), 0);
  StepSeconds(5);
  EXPECT_EQ(LogCount("Ads - Loading rewarded video time out False"), 1);
  EXPECT_TRUE(popups.empty()) << "no video was opening";
  EXPECT_EQ(helper->indexTimeout, 2);
}

}  // namespace
