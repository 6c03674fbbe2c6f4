#pragma once
// The game's screen stack: screens load asynchronously and stay cached, the veil is the "Loading"
// screen, and the first screen, "FirstLoad", opens through the navigation front.
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {

class KeyRushSceneManager : public SSSceneManager {
 public:
  static SSSceneSettings DefaultSettings();

  KeyRushSceneManager() : SSSceneManager(DefaultSettings()) {}
  explicit KeyRushSceneManager(SSSceneSettings settings) : SSSceneManager(std::move(settings)) {}

  // The veil used when start-up has registered no "Loading" screen of its own.
  static void BuildLoadingVeil(platform::Node& root);

 protected:
  void Awake() override;
  void OnFirstSceneLoad() override;
};

}  // namespace Vellora::KeyRush
