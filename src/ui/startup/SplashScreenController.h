#pragma once
// The start-up screen ("FirstLoad"): starts the game initializer once it is visible, shows the
// loading indicator, a message and the retry button when a stage fails, and opens the menu and the
// song list when start-up is done.
#include <string>

#include "platform/core/Routine.h"
#include "ui/stack/SSController.h"

namespace platform {
class Button;
class Label;
class Node;
}  // namespace platform

namespace Vellora::KeyRush {

class GameInitializer;

class SplashScreenController : public SSController {
 public:
  static constexpr float kStartDelay = 0.01f;

  SplashScreenController() = default;
  // The screen's builder hands over its parts; the retry button is bound when the screen wakes.
  SplashScreenController(platform::Label* message, platform::Button* retry, platform::Node* loading)
      : lbMessage(message), retryButton(retry), loadingContainer(loading) {}

  platform::Label* lbMessage = nullptr;
  platform::Button* retryButton = nullptr;
  platform::Node* loadingContainer = nullptr;
  float durationFadeIn = 0.5f;
  float durationFadeOut = 0.25f;
  GameInitializer* gameInit = nullptr;

  void Initialize();
  void ShowLoading();
  void ShowMessage(const std::string& text);
  void HideMessage();
  void ShowRetryButton();
  void HideRetryButton();
  void EnterGame() { StartGame(); }
  void SplashScreenFinished() { StartGame(); }
  void StartGame();

  bool IsMessageShown() const;
  bool IsRetryButtonShown() const;

  void Awake() override;
  void OnEnableFS() override;

 private:
  platform::Routine StartAfterDelay();
};

}  // namespace Vellora::KeyRush
