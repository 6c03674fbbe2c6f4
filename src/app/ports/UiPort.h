#pragma once
// Calls from the data, profile and ad code to the screens above them. The screen layer fills these
// in at boot; until then they do nothing and answer empty, so lower layers run alone in tests.
#include <any>
#include <functional>
#include <string>

#include "platform/core/Engine.h"

namespace Vellora::KeyRush {

struct UiPort {
  // Screens and popups by name (the names of the navigation's scene table), with their data.
  std::function<void(const std::string& screenName, std::any data)> openScreen;
  std::function<void(const std::string& popupName, std::any data)> openPopup;
  // The loading veil: each show is one request, each hide takes one back.
  std::function<void(bool visible)> setLoadingVisible;
  std::function<void(bool immediate)> hideLoading;
  // Name of the screen in focus, or "" before the first one opened.
  std::function<std::string()> currentScene;
  // The player's diamonds, for code below the profile.
  std::function<int()> currentDiamonds;
  std::function<void(int delta)> addDiamonds;

  static UiPort& Instance() { return platform::Engine::Current().Service<UiPort>(); }

  void OpenScreen(const std::string& name, std::any data = {}) const {
    if (openScreen) openScreen(name, std::move(data));
  }
  void OpenPopup(const std::string& name, std::any data = {}) const {
    if (openPopup) openPopup(name, std::move(data));
  }
  void SetLoadingVisible(bool visible) const {
    if (setLoadingVisible) setLoadingVisible(visible);
  }
  void HideLoading(bool immediate) const {
    if (hideLoading) hideLoading(immediate);
  }
  std::string CurrentScene() const { return currentScene ? currentScene() : std::string(); }
  int CurrentDiamonds() const { return currentDiamonds ? currentDiamonds() : 0; }
  void AddDiamonds(int delta) const {
    if (addDiamonds) addDiamonds(delta);
  }
};

}  // namespace Vellora::KeyRush
