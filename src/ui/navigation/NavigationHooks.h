#pragma once
// Calls the navigation makes into services that arrive with later work: the ad front's
// interstitial, the button click sound and the daily-reward check. Each defaults to doing nothing;
// start-up sets the real ones.
#include <functional>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"

namespace Vellora::KeyRush {

struct NavigationHooks {
  // Whenever the result screen is requested.
  std::function<void()> showInterstitial;
  // A home-panel switch by button.
  std::function<void()> playButtonSound;
  // When the home screen first starts.
  std::function<void()> checkDailyReward;
  // The settings panel built its four hidden cheat buttons under this node.
  std::function<void(platform::Node&)> attachCheat;

  static NavigationHooks& Instance() { return platform::Engine::Current().Service<NavigationHooks>(); }

  static void Call(const std::function<void()>& hook) {
    if (hook) hook();
  }
};

}  // namespace Vellora::KeyRush
