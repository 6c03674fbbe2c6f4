/*
 * Runs the popup that offers a player more play for diamonds or a video while a countdown runs
 * out. OnSet supplies the run and OnEnableFS starts the countdown; paying, watching or giving up
 * then settles the matter through decisionMade, which lets only the first of them count. Each of
 * these closes the scene, and Hidden does the shared clean-up and calls the run's Continue. The
 * countdown and star row are separate views that the popup drives.
 */
#include "gameplay/play/Continue.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ads/AdHelper.h"
#include "app/analytics/AnalyticsHelper.h"
#include "app/bus/MessageBus.h"
#include "app/data/Localization.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/play/PlayAudio.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/ui/TweenAlpha.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/progress/LevelUpProgress.h"
#include "ui/navigation/SceneManager.h"

namespace Uni {
namespace {

using Vellora::KeyRush::SceneManager;
using Vellora::KeyRush::ProjectConstants::Scenes;

std::string Number(float value) { return std::to_string(static_cast<int>(std::lround(value))); }

// The one call to the ad front for a continue. Without an ad front no video can come, which the
// popup treats as a video that failed.
void ShowContinueVideo(std::function<void()> onWatched, std::function<void()> onFailed) {
  auto* ads = platform::Engine::Current().scene().FindComponent<Vellora::Utils::AdHelper>();
  if (!ads) {
    if (onFailed) onFailed();
    return;
  }
  ads->ShowRewardVideo(Vellora::Utils::RewardType::Continue, std::move(onWatched), std::move(onFailed));
}

}  // namespace

// ---- countdown ----

void CountdownView::Restart(float duration, float timePerStep, std::function<void()> onComplete) {
  // Drops the callback of a countdown still under way, so only the new one can fire.
  Stop();
  duration_ = std::max(duration, 0.f);
  step_ = timePerStep > 0 ? timePerStep : std::max(duration_, 1e-3f);
  remaining_ = duration_;
  elapsed_ = 0;
  // The small subtraction keeps float error from adding a step when the division comes out just
  // above a whole number. A duration of 5 with steps of 2 gives 3 steps, due at 2, 4 and 6, so
  // completion comes at 6 rather than 5. A duration of 0 gives no steps and completes on the first
  // Update.
  stepsTotal_ = static_cast<int>(std::ceil(duration_ / step_ - 1e-4f));
  stepsDone_ = 0;
  onComplete_ = std::move(onComplete);
  running_ = true;
  paused_ = false;
  node().SetActive(true);
  ShowRemaining();
  SetFill(1);
}

void CountdownView::Stop() {
  running_ = false;
  paused_ = false;
  onComplete_ = nullptr;
}

void CountdownView::Update() {
  if (!running_ || paused_) return;
  constexpr float kEps = 1e-5f;
  elapsed_ += platform::Engine::Current().time().deltaTime();
  SetFill(duration_ > 0 ? std::max(0.f, 1 - elapsed_ / duration_) : 0);
  // Steps fall due at step, 2 step, ...; a long frame may take several at once.
  while (stepsDone_ < stepsTotal_ && elapsed_ + kEps >= step_ * static_cast<float>(stepsDone_ + 1)) {
    ++stepsDone_;
    remaining_ -= step_;
    ShowRemaining();
  }
  if (stepsDone_ == stepsTotal_ && elapsed_ + kEps >= duration_) {
    running_ = false;
    // Moved out before the call because the callback may call Stop or Restart on this view, which
    // would otherwise replace the function while it runs.
    auto done = std::move(onComplete_);
    onComplete_ = nullptr;
    if (done) done();
  }
}

void CountdownView::ShowRemaining() {
  if (lbCountdown) lbCountdown->SetText(Number(std::max(remaining_, 0.f)));
}

void CountdownView::SetFill(float fill) {
  fill_ = fill;
  const size_t n = spriteCountdown.size();
  // Rounds up, so a sprite stays until its whole share has elapsed: with 3 sprites, a fill of 0.5
  // shows 2.
  const size_t shown = static_cast<size_t>(std::ceil(fill * static_cast<float>(n) - 1e-4f));
  for (size_t i = 0; i < n; ++i) spriteCountdown[i]->SetActive(i < shown);
}

// ---- star row ----

void RecordView::SetVisible(bool visible, float fadeDuration) {
  platform::Node* target = widget ? widget : &node();
  const float to = visible ? 1.f : 0.f;
  if (fadeDuration <= 0) {
    // A fade still running would go on changing the alpha after it is set here.
    if (auto* fade = target->GetComponent<platform::TweenAlpha>()) fade->Stop();
    target->SetAlpha(to);
    return;
  }
  platform::TweenAlpha::Begin(*target, fadeDuration, to);
}

// Without hideInactive, items past `num` keep their active state and still take up room in the
// row. With it, only the shown ones are laid out: two items sit at -0.5 and +0.5 times the
// spacing, three at -1, 0 and +1.
void RecordView::ShowNumRecord(int num, bool hideInactive) {
  const int n = static_cast<int>(recordItem.size());
  const int shown = std::clamp(num, 0, n);
  for (int i = 0; i < n; ++i)
    if (i < shown || hideInactive) recordItem[static_cast<size_t>(i)]->SetActive(i < shown);
  // Lay out what is shown, centred.
  const int laid = hideInactive ? shown : n;
  for (int i = 0; i < laid; ++i) {
    platform::Node& item = *recordItem[static_cast<size_t>(i)];
    platform::Vec3 p = item.localPosition();
    item.SetLocalPosition({(static_cast<float>(i) - static_cast<float>(laid - 1) / 2) * spacing, p.y, p.z});
  }
}

// ---- popup ----

OnManager* Continue::Run() const { return run_.get(); }

void Continue::OnEnableFS() {
  shown_ = true;
  decisionMade = false;
  // The callback holds a bare `this`; Hidden stops the countdown, which drops it.
  if (countdown) countdown->Restart(kCountdownSeconds, 1, [this] { FinishGame(); });
  if (!subscribed_) {
    Vellora::Utils::MessageBus::Instance().Subscribe(Vellora::Utils::MessageBusType::DiamondChanged, this,
                                                     &Continue::OnDiamondsChanged);
    subscribed_ = true;
  }
  PlayAudio::PlayEffect2(heart);
}

void Continue::OnSet(const Vellora::KeyRush::SceneData& data) {
  // Data of another type leaves the run from an earlier call in place.
  if (const auto* run = std::any_cast<OnManager*>(&data)) {
    gamePlay = *run;
    run_ = *run;
  }
  // Called directly to set the price once, without waiting for a diamond change.
  OnDiamondsChanged(nullptr);
  OnManager* run = Run();
  if (lbSupportiveMessage) {
    std::string text = Vellora::Utils::Localization::Instance().Get("pu_continue_supportive");
    const std::string value = std::to_string(run ? run->state().scoreToNextStar : 0);
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, value);
    lbSupportiveMessage->SetText(text);
    lbSupportiveMessage->node().SetActive(true);
  }
  if (starView) {
    starView->node().SetActive(true);
    starView->SetVisible(true, 0);
    // Shows one star more than the run has, the one the player could still reach.
    starView->ShowNumRecord((run ? run->state().nStars : 0) + 1, true);
  }
  Vellora::Utils::AnalyticsHelper::Instance().LogRewardVideoButtonShown("CONTINUE", watchAdText);
}

