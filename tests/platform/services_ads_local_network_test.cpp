/*
 * Tests the local ad network, which stands in for a real one and draws its ads inside the engine.
 * A test asks for a rewarded video or an interstitial, steps frames until the load is answered,
 * shows the ad and taps its close button. The ads report through events, which the fixture
 * collects in events_ so that their order can be compared. Time moves only through stepped frames,
 * so the countdown values follow from the frame count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/render/Label.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "platform/ui/Button.h"
#include "ui_fixture.h"

using platform::AdFill;
using platform::AdOutcome;
using platform::LocalAdNetwork;
using platform::LocalAdView;
using platform::TouchPhase;
using platform::Vec2;

namespace {

class LocalAdNetworkTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    network_ = LocalAdNetwork::Current();
    // A fatal failure here makes the test framework skip the test body, so network() does not
    // dereference a null pointer.
    ASSERT_NE(network_, nullptr);
  }

  LocalAdNetwork& network() { return *network_; }
  platform::RewardedVideoAd& video() { return network().RewardedVideo(); }

  // Records what the rewarded-video object reports, in order.
  void WatchVideoEvents() {
    video().onLoaded.Add([this] { events_.push_back("loaded"); });
    video().onFailedToLoad.Add([this](const std::string& why) { events_.push_back("failed: " + why); });
    video().onStarted.Add([this] { events_.push_back("started"); });
    video().onRewarded.Add([this] { events_.push_back("rewarded"); });
    video().onClosed.Add([this] { events_.push_back("closed"); });
  }
  void WatchInterstitialEvents(platform::InterstitialAd& ad) {
    ad.onLoaded.Add([this] { events_.push_back("loaded"); });
    ad.onFailedToLoad.Add([this](const std::string& why) { events_.push_back("failed: " + why); });
    ad.onOpened.Add([this] { events_.push_back("opened"); });
    ad.onClosed.Add([this] { events_.push_back("closed"); });
  }
  // Converts to frames at 60 per second; the added half rounds to the nearest whole frame, so 2.5
  // seconds becomes 150 frames.
  void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds * 60 + 0.5)); }

  // A finger on the ad's close button, seen through the ad's own camera.
  Vec2 CloseButtonOnScreen() {
    LocalAdView* view = network().CurrentAd();
    platform::Vec3 p = view->camera()->WorldToScreenPoint(view->closeButton()->node().position());
    return {p.x, p.y};
  }
  void TapScreen(Vec2 screen) {
    // Press and release go into separate frames, so a tap also moves the clock on by two frames.
    engine().input().PushTouch(0, screen, TouchPhase::Began);
    StepFrames(1);
    engine().input().PushTouch(0, screen, TouchPhase::Ended);
    StepFrames(1);
  }

  LocalAdNetwork* network_ = nullptr;
  std::vector<std::string> events_;
};

TEST(AdFillOption, ParsesTheProgramsWords) {
  struct Case {
    const char* text;
    std::optional<AdFill> fill;
  };
  // The words are matched with their exact case. "scripted" is refused although AdFill::Scripted
  // exists; the tests reach that mode through ScriptOutcomes.
  for (const Case& c : {Case{"always", AdFill::Always}, Case{"never", AdFill::Never}, Case{"Always", std::nullopt},
                        Case{"scripted", std::nullopt}, Case{"", std::nullopt}})
    EXPECT_EQ(platform::ParseAdFill(c.text), c.fill) << c.text;
}

TEST_F(LocalAdNetworkTest, EachLoadRequestIsAnsweredLaterByTheFillSetting) {
  WatchVideoEvents();
  video().Load("unit");
  EXPECT_TRUE(events_.empty()) << "a load is never answered in the same frame";
  // The extra 0.05 seconds is three frames, enough to step past the moment the answer falls due.
  StepSeconds(network().settings().loadSeconds + 0.05);
  EXPECT_EQ(events_, std::vector<std::string>{"loaded"});
  EXPECT_TRUE(video().IsLoaded());

  network().SetFill(AdFill::Never);
  auto interstitial = network().CreateInterstitial("inter");
  WatchInterstitialEvents(*interstitial);
  interstitial->Load();
  StepSeconds(1);
  EXPECT_EQ(events_.back(), "failed: No fill");
  EXPECT_FALSE(interstitial->IsLoaded());
  // Both requests count, the filled one and the refused one.
  EXPECT_EQ(network().loadRequests(), 2);
}

TEST_F(LocalAdNetworkTest, ScriptedOutcomesAnswerRequestsInTurnThenNoFill) {
  network().ScriptOutcomes({AdOutcome::NoFill, AdOutcome::Error, AdOutcome::Fill});
  EXPECT_EQ(network().fill(), AdFill::Scripted);
  std::vector<std::string> answers;
  // Four requests meet three scripted outcomes, so the last shows what happens once the script is
  // used up. Stepping a second in each pass lets one answer arrive before the next request is
  // made.
  for (int i = 0; i < 4; ++i) {
    auto ad = network().CreateInterstitial("inter");
    ad->onLoaded.Add([&] { answers.push_back("fill"); });
    ad->onFailedToLoad.Add([&](const std::string& why) { answers.push_back(why); });
    ad->Load();
    StepSeconds(1);
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"No fill", "Network error", "fill", "No fill"}));
  EXPECT_EQ(network().scriptedOutcomesLeft(), 0u);
}

TEST_F(LocalAdNetworkTest, InitialisationAnswersOnceLaterAndAtOnceWhenDone) {
  int calls = 0;
  network().Initialize([&] { ++calls; });
  // A second call before the first is answered is queued as well, so both callbacks run. Once
  // initialisation is done, the third call below runs its callback before returning.
  network().Initialize([&] { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(network().IsInitialized());
  StepSeconds(0.5);
  EXPECT_EQ(calls, 2);
  network().Initialize([&] { ++calls; });
  EXPECT_EQ(calls, 3);
}

TEST_F(LocalAdNetworkTest, RewardedVideoCountsDownAndPaysOnlyWhenClosedAtTheEnd) {
  int gameClicks = 0;
  WatchVideoEvents();
  video().Load("unit");
  StepSeconds(1);
  ASSERT_TRUE(video().Show());
  EXPECT_EQ(events_, (std::vector<std::string>{"loaded", "started"}));
  ASSERT_TRUE(network().IsShowingAd());
  LocalAdView* view = network().CurrentAd();
  EXPECT_EQ(view->countdownLabel()->text(), "5");
  EXPECT_FALSE(view->closeButton()->interactable());

  // The game's whole screen is one button under the ad.
  platform::Node& gameButton = MakeBox("GameButton", {540, 960, 0}, {1080, 1920});
  gameButton.AddComponent<platform::Button>().onClick.Add([&] { ++gameClicks; });
  const Vec2 close = CloseButtonOnScreen();
  TapScreen(ToScreen({60, 1860}));  // the dim backdrop takes it

  StepSeconds(2.5);
  // The backdrop tap took 2 frames and the wait 150, so about 2.53 of 5 seconds have passed. The
  // remaining 2.47 is shown rounded up as 3. The next tap and wait bring the total to 304 frames,
  // just past the end.
  EXPECT_EQ(view->countdownLabel()->text(), "3");
  TapScreen(close);  // too early: nothing happens
  EXPECT_EQ(events_.size(), 2u);
  EXPECT_TRUE(network().IsShowingAd());

  StepSeconds(2.5);
  EXPECT_EQ(view->countdownLabel()->text(), "0");
  EXPECT_EQ(view->captionLabel()->text(), "Reward earned");
  EXPECT_TRUE(view->closeButton()->interactable());
  TapScreen(close);
  // The reward is reported on closing, ahead of the closed event, and not when the countdown
  // reaches zero.
  EXPECT_EQ(events_, (std::vector<std::string>{"loaded", "started", "rewarded", "closed"}));
  EXPECT_FALSE(network().IsShowingAd());
  EXPECT_EQ(engine().scene().FindNode(LocalAdView::kNodeName), nullptr);
  // No tap made while the ad was up reached the button beneath it, including the one that closed
  // the ad.
  EXPECT_EQ(gameClicks, 0);
  EXPECT_FALSE(video().IsLoaded()) << "a shown video is used up";

  // With the ad gone the same place reaches the game again.
  TapScreen(close);
  EXPECT_EQ(gameClicks, 1);
}

TEST_F(LocalAdNetworkTest, InterstitialMayBeClosedAfterOneSecondAndLivesUntilItCloses) {
  auto ad = network().CreateInterstitial("inter");
  WatchInterstitialEvents(*ad);
  ad->Load();
  StepSeconds(1);
  ASSERT_TRUE(ad->Show());
  EXPECT_EQ(network().CurrentAd()->countdownLabel()->text(), "3");
  const Vec2 close = CloseButtonOnScreen();
  // The game moves on to a new ad object while this one shows; the shown one still reports.
  std::weak_ptr<platform::InterstitialAd> shown = ad;
  ad = network().CreateInterstitial("inter");
  EXPECT_FALSE(shown.expired());

  StepSeconds(0.5);
  TapScreen(close);
  EXPECT_TRUE(network().IsShowingAd());
  StepSeconds(0.5);
  // Two waits of 30 frames and one tap make 62 frames, about 1.03 seconds. The 1.97 seconds left
  // are shown as 2, and closing is now allowed; the tap after the first half second came too
  // early.
  EXPECT_EQ(network().CurrentAd()->countdownLabel()->text(), "2");
  TapScreen(close);
  EXPECT_EQ(events_, (std::vector<std::string>{"loaded", "opened", "closed"}));
  EXPECT_FALSE(network().IsShowingAd());
  EXPECT_TRUE(shown.expired());
}

TEST_F(LocalAdNetworkTest, ShowNeedsALoadedAdAndAFreeScreen) {
  EXPECT_FALSE(video().Show());
  auto ad = network().CreateInterstitial("inter");
  EXPECT_FALSE(ad->Show());
  ad->Load();
  video().Load("unit");
  StepSeconds(1);
  ASSERT_TRUE(ad->Show());
  // The video is loaded by now, so the interstitial on screen is what makes Show return false. A
  // refused Show must not use up the loaded video.
  EXPECT_FALSE(video().Show()) << "one ad on screen at a time";
  EXPECT_TRUE(video().IsLoaded()) << "the refused video stays ready";
}

TEST_F(LocalAdNetworkTest, AdSurvivesAScreenChangeAndAutoCloseEndsItUnattended) {
  network().settings().autoClose = true;
  WatchVideoEvents();
  video().Load("unit");
  StepSeconds(1);
  ASSERT_TRUE(video().Show());
  // Purging the game's screens must leave the ad's node in place, because its countdown and events
  // still have to finish.
  engine().scene().PurgeScreens();
  StepFrames(1);
  ASSERT_TRUE(network().IsShowingAd());
  StepSeconds(5);
  // No tap was sent: with autoClose set, the ad closes itself after its five seconds and still
  // pays the reward.
  EXPECT_EQ(events_, (std::vector<std::string>{"loaded", "started", "rewarded", "closed"}));
  EXPECT_FALSE(network().IsShowingAd());
}

}  // namespace
