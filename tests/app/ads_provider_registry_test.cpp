/*
 * Runs the ad helper against two in-memory providers and checks how it orders them, fails over
 * between them and passes engine events on. The fixture sets the preference list, registers the
 * fakes, starts their initialization and steps one second, so both have reported before a test
 * body runs. A fake never answers a show request by itself: the test plays the network's part by
 * calling the provider's callbacks. The helper's reaction is then read from its log lines, its
 * lists and the fakes' counters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads_fixture.h"

using Vellora::Utils::AdsProvider;

namespace {

// Counts what the registry asks of it; reports when the test says so.
class FakeProvider : public AdsProvider {
 public:
  FakeProvider(std::string name, bool interstitial, bool video, float initSeconds)
      : name_(std::move(name)), interstitial_(interstitial), video_(video), initSeconds_(initSeconds) {}

  std::string Name() const override { return name_; }
  platform::Routine Initialize() override {
    // The wait puts the report some frames after the start, so providers with different delays
    // report one after the other.
    co_await platform::WaitSeconds{initSeconds_};
    if (OnInitialized) OnInitialized();
  }
  void OnApplicationPaused(bool paused) override { pauses.push_back(paused); }
  void OnEnabled() override { ++enables; }
  void ShowInterstitial() override { ++interstitialShows; }
  void ShowRewardVideo() override { ++videoShows; }
  bool IsInterstitialReady() const override { return interstitial_; }
  bool IsRewardVideoReady() const override { return video_; }

  int interstitialShows = 0, videoShows = 0, enables = 0;
  std::vector<bool> pauses;

 private:
  std::string name_;
  bool interstitial_, video_;
  float initSeconds_;
};

class ProviderRegistryTest : public AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    // Has to stand before the providers report, because the lists are built from it at the last
    // report. Gamma is never registered, which covers a configured name without an adapter, and
    // Beta comes before Alpha although Alpha is registered first, so the resulting order can come
    // only from this list.
    Vellora::KeyRush::GameManager::Instance().GameConfigs().adsProviders = {"Beta", "Gamma", "Alpha"};
    alpha = std::make_shared<FakeProvider>("Alpha", true, true, 0.2f);
    beta = std::make_shared<FakeProvider>("Beta", true, false, 0.5f);
    helper->RegisterAdsProvider(alpha);
    helper->RegisterAdsProvider(beta);
    helper->InitializeAdsProviders();
    // The delays of 0.2 s and 0.5 s both run out within this second.
    StepSeconds(1);
  }
  std::vector<std::string> AdsLines() {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start of the message, so it works as a prefix
    // test and lines from other parts of the engine are left out.
    for (const auto& e : log().Entries())
      if (e.message.rfind("Ads - ", 0) == 0) out.push_back(e.message);
    return out;
  }

  std::shared_ptr<FakeProvider> alpha, beta;
};

// Alpha reports at 0.2 s and Beta at 0.5 s, and the lists are made after the second report. Beta
// has no video, so it appears once, while Alpha appears in both lists.
TEST_F(ProviderRegistryTest, ListsFollowTheConfiguredPreferenceOnceEveryAdapterHasReported) {
  EXPECT_EQ(AdsLines(), (std::vector<std::string>{
                            "Ads - 1/2 provider(s) Initialized",
                            "Ads - 2/2 provider(s) Initialized",
                            "Ads - Making lists of interstitial and rewarded video providers in preferred order",
                            "Ads - Listed Beta as an interstitial provider",
                            "Ads - Ads provider Gamma won't be used",
                            "Ads - Listed Alpha as an interstitial provider",
                            "Ads - Listed Alpha as a rewarded video provider",
                        }));
  ASSERT_EQ(helper->interstitialProviders.size(), 2u);
  EXPECT_EQ(helper->interstitialProviders[0], beta);
  EXPECT_EQ(helper->interstitialProviders[1], alpha);
  EXPECT_EQ(helper->RewardVideoProviderCount(), 1);
}

TEST_F(ProviderRegistryTest, InterstitialFailsOverDownTheListUntilNoneIsLeft) {
  // Drops the lines logged during SetUp, so the comparison below starts at the test interstitial.
  log().Clear();
  helper->TestInterstitial();
  EXPECT_EQ(beta->interstitialShows, 1);
  // The fake has only counted the show. This call is the failure report that moves the helper on
  // to the next provider in the list.
  beta->OnInterstitialFailed();
  EXPECT_EQ(alpha->interstitialShows, 1);
  alpha->OnInterstitialFailed();
  EXPECT_EQ(AdsLines(), (std::vector<std::string>{
                            "Ads - Test interstitial from Beta",
                            "Ads - Cannot open interstitial from Beta",
                            "Ads - Try to open interstitial from Alpha",
                            "Ads - Cannot open interstitial from Alpha",
                            "Ads - Opening interstitial completely failed",
                        }));
  // A late failure past the end names no provider and shows nothing.
  alpha->OnInterstitialFailed();
  EXPECT_EQ(alpha->interstitialShows + beta->interstitialShows, 2);
}

TEST_F(ProviderRegistryTest, AProviderClosingAnInterstitialIsReportedAndStartsTheGap) {
  StepSeconds(70);
  helper->TestInterstitial();
  beta->OnInterstitialFailed();
  alpha->OnInterstitialClosed();
  ASSERT_EQ(AnalyticsCount("Fullscreen Ad Shown"), 1);
  // Beta was asked first but failed, so the event has to name Alpha, the provider that closed the
  // ad.
  EXPECT_EQ(std::get<std::string>(Analytics().back().parameters->Entries().at(0).second), "Alpha");
  EXPECT_NEAR(helper->interstitialShownTime, engine().time().realtimeSinceStartup(), 1e-3);
  helper->ShowInterstitial();
  // No time has passed since the close, so the whole 60 s gap is still to run and the request is
  // held back.
  EXPECT_EQ(LogCount("Ads - Intersitial should wait for 60s more"), 1);
}

TEST_F(ProviderRegistryTest, PauseAndEnableReachEveryProviderAndTheirReportsReachTheFront) {
  engine().SetApplicationPaused(true);
  engine().SetApplicationPaused(false);
  EXPECT_EQ(alpha->pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(beta->pauses, (std::vector<bool>{true, false}));
  // Switching off first makes the next call a real change from off to on. The count of one per
  // provider also shows that switching off is not passed on as an enable.
  helper->SetEnabled(false);
  helper->SetEnabled(true);
  EXPECT_EQ(alpha->enables, 1);
  EXPECT_EQ(beta->enables, 1);

  // Alpha is the only provider with a video, so its failure uses up the list: the index moves from
  // 0 to 1, the list's size, and the notice popup opens.
  alpha->OnRewardVideoFailed();
  EXPECT_EQ(popups.size(), 1u);
  EXPECT_EQ(helper->iRewardVideoProvider, 1);
}

// Uses the base fixture directly, so none of the registration done for the tests above takes
// place.
TEST_F(AdsFixture, RegistryStartsEmpty) {
  EXPECT_TRUE(helper->adsProviders.empty());
  EXPECT_EQ(helper->RewardVideoProviderCount(), 0);
  helper->TestInterstitial();
  EXPECT_TRUE(log().Contains("Ads - There is no interstitial provider"));
}

}  // namespace
