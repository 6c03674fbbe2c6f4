#pragma once
// The one front through which the game shows ads: an interstitial when the result screen opens and
// rewarded videos the player chooses to watch. It decides whether an interstitial may show now,
// forwards requests to the video network, turns the network's results into the caller's callbacks,
// pays the diamond reward, reports to analytics and shows the notice popup when no video comes.
//
// Beside the live path stands a registry of provider adapters, ordered by the configuration's
// preference list, with fail-over between interstitial providers. It starts empty.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ads/AdsProvider.h"
#include "app/ads/MessageBoxModel.h"
#include "app/ads/RewardType.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/ui/Trackable.h"

namespace Vellora::Utils {

class AdHelper : public platform::Component, public platform::Trackable {
 public:
  static constexpr const char* kTypeName = "AdHelper";
  // Real-time seconds that must pass after an interstitial closed before the next one.
  static constexpr float kInterstitialGap = 60;
  static constexpr float kRewardVideoTimeOut = 10;
  static constexpr const char* kNoticeScene = "Notice";
  static constexpr const char* kGameplayScene = "OnManager";

  // The scene's ad front: the first one to wake. Null, with an error line, when there is none.
  static AdHelper* Instance();
  // Start-up: a node of its own, kept across screen changes, carrying a new ad front.
  static AdHelper& Create();

  // Fields, in order.
  bool adsEnabled = true;  // not consulted by the ad flow
  std::map<std::string, std::shared_ptr<AdsProvider>> adsProviders;
  int32_t nInitializedAdsProviders = 0;
  std::vector<std::shared_ptr<AdsProvider>> interstitialProviders;
  int32_t iInterstitalProvider = 0;
  float interstitialShownTime = 0;  // real-time seconds since start of the last interstitial close
  std::vector<std::shared_ptr<AdsProvider>> rewardVideoProviders;
  int32_t iRewardVideoProvider = 0;
  RewardType typeReward = RewardType::Ruby;
  bool openingRewardVideo = false;  // a rewarded video is on screen
  int32_t indexTimeout = 0;
  std::function<void()> onRewardVideoFailed;
  std::function<void()> onRewardVideoWatched;
  bool skipNextInterstitial = false;
  int32_t nIntersitialTimes = 0;
  bool initialized = false;

  bool isAdsEnabled() const { return adsEnabled; }
  void SetNoAds(bool noAds) { adsEnabled = !noAds; }
  bool LoadingRewardVideo() const { return openingRewardVideo; }
  void SetLoadingRewardVideo(bool opening) { openingRewardVideo = opening; }
  int32_t RewardVideoProviderCount() const { return static_cast<int32_t>(rewardVideoProviders.size()); }

  void Initialize();
  // When the result screen opens. Never during gameplay, not right after a reward, and at most one
  // a minute.
  void ShowInterstitial();
  // onWatched runs once the reward is earned; onFailed when the player confirms the notice that no
  // video could be shown. A request while a video is opening is ignored.
  void ShowRewardVideo(RewardType type, std::function<void()> onWatched = {}, std::function<void()> onFailed = {});
  void SkipNextInterstitialTrigger() { skipNextInterstitial = true; }

  // From the network adapters.
  void OnRewardVideoWatched();
  void OnRewardVideoClosed();
  void OnRewardVideoFailed();
  void OnInterstitialClosed();
  void OnInterstitialFailed();
  void OnAdsProviderInitialized();

  // A deadline on an opening video: start it on this component. A newer watcher voids older ones.
  platform::Routine TimeOutVideoReward(int32_t countIndex);
  void ShowVideoRewardAdsProgress();
  // Debug: the first interstitial provider of the registry shows one.
  void TestInterstitial();

  // Registry: adds the adapter under its key and connects its reports to this front.
  void RegisterAdsProvider(std::shared_ptr<AdsProvider> provider);
  // Starts every registered adapter's Initialize routine on this component.
  void InitializeAdsProviders();

  // The loading veil: raised and lowered by the ad flow, which lowers only what it raised.
  void RaiseVeil();
  void LowerVeil(bool throughStack);
  int veilRequests() const { return veilRequests_; }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnApplicationPause(bool paused) override;

 private:
  MessageBoxModel FailureNotice(std::function<void()> onConfirm) const;
  void MakeProviderLists();
  bool ValidInterstitialProvider() const;

  int veilRequests_ = 0;
};

}  // namespace Vellora::Utils
