#pragma once
// The menu overlay ("Menu"): the bars that stay over the home screen with the player's lives and
// their recharge countdown, diamonds (with a video that earns more), stars and level, and the
// three panel buttons. It refreshes itself from the message bus, lets the navigation set which bars
// show for the screen in focus, and starts the menu music.
#include <array>
#include <string>
#include <vector>

#include "app/bus/Message.h"
#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "ui/navigation/MainMenuTypes.h"
#include "ui/stack/SSController.h"

namespace platform {
class Animation;
class Camera;
class Label;
class Node;
class Toggle;
class TweenPosition;
}  // namespace platform

namespace Vellora::KeyRush {

class MainMenuController : public SSController, public IMainMenu {
 public:
  static constexpr const char* ADD_ANIMATION_NAME = "DiamondEffectInMainMenu";
  static constexpr const char* WARNING_ANIMATION_NAME = "PulsingAnimation";
  static constexpr int IndexAnimationAdd = 0;
  static constexpr int IndexAnimationWarning = 1;
  static constexpr float kDeactivateDelay = 1.0f;

  platform::Node* liveBG = nullptr;
  platform::Camera* menuCamera = nullptr;
  platform::Node* topBar = nullptr;
  platform::TweenPosition* tweenTopBar = nullptr;
  platform::Node* bottomBar = nullptr;
  platform::TweenPosition* tweenBottomBar = nullptr;
  float menubarFloatDistance = 280;
  platform::Label* lbLife = nullptr;
  platform::Label* lbLifeCountdown = nullptr;
  platform::Node* goLifeCountdown = nullptr;
  // In the countdown's place while lives are at their maximum.
  platform::Node* goLifeFull = nullptr;
  platform::Label* lbDiamond = nullptr;
  platform::Label* lbStar = nullptr;
  platform::Label* lbLevel = nullptr;
  // Earns diamonds by a rewarded video.
  platform::Node* btnVideo = nullptr;
  // Indexed by home panel: battle home 0, song list 1, settings 2.
  std::vector<platform::Toggle*> btns;
  // Behind the bars: the home look, or the result screen's; exactly one shows.
  platform::Node* mainBackground = nullptr;
  platform::Node* resultBackground = nullptr;
  int minMetricDiamonds = 0;
  int minMetricLife = 1;
  platform::Node* glowEffectMP = nullptr;
  std::array<platform::Animation*, 2> lifeAnims{};
  MainMenuState currentState = MainMenuState::ShowAll;
  std::array<std::string, 60> int2string;

  // The countdown text for `seconds` to the next life, "mm:ss"; a wait of an hour or more shows its
  // whole minutes ("75:00"). Empty below one second.
  std::string CountdownText(int seconds) const;

  // IMainMenu
  void SetMenuState(MainMenuState state) override;
  void ResetToggleMainMenu(ProjectConstants::Scenes scene) override;

  void OnLifeGenerateTimeCountdown(const Utils::MessagePtr& message);
  void OnUserLifeChanged(const Utils::MessagePtr& message);
  void OnDiamondChanged(const Utils::MessagePtr& message);
  void OnUserPlayRecordChanged(const Utils::MessagePtr& message);
  void OnUserDataChanged(const Utils::MessagePtr& message);
  void PlayAnmMinusLifeWhenPlaySong(const Utils::MessagePtr& message);
  platform::Routine RefreshUserView();
  platform::Routine RefreshUserRecordView();
  void ShowWarningLifeAnimation(int life);
  void ShowWarningDiamondAnimation() {}

  void OpenBattleHome() { OpenPanel(GroupHomeSceneType::BattleHome); }
  void OpenSongListUI() { OpenPanel(GroupHomeSceneType::SongList); }
  void OpenSettingtUI() { OpenPanel(GroupHomeSceneType::SettingUI); }
  // Switches the button of `type` on, the others off, without opening anything: the home screen
  // is already on its way to that panel.
  void MarkPanel(GroupHomeSceneType type);
  // Diamonds for a video; the ad front pays them.
  void ShowRewardVideo();
  void ShowResultBackground();
  void HideResultBackground();

  bool IsTopBarIn() const { return topIn_; }
  bool IsBottomBarIn() const { return bottomIn_; }

  void Start() override;
  void OnEnableFS() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OpenPanel(GroupHomeSceneType type);
  void RefreshLivesFull(int life);
  void Subscribe(bool on);
  void SlideBar(platform::TweenPosition* tween, bool& isIn, bool in);
  platform::Routine DeactivateLater();

  bool subscribed_ = false;
  bool marking_ = false;
  bool topIn_ = false;
  bool bottomIn_ = false;
  platform::RoutineHandle pendingDeactivate_;
};

}  // namespace Vellora::KeyRush