// The price is the per-popup price times the continue popup count, so it rises with that count.
// After a decision it stays fixed.
void Continue::OnDiamondsChanged(const Vellora::Utils::MessagePtr&) {
  if (decisionMade) return;
  priceToContinue = kPricePerPopup * Static::Instance().countContinuePopup;
  if (lbPriceToContinue) lbPriceToContinue->SetText("x " + std::to_string(priceToContinue));
}

void Continue::ContinueGame() {
  if (decisionMade || !shown_) return;
  Vellora::Utils::ProfileHelper& profile = Vellora::Utils::ProfileHelper::Instance();
  const int diamonds = profile.CurrentDiamond();
  // Too few diamonds is not a decision: the popup stays open with its countdown paused, and the
  // shop is opened with the price needed.
  if (diamonds < priceToContinue) {
    if (countdown) countdown->Pause();
    SceneManager::Instance().OpenPopup(Scenes::Shop, Vellora::KeyRush::SceneData(int32_t{priceToContinue}));
    return;
  }
  // Set before the charge, so a second tap cannot pay twice and a diamond message raised by the
  // charge cannot alter the price reported below.
  decisionMade = true;
  profile.SetCurrentDiamond(diamonds - priceToContinue);
  Vellora::Utils::LevelUpProgress::Instance().OnContinuePurchased(priceToContinue);
  Vellora::Utils::AnalyticsHelper::Instance().LogClickItem("Continue Game");
  if (countdown) countdown->Stop();
  SceneManager::Instance().CloseScene();
}

void Continue::WatchRewardVideo() {
  if (decisionMade || !shown_) return;
  Vellora::Utils::AnalyticsHelper::Instance().LogRewardVideoButtonClicked("CONTINUE", watchAdText);
  // The video can outlast the popup, so the callbacks hold a weak reference and do nothing once it
  // is gone.
  platform::WeakRef<Continue> self(this);
  ShowContinueVideo(
      [self] {
        if (Continue* c = self.get()) c->OnRewardVideoWatched();
      },
      [self] {
        if (Continue* c = self.get()) c->OnRewardVideoFailed();
      });
  // decisionMade is read again because a callback may already have run within the call above.
  if (countdown && !decisionMade) countdown->Pause();
}

// A video that ends after the popup was hidden or decided is ignored.
void Continue::OnRewardVideoWatched() {
  if (decisionMade || !shown_) return;
  decisionMade = true;
  if (countdown) countdown->Stop();
  SceneManager::Instance().CloseScene();
}

void Continue::OnRewardVideoFailed() {}

// Reached when the countdown runs out as well. Unlike the other two ways out, it also asks the run
// to show its result.
void Continue::FinishGame() {
  if (decisionMade || !shown_) return;
  // Giving up is a decision too: a late video or payment no longer counts.
  decisionMade = true;
  Vellora::Utils::AnalyticsHelper::Instance().LogClickItem("Finish Game");
  if (countdown) countdown->Stop();
  SceneManager::Instance().CloseScene();
  if (OnManager* run = Run()) run->ShowResult();
}

void Continue::OnHide() { Hidden(); }

void Continue::OnDisable() {
  SSController::OnDisable();
  Hidden();
}

// Both OnHide and OnDisable lead here, and shown_ lets only the first through, so the run's
// Continue is called once per showing.
void Continue::Hidden() {
  if (!shown_) return;
  shown_ = false;
  if (countdown) countdown->Stop();
  PlayAudio::StopEffect2();
  if (OnManager* run = Run()) run->Continue();
  // Checked first so that closing down does not call on a message bus that no longer exists.
  if (subscribed_ && Vellora::Utils::MessageBus::HasInstance())
    Vellora::Utils::MessageBus::Instance().Unsubscribe(Vellora::Utils::MessageBusType::DiamondChanged, this,
                                                       &Continue::OnDiamondsChanged);
  subscribed_ = false;
}

}  // namespace Uni
