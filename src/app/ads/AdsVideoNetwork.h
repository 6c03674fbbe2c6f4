#pragma once
// The live ad path: drives the engine's video-ad network for both interstitials and rewarded
// videos, keeping one of each loading ahead of use and asking again after every show, close and
// failed show. Its results go to the ad front, AdHelper.
#include <memory>
#include <string>

#include "platform/core/Routine.h"
#include "platform/core/SingletonMono.h"
#include "platform/ui/Trackable.h"

namespace platform {
class InterstitialAd;
class RewardedVideoAd;
class VideoAdNetwork;
}  // namespace platform

namespace Vellora::Utils {

class AdsVideoNetwork : public platform::SingletonMono<AdsVideoNetwork>, public platform::Trackable {
 public:
  static constexpr const char* kTypeName = "AdsVideoNetwork";
  static constexpr const char* kInterstitialAdUnit = "keyrush-interstitial";
  static constexpr const char* kRewardedVideoAdUnit = "keyrush-rewarded-video";

  // Fields, in order.
  std::shared_ptr<platform::InterstitialAd> interstitial;
  platform::RewardedVideoAd* rewardBasedVideo = nullptr;
  bool isInited = false;

  void ShowInterstitial();
  void ShowRewardVideo();
  void RequestInterstitial();
  void RequestRewardVideo();
  // The network's fixed label, as analytics reports it.
  std::string ProviderLabel();

  void Start() override;
  void OnDestroy() override;

 private:
  platform::VideoAdNetwork& Network();
  // Subscribes to the video's events (once) and initialises the network (once at a time).
  void InitializeSdk();
  void Later(float seconds, void (AdsVideoNetwork::*request)());
  platform::Routine IELater(float seconds, void (AdsVideoNetwork::*request)());
  void WatchInterstitial(platform::InterstitialAd& ad);

  bool subscribed_ = false;
  bool initializing_ = false;
  int videoSubscriptions_[4] = {};
};

}  // namespace Vellora::Utils
