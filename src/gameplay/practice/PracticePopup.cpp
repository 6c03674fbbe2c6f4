#include "gameplay/practice/PracticePopup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/practice/PracticeSettings.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/ui/Button.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Uni {
namespace {

using platform::Color;
using platform::Node;
using Vellora::KeyRush::UiKit;
using Vellora::KeyRush::UiPalette;

}  // namespace

void PracticePopup::OnSet(const Vellora::KeyRush::SceneData& data) {
  chosen_ = false;
  const auto* request = std::any_cast<Request>(&data);
  song_ = request ? request->song : nullptr;
  run_ = request ? request->run : nullptr;
  // Where the player left off: the speed practised last, else three quarters.
  const double last = PracticeSettings::Instance().speed;
  speed_ = last < PracticeSettings::kMaxSpeed ? *PracticeSettings::SnapSpeed(std::max(last, PracticeSettings::kMinSpeed))
                                              : PracticeSettings::NextSpeed(last, false);
  if (lbSong) lbSong->SetText(song_ ? song_->name : std::string());
  ShowSpeed();
}

void PracticePopup::Step(int direction) {
  speed_ = std::clamp(speed_ + direction * PracticeSettings::kSpeedStep, PracticeSettings::kMinSpeed,
                      PracticeSettings::kMaxSpeed);
  speed_ = *PracticeSettings::SnapSpeed(speed_);
  ShowSpeed();
}

void PracticePopup::ShowSpeed() {
  if (lbSpeed) lbSpeed->SetText(std::to_string(static_cast<int>(std::lround(speed_ * 100))) + " %");
  if (btnSlower) btnSlower->SetActive(speed_ > PracticeSettings::kMinSpeed + 1e-9);
  if (btnFaster) btnFaster->SetActive(speed_ < PracticeSettings::kMaxSpeed - 1e-9);
}

void PracticePopup::Begin() {
  if (chosen_ || !song_) return;
  chosen_ = true;
  Vellora::KeyRush::SSSceneManager::Instance().Close(false);
}

void PracticePopup::Cancel() {
  if (chosen_) return;
  Vellora::KeyRush::SSSceneManager::Instance().Close(false);
}

void PracticePopup::OnHide() {
  OnManager* run = run_.get();
  if (!chosen_) {
    if (run) run->ResumeRun();
    return;
  }
  const PracticeRun practice{song_, speed_};
  platform::Log::Info("Practice: " + song_->storeID + " at " + std::to_string(std::lround(speed_ * 100)) + "%");
  if (run) {
    run->StartPractice(practice);
    return;
  }
  // From the song list: a practice costs no life, so it opens the play screen at once.
  if (Vellora::KeyRush::GameManager::HasInstance()) Vellora::KeyRush::GameManager::Instance().SessionData().song = song_;
  Vellora::KeyRush::SceneManager::Instance().OpenScene(Vellora::KeyRush::ProjectConstants::Scenes::OnManager, practice);
}

void BuildPracticePopup(Node& root) {
  Vellora::KeyRush::UiPopup frame = UiKit::PopupFrame(root, {820, 760}, "practice_title");
  UiKit::NoteIcon(*frame.badge, {0, 0, -0.3f}, 84, UiPalette::kAccent);
  PracticePopup& popup = root.AddComponent<PracticePopup>();
  PracticePopup* p = &popup;
  frame.close.button->onClick.Add([p] { p->Cancel(); });
  Node& card = *frame.card;
  popup.lbSong = &UiKit::Text(card, "lbSong", {0, 140, -1}, "", 44, UiPalette::kText, true);
  popup.lbSong->SetMaxWidth(700);
  UiKit::LocalText(card, "lbSpeedCaption", {0, 70, -1}, "practice_speed", 36, UiPalette::kTextDim, false);
  popup.lbSpeed = &UiKit::Text(card, "lbSpeed", {0, -15, -1}, "", 72, UiPalette::kAccent, true);
  auto slower = UiKit::MakeButton(card, "btnSlower", {-250, -15, -1}, {110, 110}, Color::Rgb(0x4a4390), "-", 64);
  slower.button->onClick.Add([p] { p->Step(-1); });
  popup.btnSlower = slower.node;
  auto faster = UiKit::MakeButton(card, "btnFaster", {250, -15, -1}, {110, 110}, Color::Rgb(0x4a4390), "+", 64);
  faster.button->onClick.Add([p] { p->Step(1); });
  popup.btnFaster = faster.node;
  auto start = UiKit::MakeLocalButton(card, "btnStart", {0, -155, -1}, {600, 130}, UiPalette::kOrange, "practice_start", 52);
  start.button->onClick.Add([p] { p->Begin(); });
  popup.btnStart = start.node;
  auto cancel = UiKit::MakeLocalButton(card, "btnCancel", {0, -290, -1}, {600, 100}, UiPalette::kCardRaised, "cal_cancel", 44);
  cancel.button->onClick.Add([p] { p->Cancel(); });
}

}  // namespace Uni
