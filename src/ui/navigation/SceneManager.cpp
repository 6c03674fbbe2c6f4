/*
 * Carries navigation requests to the screen stack and keeps the menu overlay in step with what the
 * stack reports back. OpenScene ends in OnProgressChangeScene, directly or after a short delay,
 * which records the screen before asking the stack for it. When the stack later reports focus, a
 * routine waits for a registered menu and applies the bars listed for that screen name. Initialize
 * must run first, since it fills that list and subscribes to the focus signal.
 */
#include "ui/navigation/SceneManager.h"

#include "app/analytics/AnalyticsHelper.h"
#include "app/data/GameManager.h"
#include "platform/core/Node.h"
#include "platform/storage/Preferences.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

constexpr float kSceneChangeDelay = 0.12f;
constexpr float kMenuPollSeconds = 0.05f;
constexpr float kRatingCheckDelay = 1.5f;

}  // namespace

void SceneManager::Initialize(platform::Preferences& preferences) {
  preferences_ = &preferences;
  menuStateByScene_ = {
      {"Music_", MainMenuState::ShowAll},
      {"Finish", MainMenuState::ShowBGAndTop},
      {"OnManager", MainMenuState::HideAll},
  };
  SSSceneManager& stack = SSSceneManager::Instance();
  // Dropping the earlier subscription first keeps a repeated Initialize from handling each focus
  // report twice.
  if (SSSceneManager* old = focusSource_.get()) old->onSceneFocus.Remove(focusSubscription_);
  focusSource_ = &stack;
  focusSubscription_ = stack.onSceneFocus.Add([this](const std::string& sceneName) { OnSceneOpened(sceneName); });
  isShow = preferences.GetInt(PLAYERPREF_SHOWRATING, 0) == 1;
}

void SceneManager::OnDestroy() {
  // The weak reference gives null if the stack has already gone, so either object may be destroyed
  // first.
  if (SSSceneManager* stack = focusSource_.get()) stack->onSceneFocus.Remove(focusSubscription_);
  focusSource_.reset();
}

void SceneManager::OpenScene(Scenes scene, SceneData data, bool playAnm) {
  // The direct path ignores canChangeScene, so it goes through even while a delayed change is
  // waiting.
  if (!playAnm) {
    OnProgressChangeScene(scene, std::move(data));
    return;
  }
  // A request made during a delayed change is dropped, not kept for later.
  if (!canChangeScene) return;
  StartRoutine(IEOpenScene(scene, std::move(data)));
}

platform::Routine SceneManager::IEOpenScene(Scenes scene, SceneData data) {
  canChangeScene = false;
  onSceneChange.Invoke(scene);
  co_await platform::WaitRealtime{kSceneChangeDelay};
  OnProgressChangeScene(scene, std::move(data));
  canChangeScene = true;
}

void SceneManager::OnProgressChangeScene(Scenes scene, SceneData data) {
  // All at the request: the screen itself opens in a later frame.
  beforeScene_ = currentScene_;
  // Set before the stack is called, because AdjustMainMenu passes currentScene_ to the menu.
  currentScene_ = scene;
  const std::string& name = ProjectConstants::ExtentionHelpers::GetName(scene);
  SSSceneManager::Instance().Screen(name, std::move(data));
  Utils::AnalyticsHelper::Instance().LogOpenScene(name, 0);
  if (scene == Scenes::Finish) NavigationHooks::Call(NavigationHooks::Instance().showInterstitial);
}

void SceneManager::OpenPopup(Scenes popup, SceneData data) {
  const std::string& name = ProjectConstants::ExtentionHelpers::GetName(popup);
  Utils::AnalyticsHelper::Instance().LogOpenScene(name, 0);
  SSSceneManager::Instance().PopUp(name, std::move(data));
}

void SceneManager::CloseScene() { SSSceneManager::Instance().Close(false, {}); }

void SceneManager::LoadMenu() { SSSceneManager::Instance().LoadMenu("Menu"); }

void SceneManager::SetLoadingVisible(bool isActive) {
  if (isActive)
    SSSceneManager::Instance().ShowLoading(0.6f, 0, {}, 0.5f);
  else
    SSSceneManager::Instance().HideLoading(false);
}

void SceneManager::RegisterMenu(IMainMenu* menu) {
  mainMenu_ = menu;
  isMenuReady_ = menu != nullptr;
}

void SceneManager::UnregisterMenu(IMainMenu* menu) {
  // A menu that unregisters after another has taken its place must not clear the newer one.
  if (mainMenu_ != menu) return;
  mainMenu_ = nullptr;
  isMenuReady_ = false;
}

void SceneManager::ShowGmCommand() {
  if (gmCommand_) gmCommand_->SetActive(true);
}

void SceneManager::HideGmCommand() {
  if (gmCommand_) gmCommand_->SetActive(false);
}

void SceneManager::OnSceneOpened(const std::string& sceneName) {
  lastOpenSceneName_ = sceneName;
  StartRoutine(AdjustMainMenu(sceneName));
}

// The name is taken by value because the routine can outlive the caller's string while it waits
// for the menu.
platform::Routine SceneManager::AdjustMainMenu(std::string sceneName) {
  while (!isMenuReady_) co_await platform::WaitRealtime{kMenuPollSeconds};
  auto it = menuStateByScene_.find(sceneName);
  // Popups and screens without an entry leave the bars as they are.
  if (it == menuStateByScene_.end() || !mainMenu_) co_return;
  mainMenu_->SetMenuState(it->second);
  // Reads the current screen after the wait, so it may differ from the one whose focus started
  // this routine.
  mainMenu_->ResetToggleMainMenu(currentScene_);
}

platform::Routine SceneManager::IECheckShowRatingPopUp() {
  co_await platform::WaitRealtime{kRatingCheckDelay};
  CheckShowRatingInGame();
}

void SceneManager::CheckShowRatingInGame() {
  if (isShow) return;
  const int configured = GameManager::Instance().GameConfigs().ratingCondition;
  // A configured value below 1 falls back to the default. With a threshold of 5, the first four
  // calls only count and the fifth opens the popup.
  ratingCondition = configured >= 1 ? configured : defaultRatingCondition;
  ++countingEndGame;
  if (countingEndGame < ratingCondition) return;
  OpenPopup(Scenes::Rate2, {});
  // Ends the counting for this run even without preferences; the saved 1 makes Initialize set
  // isShow again on the next start.
  isShow = true;
  if (!preferences_) return;
  preferences_->SetInt(PLAYERPREF_SHOWRATING, 1);
  preferences_->Save();
}

}  // namespace Vellora::KeyRush
