/*
 * Checks when the ad front lets an interstitial through: a minute after the start and after the
 * last close, outside gameplay, with no skip pending and with an ad loaded. Time is simulated by
 * stepping 60 frames a second. Refusals are read back from the log, requests from analytics and
 * visible ads from the local network.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ads_fixture.h"

using Vellora::Utils::AdHelper;

namespace {

class InterstitialTest : public AdsFixture {
 protected:
  static constexpr const char* kWaitPrefix = "Ads - Intersitial should wait for ";

  // The wait the last refusal named, in seconds; -1 when none was logged.
  double LastWait() {
    // Later matches overwrite earlier ones, so the newest refusal wins. From "8s more" the last
    // six characters are checked and strtod stops at the "s", giving 8.
    double wait = -1;
    for (const auto& e : log().Entries())
      if (e.message.rfind(kWaitPrefix, 0) == 0) {
        const std::string rest = e.message.substr(std::string(kWaitPrefix).size());
        EXPECT_EQ(rest.substr(rest.size() - 6), "s more");
        wait = std::strtod(rest.c_str(), nullptr);
      }
    return wait;
  }
  int Triggered() { return AnalyticsCount("Fullscreen Ad Triggered"); }
};

TEST_F(InterstitialTest, RefusedInTheFirstMinuteThenShownAndSpacedAMinuteFromItsClose) {
  WaitForAdsLoaded();
  helper->ShowInterstitial();
  // Loading the ads took 2 s of the first minute, which leaves 58; after 50 more, 8 are left.
  EXPECT_NEAR(LastWait(), 58, 0.05);
  EXPECT_FALSE(network().IsShowingAd());
  StepSeconds(50);
  helper->ShowInterstitial();
  EXPECT_NEAR(LastWait(), 8, 0.05);
  EXPECT_EQ(Triggered(), 0);

  StepSeconds(8.1);
  helper->ShowInterstitial();
  ASSERT_TRUE(network().IsShowingAd());
  EXPECT_EQ(Triggered(), 1);
  StepSeconds(1);
  ASSERT_TRUE(TapClose());
  EXPECT_FALSE(network().IsShowingAd());
  EXPECT_EQ(LogCount("Ads - Interstitial closed"), 1);
  // The live network is not a registered provider: nothing to name as the one shown.
  EXPECT_EQ(AnalyticsCount("Fullscreen Ad Shown"), 0);

  StepSeconds(30);
  helper->ShowInterstitial();
  // Counted from the close: 30 of 60 s are left. Counted from the show, a second earlier, it would
  // be 29, outside the tolerance.
  EXPECT_NEAR(LastWait(), 30, 0.05);
  EXPECT_FALSE(network().IsShowingAd());
  StepSeconds(30.1);
  helper->ShowInterstitial();
  EXPECT_TRUE(network().IsShowingAd()) << "a fresh interstitial was loaded after the last show";
  EXPECT_EQ(Triggered(), 2);
}

TEST_F(InterstitialTest, NeverDuringGameplayAndNotAfterASkipTrigger) {
  WaitForAdsLoaded();
  // Past the first minute, so only the scene or the skip can cause the refusals below.
  StepSeconds(60);
  scene = "OnManager";
  helper->ShowInterstitial();
  EXPECT_EQ(LogCount("Ads - Avoid showing ad in gameplay"), 1);
  scene = "Finish";

  helper->SkipNextInterstitialTrigger();
  helper->ShowInterstitial();
  EXPECT_EQ(LogCount("Ads - Skip interstitial"), 1);
  EXPECT_FALSE(helper->skipNextInterstitial) << "a skip is used up by one request";
  EXPECT_EQ(Triggered(), 0);
  EXPECT_FALSE(network().IsShowingAd());

  helper->ShowInterstitial();
  EXPECT_TRUE(network().IsShowingAd());
  EXPECT_EQ(Triggered(), 1);
}

TEST_F(InterstitialTest, WithoutAnAdNothingShowsAndANewLoadIsAsked) {
  // Outcomes are used up in request order: the interstitial misses, the video fills, and the third
  // entry serves the interstitial's reload.
  network().ScriptOutcomes({platform::AdOutcome::NoFill, platform::AdOutcome::Fill, platform::AdOutcome::Fill});
  WaitForAdsLoaded();  // the interstitial got no fill, the video the next outcome
  StepSeconds(60);
  helper->ShowInterstitial();
  EXPECT_FALSE(network().IsShowingAd());
  EXPECT_EQ(Triggered(), 1) << "the request reached the network";
  // Long enough for the 3 s delay before the reload and for the load itself.
  StepSeconds(4);
  helper->ShowInterstitial();
  EXPECT_TRUE(network().IsShowingAd()) << "the load asked 3 s after the miss was filled";
}

TEST_F(InterstitialTest, InstanceIsTheFirstAdFrontAndASecondOneGoes) {
  EXPECT_EQ(AdHelper::Instance(), helper);
  platform::Node& other = engine().scene().CreateNode("Other");
  other.AddComponent<AdHelper>();
  StepFrames(2);
  EXPECT_EQ(AdHelper::Instance(), helper);
  // The whole node of the second ad front is gone, not just its component.
  EXPECT_EQ(engine().scene().FindNode("Other"), nullptr);

  helper->node().Destroy();
  StepFrames(1);
  // Cleared so that the error found below can only come from the Instance call that follows.
  log().Clear();
  EXPECT_EQ(AdHelper::Instance(), nullptr);
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "Adhelper instance is null, is this an error?"));
}

}  // namespace
