#pragma once
// What a video-ad SDK gives the game: initialise once, then interstitial objects (one per ad unit
// request) and the one rewarded-video object, each loaded ahead of use and shown when loaded.
// Results arrive as events on the game thread, in the order a phone SDK reports them:
//   load:            loaded | failedToLoad(reason)
//   show (rewarded): started, [rewarded], closed
//   show (interstitial): opened, closed
// A shown ad is kept alive by the network until it has closed, even if the game drops its object.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Signal.h"

namespace platform {

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  // Asks for one ad; the answer is onLoaded or onFailedToLoad, later.
  virtual void Load() = 0;
  virtual bool IsLoaded() const = 0;
  // False (and nothing shown) when no ad is loaded.
  virtual bool Show() = 0;
  virtual const std::string& AdUnitId() const = 0;

  Signal<> onLoaded;
  Signal<const std::string&> onFailedToLoad;
  Signal<> onOpened;
  Signal<> onClosed;
};

class RewardedVideoAd {
 public:
  virtual ~RewardedVideoAd() = default;
  // Asks for one video of the ad unit. A request while one is loading or loaded is ignored.
  virtual void Load(const std::string& adUnitId) = 0;
  virtual bool IsLoaded() const = 0;
  virtual bool Show() = 0;

  Signal<> onLoaded;
  Signal<const std::string&> onFailedToLoad;
  Signal<> onStarted;
  // The player has earned the reward: sent before onClosed, and only when the video ran to its end.
  Signal<> onRewarded;
  Signal<> onClosed;
};

class VideoAdNetwork {
 public:
  virtual ~VideoAdNetwork() = default;
  // onInitialized is called once, later; asking again while it runs or after it finished only
  // adds the callback (called at once when already initialised).
  virtual void Initialize(std::function<void()> onInitialized) = 0;
  virtual bool IsInitialized() const = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
  virtual RewardedVideoAd& RewardedVideo() = 0;
  // An ad covers the screen now (the game should leave its back key alone meanwhile).
  virtual bool IsShowingAd() const = 0;
  // The fixed name analytics reports the network under.
  virtual std::string ProviderLabel() const = 0;
};

// Whether a request for an ad gets one.
enum class AdFill { Always, Never, Scripted };
// The answer to one load request when the fill is scripted.
enum class AdOutcome { Fill, NoFill, Error };

// "always" or "never" (the program's --ads option); nullopt for anything else.
std::optional<AdFill> ParseAdFill(std::string_view text);

// The engine's ad network: the local stand-in unless a real one has been set.
class AdNetworkService {
 public:
  static AdNetworkService& Instance();

  VideoAdNetwork& Network();
  void SetNetwork(std::unique_ptr<VideoAdNetwork> network) { network_ = std::move(network); }

 private:
  std::unique_ptr<VideoAdNetwork> network_;
};

}  // namespace platform
