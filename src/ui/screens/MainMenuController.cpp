#include "ui/screens/MainMenuController.h"

#include <algorithm>
#include <cstdint>

#include "app/bus/MessageBus.h"
#include "app/config/EventManager.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/scene/Camera.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TweenPosition.h"
#include "profile/profile/ProfileHelper.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/navigation/SceneManager.h"

namespace Vellora::KeyRush {
namespace {

using Utils::MessageBus;
using Utils::MessageBusType;
using Utils::ProfileHelper;

int ProfileLife() { return ProfileHelper::HasInstance() ? ProfileHelper::Instance().CurrentLife() : 0; }

}  // namespace

void MainMenuController::Start() {
  SSController::Start();
  if (glowEffectMP) glowEffectMP->SetActive(Utils::EventManager::Instance().SocialNotifiable());
  if (tweenTopBar) tweenTopBar->PlayForward();
  if (tweenBottomBar) tweenBottomBar->PlayForward();
  topIn_ = bottomIn_ = true;
  currentState = MainMenuState::ShowAll;
  SceneManager::Instance().RegisterMenu(this);
  if (goLifeCountdown) goLifeCountdown->SetActive(false);
  for (size_t i = 0; i < int2string.size(); ++i)
    int2string[i] = std::string{static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
}

void MainMenuController::OnEnableFS() {
  Subscribe(true);
  StartRoutine(RefreshUserView());
}

void MainMenuController::OnDisable() { Subscribe(false); }

void MainMenuController::OnDestroy() {
  Subscribe(false);
  if (SceneManager::HasInstance()) SceneManager::Instance().UnregisterMenu(this);
}

void MainMenuController::Subscribe(bool on) {
  if (on == subscribed_ || !MessageBus::HasInstance()) return;
  subscribed_ = on;
  MessageBus& bus = MessageBus::Instance();
  if (on) {
    bus.Subscribe(MessageBusType::TimeLifeCountDown, this, &MainMenuController::OnLifeGenerateTimeCountdown);
    bus.Subscribe(MessageBusType::LifeChanged, this, &MainMenuController::OnUserLifeChanged);
    bus.Subscribe(MessageBusType::DiamondChanged, this, &MainMenuController::OnDiamondChanged);
    bus.Subscribe(MessageBusType::SongRecordChanged, this, &MainMenuController::OnUserPlayRecordChanged);
  } else {
    bus.Unsubscribe(MessageBusType::TimeLifeCountDown, this, &MainMenuController::OnLifeGenerateTimeCountdown);
    bus.Unsubscribe(MessageBusType::LifeChanged, this, &MainMenuController::OnUserLifeChanged);
    bus.Unsubscribe(MessageBusType::DiamondChanged, this, &MainMenuController::OnDiamondChanged);
    bus.Unsubscribe(MessageBusType::SongRecordChanged, this, &MainMenuController::OnUserPlayRecordChanged);
  }
}

// ---- views ----

platform::Routine MainMenuController::RefreshUserView() {
  // The screens below show through the overlay.
  if (menuCamera) menuCamera->SetClearFlags(platform::CameraClearFlags::Nothing);
  const bool hasProfile = ProfileHelper::HasInstance();
  const ProfileHelper* profile = hasProfile ? &ProfileHelper::Instance() : nullptr;
  const int life = profile ? profile->CurrentLife() : 0;
  if (lbStar) lbStar->SetText(std::to_string(profile ? profile->TotalStars() : 0));
  if (lbLife) lbLife->SetText(std::to_string(life));
  if (lbDiamond) lbDiamond->SetText(std::to_string(profile ? profile->CurrentDiamond() : 0));
  if (lbLevel) lbLevel->SetText(std::to_string(profile ? profile->Level() : 0));
  ShowWarningLifeAnimation(life);
  co_return;
}

platform::Routine MainMenuController::RefreshUserRecordView() {
  if (node().activeInHierarchy() && lbStar && ProfileHelper::HasInstance())
    lbStar->SetText(std::to_string(ProfileHelper::Instance().TotalStars()));
  co_return;
}

void MainMenuController::OnUserDataChanged(const Utils::MessagePtr&) { StartRoutine(RefreshUserView()); }

void MainMenuController::OnUserPlayRecordChanged(const Utils::MessagePtr&) {
  if (node().activeInHierarchy()) StartRoutine(RefreshUserRecordView());
}

void MainMenuController::OnUserLifeChanged(const Utils::MessagePtr&) {
  int old = 0;
  if (lbLife) old = std::atoi(lbLife->text().c_str());
  const int life = ProfileLife();
  if (lbLife) lbLife->SetText(std::to_string(life));
  if (life > old && lifeAnims[IndexAnimationAdd]) lifeAnims[IndexAnimationAdd]->Play(ADD_ANIMATION_NAME);
  ShowWarningLifeAnimation(life);
}

void MainMenuController::ShowWarningLifeAnimation(int life) {
  platform::Animation* pulse = lifeAnims[IndexAnimationWarning];
  if (!pulse) return;
  const bool playing = pulse->IsPlaying(WARNING_ANIMATION_NAME);
  if (life > minMetricLife) {
    // Finish the beat in progress, then rest.
    if (playing) pulse->SetWrapMode(WARNING_ANIMATION_NAME, platform::WrapMode::Once);
  } else if (!playing) {
    pulse->SetWrapMode(WARNING_ANIMATION_NAME, platform::WrapMode::Loop);
    pulse->Play(WARNING_ANIMATION_NAME);
  }
}

void MainMenuController::OnDiamondChanged(const Utils::MessagePtr&) {
  if (lbDiamond)
    lbDiamond->SetText(std::to_string(ProfileHelper::HasInstance() ? ProfileHelper::Instance().CurrentDiamond() : 0));
}

void MainMenuController::OnLifeGenerateTimeCountdown(const Utils::MessagePtr& message) {
  int seconds = 0;
  if (message)
    if (const auto* s = std::any_cast<int32_t>(&message->data)) seconds = *s;
  if (seconds < 1) {
    if (goLifeCountdown) goLifeCountdown->SetActive(false);
    return;
  }
  if (goLifeCountdown && !goLifeCountdown->activeSelf()) goLifeCountdown->SetActive(true);
  // The table covers 59 minutes; a longer wait shows 59 rather than reading past its end.
  const int minutes = std::min(seconds / 60, 59);
  const int rest = std::clamp(seconds - 60 * (seconds / 60), 0, 59);
  if (lbLifeCountdown)
    lbLifeCountdown->SetText(int2string[static_cast<size_t>(minutes)] + ":" + int2string[static_cast<size_t>(rest)]);
}

// ---- panels ----

void MainMenuController::OpenPanel(GroupHomeSceneType type) {
  if (!GroupHomeSceneManager::HasInstance()) return;
  GroupHomeSceneManager& home = GroupHomeSceneManager::Instance();
  if (home.currentPanel == type) return;
  home.OpenPanelAnim(type);
}

void MainMenuController::ResetToggleMainMenu(ProjectConstants::Scenes scene) {
  if (scene != ProjectConstants::Scenes::Music_) return;
  const auto index = static_cast<size_t>(SceneManager::Instance().currentGroupHomeUI);
  if (index >= btns.size() || !btns[index]) return;
  if (!btns[index]->isOn()) btns[index]->SetIsOn(true);
}

// ---- states ----

void MainMenuController::SlideBar(platform::TweenPosition* tween, bool& isIn, bool in) {
  if (isIn == in) return;
  isIn = in;
  if (!tween) return;
  if (in)
    tween->PlayForward();
  else
    tween->PlayReverse();
}

void MainMenuController::SetMenuState(MainMenuState state) {
  if (state == currentState) return;
  currentState = state;
  const bool background =
      state == MainMenuState::ShowAll || state == MainMenuState::ShowBGAndTop || state == MainMenuState::ShowBGOnly;
  const bool top =
      state == MainMenuState::ShowAll || state == MainMenuState::ShowBGAndTop || state == MainMenuState::ShowTopBar;
  const bool bottom = state == MainMenuState::ShowAll || state == MainMenuState::ShowBottomBar;
  if (state == MainMenuState::HideAll) {
    if (liveBG) liveBG->SetActive(false);
    SlideBar(tweenTopBar, topIn_, false);
    SlideBar(tweenBottomBar, bottomIn_, false);
    if (pendingDeactivate_) StopRoutine(pendingDeactivate_);
    pendingDeactivate_ = StartRoutine(DeactivateLater());
    return;
  }
  // A state asked for within the second after HideAll keeps the overlay: the pending switch-off
  // would hide bars that this state wants shown.
  if (pendingDeactivate_) {
    StopRoutine(pendingDeactivate_);
    pendingDeactivate_ = {};
  }
  if (!node().activeSelf()) node().SetActive(true);
  if (liveBG) liveBG->SetActive(background);
  SlideBar(tweenTopBar, topIn_, top);
  SlideBar(tweenBottomBar, bottomIn_, bottom);
}

platform::Routine MainMenuController::DeactivateLater() {
  co_await platform::WaitRealtime{kDeactivateDelay};
  pendingDeactivate_ = {};
  node().SetActive(false);
}

}  // namespace Vellora::KeyRush
