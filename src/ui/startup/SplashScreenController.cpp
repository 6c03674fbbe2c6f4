/*
 * Links the screen with the game initializer in both directions: waking connects the two, becoming
 * visible starts the initializer after a short delay, and the initializer calls back to show
 * progress, report failures and finally open the menu. The label, the retry button and the loading
 * container may each be null; the methods that use them then do nothing.
 */
#include "ui/startup/SplashScreenController.h"

#include "profile/songs/SongManager.h"

#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/ui/Button.h"
#include "platform/ui/TweenAlpha.h"
#include "ui/navigation/MainMenuTypes.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSSceneManager.h"
#include "ui/startup/GameInitializer.h"

namespace Vellora::KeyRush {

void SplashScreenController::Awake() {
  gameInit = &GameInitializer::Instance();
  gameInit->splashScreen = this;
  if (retryButton)
    retryButton->onClick.Add([this] {
      if (gameInit) gameInit->RetryLastInitialization();
    });
}

// Runs each time the screen is enabled; repeats are harmless to the stages because StartInitData
// ignores all calls after the first.
void SplashScreenController::OnEnableFS() {
  HideRetryButton();
  StartRoutine(StartAfterDelay());
}

platform::Routine SplashScreenController::StartAfterDelay() {
  co_await platform::WaitSeconds{kStartDelay};
  if (gameInit) gameInit->StartInitData();
}

// Switches both parts off at once, without a fade, so neither shows before a stage has failed.
void SplashScreenController::Initialize() {
  if (lbMessage) lbMessage->node().SetActive(false);
  if (retryButton) retryButton->node().SetActive(false);
}

void SplashScreenController::ShowLoading() {
  if (loadingContainer) loadingContainer->SetActive(true);
}

// Alpha is reset to 0 first, so a new message fades in from nothing over 0.5 s even when an older
// one is still showing.
void SplashScreenController::ShowMessage(const std::string& text) {
  if (!lbMessage) return;
  lbMessage->SetText(text);
  platform::Node& n = lbMessage->node();
  n.SetActive(true);
  n.SetAlpha(0);
  platform::TweenAlpha::Begin(n, durationFadeIn, 1);
}

// Only fades: the node stays active, so IsMessageShown remains true until alpha reaches 0, about
// 0.25 s later.
void SplashScreenController::HideMessage() {
  if (lbMessage) platform::TweenAlpha::Begin(lbMessage->node(), durationFadeOut, 0);
}

void SplashScreenController::ShowRetryButton() {
  if (!retryButton) return;
  platform::Node& n = retryButton->node();
  n.SetActive(true);
  n.SetAlpha(0);
  platform::TweenAlpha::Begin(n, durationFadeIn, 1);
}

void SplashScreenController::HideRetryButton() {
  if (!retryButton) return;
  platform::Node& n = retryButton->node();
  platform::TweenAlpha::Begin(n, durationFadeOut, 0);
  n.SetActive(false);
}

bool SplashScreenController::IsMessageShown() const {
  return lbMessage && lbMessage->node().activeInHierarchy() && lbMessage->node().alpha() > 0;
}

// Alpha is not looked at, unlike for the message: the button counts as shown from the start of its
// fade-in.
bool SplashScreenController::IsRetryButtonShown() const {
  return retryButton && retryButton->node().activeInHierarchy();
}

void SplashScreenController::StartGame() {
  SSSceneManager::Instance().LoadMenu(ProjectConstants::ExtentionHelpers::GetName(ProjectConstants::Scenes::Menu));
  // Here, with the catalogue in and the daily-reward manager made, before the song list first shows.
  Utils::SongManager::Instance().LoadFirstSong();
  SceneManager::Instance().OpenScene(ProjectConstants::Scenes::Music_, GroupHomeSceneType::SongList, false);
}

}  // namespace Vellora::KeyRush
