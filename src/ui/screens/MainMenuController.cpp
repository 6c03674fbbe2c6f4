/*
 * Runs the menu overlay: bus messages and enabling refill the counters from the profile, the
 * navigation picks which bars show, and the panel buttons pass their choice to the home screen.
 * Start sets the first state and registers the menu; OnEnableFS subscribes to the bus until
 * OnDisable or OnDestroy. The widgets are pointers assigned from outside. Hiding everything slides
 * the bars out first and switches the node off a moment later, so a new state asked for in between
 * has to cancel that switch-off.
 */
#include "ui/screens/MainMenuController.h"

#include <algorithm>
#include <cstdint>

#include "app/ads/AdHelper.h"
#include "app/audio/AudioBackground.h"
#include "app/bus/MessageBus.h"
#include "app/config/EventManager.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/scene/Camera.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TweenPosition.h"
#include "profile/lives/LivesManager.h"
#include "profile/profile/ProfileHelper.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/navigation/SceneManager.h"

namespace Vellora::KeyRush {
namespace {

using Utils::MessageBus;
using Utils::MessageBusType;
using Utils::ProfileHelper;

// Passed as the delay when the menu is enabled again, where Start passes 0.
constexpr float kMusicDelayOnReturn = 4;

// Without a profile the count reads as 0, which the callers treat like having no lives left.
int ProfileLife() { return ProfileHelper::HasInstance() ? ProfileHelper::Instance().CurrentLife() : 0; }

// A play spends a life unless the lives manager holds a free one (after a purchase or an unlock).
bool NextPlayIsFree() {
  // With no lives manager a play counts as paid, so the minus animation still runs.
  return Utils::LivesManager::HasInstance() && Utils::LivesManager::Instance().IsNextPlayFree();
}

void SetActive(platform::Node* node, bool on) {
  // A null node is accepted, and a node already in the wanted state is left untouched.
  if (node && node->activeSelf() != on) node->SetActive(on);
}

}  // namespace

void MainMenuController::Start() {
  SSController::Start();
  if (glowEffectMP) glowEffectMP->SetActive(Utils::EventManager::Instance().SocialNotifiable());
  if (tweenTopBar) tweenTopBar->PlayForward();
  if (tweenBottomBar) tweenBottomBar->PlayForward();
  // Set by hand because the tweens were started directly, not through SlideBar. Left false, a
  // later hide would count as already done and the bars would stay.
  topIn_ = bottomIn_ = true;
  currentState = MainMenuState::ShowAll;
  SceneManager::Instance().RegisterMenu(this);
  // The countdown goes off before RefreshLivesFull runs, because that hides the full-lives sign
  // while the countdown is active.
  if (goLifeCountdown) goLifeCountdown->SetActive(false);
  RefreshLivesFull(ProfileLife());
  // Fills the two-digit table: entry 7 is "07", entry 42 is "42". CountdownText takes its digits
  // from here, so it depends on this having run.
  for (size_t i = 0; i < int2string.size(); ++i)
    int2string[i] = std::string{static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
  Utils::AudioBackground::Instance().PlaySoundBackground(0);
}

void MainMenuController::OnEnableFS() {
  Subscribe(true);
  StartRoutine(RefreshUserView());
  // Back from a run: the menu music returns once the result has had its moment.
  if (IsStarted) Utils::AudioBackground::Instance().PlaySoundBackground(kMusicDelayOnReturn);
}

void MainMenuController::OnDisable() { Subscribe(false); }

void MainMenuController::OnDestroy() {
  Subscribe(false);
  // Takes back the registration made in Start, provided the scene manager still exists.
  if (SceneManager::HasInstance()) SceneManager::Instance().UnregisterMenu(this);
}

void MainMenuController::Subscribe(bool on) {
  // A repeated call returns at once, so OnDisable and OnDestroy can both ask for the same thing.
  // If the bus is absent the flag stays as it was and a later call can still do the work. A
  // message type added to one branch needs its match in the other.
  if (on == subscribed_ || !MessageBus::HasInstance()) return;
  subscribed_ = on;
  MessageBus& bus = MessageBus::Instance();
  if (on) {
    bus.Subscribe(MessageBusType::TimeLifeCountDown, this, &MainMenuController::OnLifeGenerateTimeCountdown);
    bus.Subscribe(MessageBusType::LifeChanged, this, &MainMenuController::OnUserLifeChanged);
    bus.Subscribe(MessageBusType::DiamondChanged, this, &MainMenuController::OnDiamondChanged);
    bus.Subscribe(MessageBusType::SongRecordChanged, this, &MainMenuController::OnUserPlayRecordChanged);
    bus.Subscribe(MessageBusType::PlaySongAction, this, &MainMenuController::PlayAnmMinusLifeWhenPlaySong);
  } else {
    bus.Unsubscribe(MessageBusType::TimeLifeCountDown, this, &MainMenuController::OnLifeGenerateTimeCountdown);
    bus.Unsubscribe(MessageBusType::LifeChanged, this, &MainMenuController::OnUserLifeChanged);
    bus.Unsubscribe(MessageBusType::DiamondChanged, this, &MainMenuController::OnDiamondChanged);
    bus.Unsubscribe(MessageBusType::SongRecordChanged, this, &MainMenuController::OnUserPlayRecordChanged);
    bus.Unsubscribe(MessageBusType::PlaySongAction, this, &MainMenuController::PlayAnmMinusLifeWhenPlaySong);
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
  RefreshLivesFull(life);
  // The badge's bar follows the level table; the number is the profile's even without one.
  if (lbLevel) lbLevel->SetText(std::to_string(profile ? profile->Level() : 0));
  ShowWarningLifeAnimation(life);
  co_return;
}

platform::Routine MainMenuController::RefreshUserRecordView() {
  // Updates the star count alone. Without a profile the old number stays, whereas RefreshUserView
  // would write 0.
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
  // The label still shows the previous count, so it is read before the new one is written. Going
  // from "3" to 4 pops the heart, going from 3 to 2 does not. An empty text reads as 0.
  if (lbLife) old = std::atoi(lbLife->text().c_str());
  const int life = ProfileLife();
  if (lbLife) lbLife->SetText(std::to_string(life));
  if (life > old && lifeAnims[IndexAnimationAdd]) lifeAnims[IndexAnimationAdd]->Play(ADD_ANIMATION_NAME);
  RefreshLivesFull(life);
  ShowWarningLifeAnimation(life);
}

void MainMenuController::RefreshLivesFull(int life) {
  // The sign and the countdown share one place, so an active countdown wins even with lives at the
  // maximum. A caller that switches the countdown must do so before calling this.
  const bool counting = goLifeCountdown && goLifeCountdown->activeSelf();
  const bool full = ProfileHelper::HasInstance() && life >= ProfileHelper::Instance().MaxLife();
  SetActive(goLifeFull, full && !counting);
}

void MainMenuController::ShowWarningLifeAnimation(int life) {
  platform::Animation* pulse = lifeAnims[IndexAnimationWarning];
  if (!pulse) return;
  const bool playing = pulse->IsPlaying(WARNING_ANIMATION_NAME);
  // With the default threshold of 1, a count of 2 or more lets the pulse end, while 1 or 0 starts
  // it.
  if (life > minMetricLife) {
    // Finish the beat in progress, then rest.
    if (playing) pulse->SetWrapMode(WARNING_ANIMATION_NAME, platform::WrapMode::Once);
  } else if (!playing) {
    // Set again before each start, because an earlier rise in lives may have left the clip at
    // Once.
    pulse->SetWrapMode(WARNING_ANIMATION_NAME, platform::WrapMode::Loop);
    pulse->Play(WARNING_ANIMATION_NAME);
  }
}

void MainMenuController::OnDiamondChanged(const Utils::MessagePtr&) {
  if (lbDiamond)
    lbDiamond->SetText(std::to_string(ProfileHelper::HasInstance() ? ProfileHelper::Instance().CurrentDiamond() : 0));
}

void MainMenuController::PlayAnmMinusLifeWhenPlaySong(const Utils::MessagePtr&) {
  if (!NextPlayIsFree() && lifeAnims[IndexAnimationAdd]) lifeAnims[IndexAnimationAdd]->Play("minuslifewhenplaysong");
}

std::string MainMenuController::CountdownText(int seconds) const {
  if (seconds < 1) return {};
  // 75 seconds split into 1 and 15, which gives "01:15".
  const int minutes = seconds / 60;
  const int rest = std::clamp(seconds - 60 * minutes, 0, 59);
  // The table has two digits up to 59; an hour or more is written out in whole minutes.
  std::string head = minutes < static_cast<int>(int2string.size()) ? int2string[static_cast<size_t>(minutes)]
                                                                    : std::to_string(minutes);
  return head + ":" + int2string[static_cast<size_t>(rest)];
}

void MainMenuController::OnLifeGenerateTimeCountdown(const Utils::MessagePtr& message) {
  int seconds = 0;
  // The pointer form of any_cast gives null for another payload type instead of throwing, so a
  // missing message or a payload that is not int32_t counts as 0 and hides the countdown.
  if (message)
    if (const auto* s = std::any_cast<int32_t>(&message->data)) seconds = *s;
  if (seconds < 1) {
    if (goLifeCountdown) goLifeCountdown->SetActive(false);
  } else {
    if (goLifeCountdown && !goLifeCountdown->activeSelf()) goLifeCountdown->SetActive(true);
    if (lbLifeCountdown) lbLifeCountdown->SetText(CountdownText(seconds));
  }
  RefreshLivesFull(ProfileLife());
}

// ---- video, backgrounds ----

void MainMenuController::ShowRewardVideo() {
  if (Utils::AdHelper* ads = Utils::AdHelper::Instance()) ads->ShowRewardVideo(Utils::RewardType::Ruby);
}

void MainMenuController::ShowResultBackground() {
  SetActive(mainBackground, false);
  SetActive(resultBackground, true);
}

void MainMenuController::HideResultBackground() {
  SetActive(mainBackground, true);
  SetActive(resultBackground, false);
}

// ---- panels ----

void MainMenuController::OpenPanel(GroupHomeSceneType type) {
  // MarkPanel holds marking_ while it switches a button on, so the button's listener ends here
  // instead of opening the panel again. Asking for the current panel does nothing either.
  if (marking_ || !GroupHomeSceneManager::HasInstance()) return;
  GroupHomeSceneManager& home = GroupHomeSceneManager::Instance();
  if (home.currentPanel == type) return;
  home.OpenPanelAnim(type);
}

void MainMenuController::MarkPanel(GroupHomeSceneType type) {
  // The enum's value is the index into btns, so the buttons must be stored in the enum's order. A
  // value past the list or a null entry leaves the marks as they are.
  const auto index = static_cast<size_t>(type);
  if (index >= btns.size() || !btns[index]) return;
  marking_ = true;
  btns[index]->SetIsOn(true);
  marking_ = false;
}

void MainMenuController::ResetToggleMainMenu(ProjectConstants::Scenes scene) {
  if (scene != ProjectConstants::Scenes::Music_) return;
  const auto index = static_cast<size_t>(SceneManager::Instance().currentGroupHomeUI);
  if (index >= btns.size() || !btns[index]) return;
  // marking_ stays false here, so the button's listener can reach OpenPanel, which returns early
  // if that panel is already current.
  if (!btns[index]->isOn()) btns[index]->SetIsOn(true);
}

// ---- states ----

void MainMenuController::SlideBar(platform::TweenPosition* tween, bool& isIn, bool in) {
  // The flag records where the bar is headed, not where it is now, and it changes even without a
  // tween. Comparing it first keeps two states that agree on a bar from restarting its slide.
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
  // ShowBGAndTop, for example, makes background and top true and bottom false, so coming from
  // ShowAll only the bottom bar slides out.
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
    // Switching the node off right away would cut the slide short, so that step waits in a routine
    // whose handle is kept for cancelling.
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
  // Waits in real time, as the bars' tweens do, so the menu still goes away while game time is
  // paused or slowed.
  co_await platform::WaitRealtime{kDeactivateDelay};
  // Cleared before the node goes off, so SetMenuState does not later take a finished routine for a
  // pending one.
  pendingDeactivate_ = {};
  node().SetActive(false);
}

}  // namespace Vellora::KeyRush
