/*
 * Stands between the game and its ad providers: show requests go out through AdsVideoNetwork, and
 * results come back through callbacks installed on each registered provider. Providers are
 * registered first and then initialised; when the last one reports in, the ordered provider lists
 * are built from the game configuration. A rewarded video request keeps its callbacks and reward
 * type in members until a report arrives, and openingRewardVideo decides whether a watched, closed
 * or timed-out result still counts. The loading veil is counted, so results arriving by several
 * paths cannot lower it more often than it was raised.
 */
#include "app/ads/AdHelper.h"

#include <charconv>

#include "app/ads/AdsVideoNetwork.h"
#include "app/analytics/AnalyticsHelper.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "app/ports/UiPort.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"

namespace Vellora::Utils {
namespace {

// The class-level instance, kept per engine so that nothing survives from one engine to the next.
struct AdHelperSlot {
  // Weak, so the slot does not keep a helper alive; once that helper is gone, Awake can fill the
  // slot again.
  platform::WeakRef<AdHelper> instance;
};

AdHelperSlot& Slot() { return platform::Engine::Current().Service<AdHelperSlot>(); }

KeyRush::UiPort& Ui() { return KeyRush::UiPort::Instance(); }

void Info(const std::string& message) { platform::Log::Info(message); }

// Gives the shortest text that reads back as the same float, whatever the locale: 1.5f becomes
// "1.5".
std::string Number(float value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

float Now() { return static_cast<float>(platform::Engine::Current().time().realtimeSinceStartup()); }

}  // namespace

std::string RewardTypeName(RewardType type) {
  switch (type) {
    case RewardType::Ruby:
      return "Ruby";
    case RewardType::Energy:
      return "Energy";
    case RewardType::Continue:
      return "Continue";
    case RewardType::MultiplyRewards:
      return "MultiplyRewards";
    case RewardType::Custom:
      return "Custom";
  }
  // Reached only by a value outside the named cases, which is then shown as its number.
  return std::to_string(static_cast<int32_t>(type));
}

AdHelper* AdHelper::Instance() {
  // HasCurrent must come first, because Slot() goes through the current engine. Callers have to
  // handle a null result.
  if (AdHelper* helper = platform::Engine::HasCurrent() ? Slot().instance.get() : nullptr) return helper;
  platform::Log::Error("Adhelper instance is null, is this an error?");
  return nullptr;
}

// Makes a new node on every call, without looking for an existing helper; Awake and Start sort out
// duplicates.
AdHelper& AdHelper::Create() {
  platform::Node& node = platform::Engine::Current().scene().CreateNode(std::string("[@") + kTypeName + "]");
  node.SetDontDestroyOnLoad(true);
  return node.AddComponent<AdHelper>();
}

void AdHelper::Awake() {
  AdHelperSlot& slot = Slot();
  // The first live helper takes the slot. A later one leaves it alone, does not touch the network,
  // and removes its own node in Start.
  if (!slot.instance.get()) slot.instance = this;
  // The network starts loading now, so the first video the player asks for is ready.
  if (slot.instance.get() == this) AdsVideoNetwork::Instance();
}

void AdHelper::Start() {
  if (Slot().instance.get() != this) node().Destroy();
}

void AdHelper::OnEnable() {
  for (auto& [key, provider] : adsProviders) provider->OnEnabled();
}

void AdHelper::OnApplicationPause(bool paused) {
  for (auto& [key, provider] : adsProviders) provider->OnApplicationPaused(paused);
}

void AdHelper::Initialize() { initialized = true; }

// ---- interstitials ----

void AdHelper::ShowInterstitial() {
  // This check comes before the skip flag, so a request refused during gameplay does not use up
  // the skip earned by a watched video.
  if (Ui().CurrentScene() == kGameplayScene) {
    Info("Ads - Avoid showing ad in gameplay");
    return;
  }
  if (skipNextInterstitial) {
    skipNextInterstitial = false;
    Info("Ads - Skip interstitial");
    return;
  }
  // Time counts from the last close. If the gap were 30 and the last ad closed 12 seconds ago,
  // wait would be 18 and the request refused; at exactly 30 it is 0 and the ad goes ahead.
  const float wait = kInterstitialGap - (Now() - interstitialShownTime);
  if (wait > 0) {
    Info("Ads - Intersitial should wait for " + Number(wait) + "s more");
    return;
  }
  AdsVideoNetwork::Instance().ShowInterstitial();
  AnalyticsHelper::Instance().LogFullscreenAdTriggered();
}

// The index can lie outside the list, for instance after the last provider has failed, so it is
// tested before each use as a subscript. With an empty list no index is valid.
bool AdHelper::ValidInterstitialProvider() const {
  return iInterstitalProvider >= 0 && iInterstitalProvider < static_cast<int32_t>(interstitialProviders.size());
}

void AdHelper::OnInterstitialFailed() {
  const std::string current = ValidInterstitialProvider() ? interstitialProviders[iInterstitalProvider]->Name() : "";
  Info("Ads - Cannot open interstitial from " + current);
  // Moves on before asking the next provider, so a failure reported from inside that call
  // continues down the list. With two providers, a failure at 0 tries 1, and a failure there gives
  // 2 and ends the search.
  ++iInterstitalProvider;
  if (!ValidInterstitialProvider()) {
    Info("Ads - Opening interstitial completely failed");
    return;
  }
  AdsProvider& next = *interstitialProviders[iInterstitalProvider];
  Info("Ads - Try to open interstitial from " + next.Name());
  next.ShowInterstitial();
}

void AdHelper::OnInterstitialClosed() {
  Info("Ads - Interstitial closed");
  // The gap restarts even when no listed provider can be named for analytics.
  interstitialShownTime = Now();
  if (ValidInterstitialProvider())
    AnalyticsHelper::Instance().LogFullscreenAdShown(interstitialProviders[iInterstitalProvider]->Name());
}

void AdHelper::TestInterstitial() {
  if (interstitialProviders.empty()) {
    Info("Ads - There is no interstitial provider");
    return;
  }
  Info("Ads - Test interstitial from " + interstitialProviders.front()->Name());
  iInterstitalProvider = 0;
  interstitialProviders.front()->ShowInterstitial();
}

// ---- rewarded videos ----

void AdHelper::ShowRewardVideo(RewardType type, std::function<void()> onWatched, std::function<void()> onFailed) {
  // A request made while a video is opening is dropped, and neither of its callbacks runs.
  if (openingRewardVideo) return;
  Info("Ads - Trigger rewarded video for: " + RewardTypeName(type));
  // The request is stored before the network is asked, so a report made during that call already
  // finds its callbacks and type.
  onRewardVideoFailed = std::move(onFailed);
  onRewardVideoWatched = std::move(onWatched);
  typeReward = type;
  AdsVideoNetwork::Instance().ShowRewardVideo();
}

void AdHelper::OnRewardVideoWatched() {
  // Whichever of watched and closed comes first clears the flag, so a close that follows a watched
  // video neither lowers the veil again nor disturbs the result.
  if (!openingRewardVideo) return;
  openingRewardVideo = false;
  LowerVeil(true);
  AnalyticsHelper::Instance().LogRewardVideoWatched(AdsVideoNetwork::Instance().ProviderLabel());
  skipNextInterstitial = true;
  // Only Ruby is paid out here, by the configured amount; for the other types the reward is left
  // to the callback.
  if (typeReward == RewardType::Ruby) Ui().AddDiamonds(KeyRush::GameManager::Instance().GameConfigs().videoAdsReward);
  if (onRewardVideoWatched) onRewardVideoWatched();
}

// Closing without a watched report ends the request with no reward and no callback.
void AdHelper::OnRewardVideoClosed() {
  if (!openingRewardVideo) return;
  openingRewardVideo = false;
  LowerVeil(true);
}

MessageBoxModel AdHelper::FailureNotice(std::function<void()> onConfirm) const {
  const Localization& texts = Localization::Instance();
  return {texts.Get("pu_rewardloadfailed_title"), texts.Get("pu_rewardloadfailed_btn_ok"), std::move(onConfirm)};
}

void AdHelper::OnRewardVideoFailed() {
  Info("Ads - Cannot open rewarded video");
  ++iRewardVideoProvider;
  // Each call takes back at most one raise, the first through HideLoading and the second through
  // SetLoadingVisible. With one raise outstanding, the second call does nothing.
  LowerVeil(true);
  LowerVeil(false);
  openingRewardVideo = false;
  // The confirm belongs to the request that failed, even if another one is made before it.
  MessageBoxModel notice = FailureNotice([onFailed = onRewardVideoFailed] {
    if (onFailed) onFailed();
  });
  Info("Ads - Opening rewarded video completely failed ");
  AnalyticsHelper::Instance().LogRewardVideoFailed("Cannot load");
  Ui().OpenPopup(kNoticeScene, std::move(notice));
}

// countIndex identifies the attempt this timer guards. If timer 2 starts while timer 1 waits,
// indexTimeout becomes 2, so timer 1 wakes, sees the mismatch and quits.
platform::Routine AdHelper::TimeOutVideoReward(int32_t countIndex) {
  AnalyticsHelper::Instance().LogRewardVideoFailed("Time-out");
  indexTimeout = countIndex;
  co_await platform::WaitRealtime{kRewardVideoTimeOut};
  if (indexTimeout != countIndex) co_return;
  Info(std::string("Ads - Loading rewarded video time out ") + TrueFalse(openingRewardVideo));
  // The video was already watched, closed or failed, so no notice is due.
  if (!openingRewardVideo) co_return;
  openingRewardVideo = false;
  LowerVeil(true);
  // The confirm is empty, so onRewardVideoFailed does not run on this path.
  Ui().OpenPopup(kNoticeScene, FailureNotice({}));
}

void AdHelper::ShowVideoRewardAdsProgress() { RaiseVeil(); }

void AdHelper::RaiseVeil() {
  ++veilRequests_;
  Ui().SetLoadingVisible(true);
}

void AdHelper::LowerVeil(bool throughStack) {
  // A lower without a matching raise is ignored, which keeps the count from going negative and the
  // UI from getting an extra hide.
  if (veilRequests_ <= 0) return;
  --veilRequests_;
  if (throughStack)
    Ui().HideLoading(false);
  else
    Ui().SetLoadingVisible(false);
}

// ---- provider registry ----

void AdHelper::RegisterAdsProvider(std::shared_ptr<AdsProvider> provider) {
  if (!provider) return;
  // Reports from an adapter that outlives this front go nowhere.
  auto to = [alive = lifeToken(), this](void (AdHelper::*report)()) {
    return [alive, this, report] {
      if (!alive.expired()) (this->*report)();
    };
  };
  provider->OnInitialized = to(&AdHelper::OnAdsProviderInitialized);
  provider->OnInterstitialFailed = to(&AdHelper::OnInterstitialFailed);
  provider->OnRewardVideoFailed = to(&AdHelper::OnRewardVideoFailed);
  provider->OnInterstitialClosed = to(&AdHelper::OnInterstitialClosed);
  provider->OnRewardVideoWatched = to(&AdHelper::OnRewardVideoWatched);
  provider->OnRewardVideoClosed = to(&AdHelper::OnRewardVideoClosed);
  // std::move is only a cast, so Name() is still read from a valid pointer before the assignment
  // takes it. A second provider with the same name replaces the first.
  adsProviders[provider->Name()] = std::move(provider);
}

void AdHelper::InitializeAdsProviders() {
  for (auto& [key, provider] : adsProviders) StartRoutine(provider->Initialize());
}

void AdHelper::OnAdsProviderInitialized() {
  ++nInitializedAdsProviders;
  const int32_t registered = static_cast<int32_t>(adsProviders.size());
  Info("Ads - " + std::to_string(nInitializedAdsProviders) + "/" + std::to_string(registered) +
       " provider(s) Initialized");
  // Register every provider before initialising: the target is the current map size. With two
  // registered, the first report logs 1/2 and the second builds the lists.
  if (nInitializedAdsProviders == registered) MakeProviderLists();
}

void AdHelper::MakeProviderLists() {
  Info("Ads - Making lists of interstitial and rewarded video providers in preferred order");
  interstitialProviders.clear();
  rewardVideoProviders.clear();
  // The configuration's order sets the preference, not the map's. Readiness is read once, here, so
  // a provider that becomes ready later is not listed until the lists are rebuilt; one that offers
  // both kinds enters both.
  for (const std::string& key : KeyRush::GameManager::Instance().GameConfigs().adsProviders) {
    auto it = adsProviders.find(key);
    if (it == adsProviders.end()) {
      Info("Ads - Ads provider " + key + " won't be used");
      continue;
    }
    if (it->second->IsInterstitialReady()) {
      interstitialProviders.push_back(it->second);
      Info("Ads - Listed " + key + " as an interstitial provider");
    }
    if (it->second->IsRewardVideoReady()) {
      rewardVideoProviders.push_back(it->second);
      Info("Ads - Listed " + key + " as a rewarded video provider");
    }
  }
}

}  // namespace Vellora::Utils
