/*
 * Connects layers by filling in function slots, so that lower ones can open screens or change
 * diamonds without knowing the code that does it. WireGameServices fills the engine's UiPort and
 * the NavigationHooks, then creates the ad helper and sets up the local ad network if there is
 * one. The functions fetch their singletons when called, not when wired, so boot can run this
 * before the scene manager exists.
 */
#include "ui/startup/ServiceWiring.h"

#include "app/ads/AdHelper.h"
#include "app/audio/AudioEffect.h"
#include "app/data/Localization.h"
#include "app/ports/UiPort.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "profile/daily/DailyRewardManager.h"
#include "profile/profile/ProfileHelper.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {

using ProjectConstants::Scenes;

int SceneIdOfName(const std::string& name) {
  for (int id = 1; id < static_cast<int>(Scenes::END); ++id)
    if (ProjectConstants::SceneNames::GetSceneName(static_cast<Scenes>(id)) == name) return id;
  // Control doubles as the answer for "not found": OpenByName tests for it, logs the name and
  // opens nothing.
  return static_cast<int>(Scenes::Control);
}

namespace {

void OpenByName(const std::string& name, std::any data, bool popup) {
  int id = SceneIdOfName(name);
  if (id == static_cast<int>(Scenes::Control)) {
    platform::Log::Error("No screen named " + name);
    return;
  }
  if (popup)
    SceneManager::Instance().OpenPopup(static_cast<Scenes>(id), std::move(data));
  else
    SceneManager::Instance().OpenScene(static_cast<Scenes>(id), std::move(data));
}

}  // namespace

void WireGameServices(platform::Engine& engine, const ServiceWiringOptions& options) {
  UiPort& port = engine.Service<UiPort>();
  port.openScreen = [](const std::string& name, std::any data) { OpenByName(name, std::move(data), false); };
  port.openPopup = [](const std::string& name, std::any data) { OpenByName(name, std::move(data), true); };
  port.setLoadingVisible = [](bool visible) { SceneManager::Instance().SetLoadingVisible(visible); };
  port.hideLoading = [](bool immediate) { SSSceneManager::Instance().HideLoading(immediate); };
  port.currentScene = [] { return ProjectConstants::ExtentionHelpers::GetName(SceneManager::Instance().CurrentScene()); };
  port.currentDiamonds = [] { return Utils::ProfileHelper::Instance().CurrentDiamond(); };
  port.addDiamonds = [](int delta) {
    Utils::ProfileHelper& profile = Utils::ProfileHelper::Instance();
    // The delta may be negative: with 20 diamonds, -5 sets 15. The change goes through the
    // profile's setter.
    profile.SetCurrentDiamond(profile.CurrentDiamond() + delta);
  };

  NavigationHooks& hooks = NavigationHooks::Instance();
  hooks.showInterstitial = [] {
    if (Utils::AdHelper* ads = Utils::AdHelper::Instance()) ads->ShowInterstitial();
  };
  hooks.checkDailyReward = [] { Utils::DailyRewardManager::Instance().CheckToday(); };
  hooks.playButtonSound = [] { Utils::AudioEffect::Instance().PlayButtonSoundEffect(); };

  Utils::AdHelper::Create();
  if (platform::LocalAdNetwork* network = platform::LocalAdNetwork::Current()) {
    // Without a requested fill the network keeps its own setting, while autoClose below is
    // overwritten either way.
    if (options.adFill) network->SetFill(*options.adFill);
    network->settings().autoClose = options.autoCloseAds;
    network->settings().text = [](const std::string& key) {
      const Utils::Localization& texts = Utils::Localization::Instance();
      // HasKey is asked first so that an unknown key gives an empty string. The table is read at
      // each call, so a later change of language is followed.
      return texts.HasKey(key) ? texts.Get(key) : std::string();
    };
  }
}

}  // namespace Vellora::KeyRush
