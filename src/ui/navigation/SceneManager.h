#pragma once
// The navigation front: the game opens, closes and veils its screens here by identifier. It keeps
// the current and the previous screen, reports every screen and popup opened to analytics, asks for
// an interstitial whenever the result screen is requested, and sets the menu overlay's bars for the
// screen in focus. Every request returns before anything is shown.
#include <map>
#include <string>

#include "platform/core/Routine.h"
#include "platform/core/SingletonMono.h"
#include "platform/ui/Signal.h"
#include "platform/ui/Trackable.h"
#include "ui/navigation/MainMenuTypes.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/stack/SSTypes.h"

namespace platform {
class Node;
class Preferences;
}  // namespace platform

namespace Vellora::KeyRush {

class SSSceneManager;

class SceneManager : public platform::SingletonMono<SceneManager> {
 public:
  using Scenes = ProjectConstants::Scenes;
  static constexpr const char* kTypeName = "SceneManager";
  static constexpr const char* PLAYERPREF_SHOWRATING = "showRatingInGame";

  // Once, by the start-up sequence, after the screen stack exists; `preferences` keeps whether the
  // rating prompt was shown.
  void Initialize(platform::Preferences& preferences);

  void OpenScene(Scenes scene, SceneData data = {}, bool playAnm = false);
  void OnProgressChangeScene(Scenes scene, SceneData data = {});
  void OpenPopup(Scenes popup, SceneData data = {});
  void OpenExitConfirmation() { OpenPopup(Scenes::ExitGame, {}); }
  void CloseScene();
  void LoadMenu();
  // The loading veil, without time-out.
  void SetLoadingVisible(bool isActive);

  // By the menu overlay's controller when it first starts (and when it goes).
  void RegisterMenu(IMainMenu* menu);
  void UnregisterMenu(IMainMenu* menu);

  // The debug command overlay.
  void SetGmCommand(platform::Node* overlay) { gmCommand_ = overlay; }
  void ShowGmCommand();
  void HideGmCommand();

  Scenes CurrentScene() const { return currentScene_; }
  Scenes BeforeScene() const { return beforeScene_; }
  IMainMenu* MainMenu() const { return mainMenu_; }
  bool IsMenuReady() const { return isMenuReady_; }
  const std::string& LastOpenSceneName() const { return lastOpenSceneName_; }
  // The menu bars per screen name.
  const std::map<std::string, MainMenuState>& MenuStateByScene() const { return menuStateByScene_; }

  // Raised by a delayed screen change.
  platform::Signal<Scenes> onSceneChange;

  // The stack's focus report.
  void OnSceneOpened(const std::string& sceneName);

  // The in-game rating prompt: counts a finished game and opens the rating popup at the threshold.
  void CheckShowRatingInGame();
  // CheckShowRatingInGame 1.5 s after it is started (StartRoutine on this component).
  platform::Routine IECheckShowRatingPopUp();

  // Home panel last opened.
  GroupHomeSceneType currentGroupHomeUI = GroupHomeSceneType::BattleHome;
  int countingEndGame = 0;
  int ratingCondition = 0;
  int defaultRatingCondition = 5;
  bool isShow = false;
  bool canChangeScene = true;

  void OnDestroy() override;

 private:
  platform::Routine IEOpenScene(Scenes scene, SceneData data);
  platform::Routine AdjustMainMenu(std::string sceneName);

  Scenes currentScene_ = Scenes::Control;
  Scenes beforeScene_ = Scenes::Control;
  platform::Node* gmCommand_ = nullptr;
  IMainMenu* mainMenu_ = nullptr;
  bool isMenuReady_ = false;
  std::string lastOpenSceneName_;
  std::map<std::string, MainMenuState> menuStateByScene_;
  platform::Preferences* preferences_ = nullptr;
  platform::WeakRef<SSSceneManager> focusSource_;
  int focusSubscription_ = 0;
};

}  // namespace Vellora::KeyRush
