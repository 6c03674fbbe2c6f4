#pragma once
// The common face of an ad network adapter in the provider registry. The adapter reports back
// through the function objects, which the registry sets when the adapter is registered.
#include <functional>
#include <string>

#include "platform/core/Routine.h"

namespace Vellora::Utils {

class AdsProvider {
 public:
  virtual ~AdsProvider() = default;

  std::function<void()> OnInitialized;
  std::function<void()> OnInterstitialFailed;
  std::function<void()> OnRewardVideoFailed;
  std::function<void()> OnInterstitialClosed;
  std::function<void()> OnRewardVideoWatched;
  std::function<void()> OnRewardVideoClosed;

  // The provider key the configuration's preference list names it by.
  virtual std::string Name() const = 0;
  // Ends by calling OnInitialized.
  virtual platform::Routine Initialize() = 0;
  virtual void OnApplicationPaused(bool paused) = 0;
  virtual void OnEnabled() = 0;
  virtual void ShowInterstitial() = 0;
  virtual void ShowRewardVideo() = 0;
  virtual bool IsInterstitialReady() const = 0;
  virtual bool IsRewardVideoReady() const = 0;
};

}  // namespace Vellora::Utils
