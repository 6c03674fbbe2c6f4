/*
 * Keeps one interstitial and one rewarded video loading ahead of use, and turns the network's
 * events into calls on the scene's ad front. Start subscribes to the rewarded video and starts the
 * network; once that reports back, both ads are requested after a short wait. A show uses what is
 * already loaded, and the show or the close then schedules the next request through Later.
 */
#include "app/ads/AdsVideoNetwork.h"

#include "app/ads/AdHelper.h"
#include "platform/services/ads/VideoAdNetwork.h"

namespace Vellora::Utils {
namespace {

// Seconds before asking the network again.
constexpr float kAfterInitialized = 1;
constexpr float kAfterInterstitialShow = 3;
constexpr float kAfterVideoShow = 2;
constexpr float kAfterVideoMissing = 1;
constexpr float kAfterVideoClosed = 1;

}  // namespace

platform::VideoAdNetwork& AdsVideoNetwork::Network() { return platform::AdNetworkService::Instance().Network(); }

std::string AdsVideoNetwork::ProviderLabel() { return Network().ProviderLabel(); }

void AdsVideoNetwork::Start() { InitializeSdk(); }

void AdsVideoNetwork::OnDestroy() {
  if (!rewardBasedVideo) return;
  // The slots match the order in which InitializeSdk filled them: started, rewarded, closed,
  // failed to load. The closed handler captures this, so it must not outlive the component.
  rewardBasedVideo->onStarted.Remove(videoSubscriptions_[0]);
  rewardBasedVideo->onRewarded.Remove(videoSubscriptions_[1]);
  rewardBasedVideo->onClosed.Remove(videoSubscriptions_[2]);
  rewardBasedVideo->onFailedToLoad.Remove(videoSubscriptions_[3]);
}

void AdsVideoNetwork::InitializeSdk() {
  platform::VideoAdNetwork& network = Network();
  // Subscribing again would report every event twice.
  if (!subscribed_) {
    subscribed_ = true;
    rewardBasedVideo = &network.RewardedVideo();
    // The front is looked up at each event instead of captured, because it may be absent or a
    // different one by then.
    videoSubscriptions_[0] = rewardBasedVideo->onStarted.Add([] {
      AdHelper* helper = AdHelper::Instance();
      if (!helper) return;
      helper->SetLoadingRewardVideo(true);
      helper->RaiseVeil();
    });
    videoSubscriptions_[1] = rewardBasedVideo->onRewarded.Add([] {
      if (AdHelper* helper = AdHelper::Instance()) helper->OnRewardVideoWatched();
    });
    videoSubscriptions_[2] = rewardBasedVideo->onClosed.Add([this] {
      if (AdHelper* helper = AdHelper::Instance()) {
        helper->LowerVeil(false);
        helper->OnRewardVideoClosed();
      }
      // Runs even without an ad front, so the next video still gets loaded.
      Later(kAfterVideoClosed, &AdsVideoNetwork::RequestRewardVideo);
    });
    videoSubscriptions_[3] = rewardBasedVideo->onFailedToLoad.Add([](const std::string&) {});
  }
  if (initializing_ || isInited) return;
  initializing_ = true;
  // The answer may come after this component is gone, so the life token is checked before any
  // member is touched.
  network.Initialize([alive = lifeToken(), this] {
    if (alive.expired()) return;
    initializing_ = false;
    isInited = true;
    Later(kAfterInitialized, &AdsVideoNetwork::RequestInterstitial);
    Later(kAfterInitialized, &AdsVideoNetwork::RequestRewardVideo);
  });
}

// Requests are not merged: a shown video schedules one load 2 seconds after the show and another 1
// second after it closes.
void AdsVideoNetwork::Later(float seconds, void (AdsVideoNetwork::*request)()) {
  StartRoutine(IELater(seconds, request));
}

platform::Routine AdsVideoNetwork::IELater(float seconds, void (AdsVideoNetwork::*request)()) {
  co_await platform::WaitRealtime{seconds};
  (this->*request)();
}

void AdsVideoNetwork::WatchInterstitial(platform::InterstitialAd& ad) {
  // The close starts the minimum gap before the next interstitial.
  ad.onClosed.Add([alive = lifeToken()] {
    if (alive.expired()) return;
    if (AdHelper* helper = AdHelper::Instance()) helper->OnInterstitialClosed();
  });
}

void AdsVideoNetwork::RequestInterstitial() {
  // Each request replaces the held ad with a new object, so the close handler has to be attached
  // every time.
  interstitial = Network().CreateInterstitial(kInterstitialAdUnit);
  if (!interstitial) return;
  WatchInterstitial(*interstitial);
  interstitial->Load();
}

void AdsVideoNetwork::RequestRewardVideo() {
  if (rewardBasedVideo) rewardBasedVideo->Load(kRewardedVideoAdUnit);
}

void AdsVideoNetwork::ShowInterstitial() {
  if (interstitial && interstitial->IsLoaded() && interstitial->Show()) {
    Later(kAfterInterstitialShow, &AdsVideoNetwork::RequestInterstitial);
    return;
  }
  // Before initialisation has finished no request is scheduled here, since its completion callback
  // makes the first one.
  if (!isInited) {
    InitializeSdk();
    return;
  }
  Later(kAfterInterstitialShow, &AdsVideoNetwork::RequestInterstitial);
}

void AdsVideoNetwork::ShowRewardVideo() {
  if (rewardBasedVideo && rewardBasedVideo->IsLoaded() && rewardBasedVideo->Show()) {
    Later(kAfterVideoShow, &AdsVideoNetwork::RequestRewardVideo);
    return;
  }
  if (isInited)
    Later(kAfterVideoMissing, &AdsVideoNetwork::RequestRewardVideo);
  else
    InitializeSdk();
  // Reached whenever no video was shown, including when Show itself returned false, so the waiting
  // caller hears of it while the next load is being arranged.
  if (AdHelper* helper = AdHelper::Instance()) helper->OnRewardVideoFailed();
}

}  // namespace Vellora::Utils
