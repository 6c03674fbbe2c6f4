/*
 * Plays a steady click and draws a flash shifted by a trial offset, so the player can bring the
 * two together. The slider, the step buttons, OnEnable and the builder all change the value
 * through SetTrialMs, and Update applies it from the next frame on. The settings are written only
 * by UseResult; Cancel closes without storing. Clicks and flashes are both counted from
 * firstHeard_, which keeps them on one rhythm.
 */
#include "ui/popups/calibration/VisualCalibrationPopUp.h"

#include <cmath>
#include <string>

#include "app/audio/AudioEffect.h"
#include "app/audio/GameSounds.h"
#include "app/audio/SyncSettings.h"
#include "app/data/Localization.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;

// Width of the allowed span in ms. It converts between an offset and the slider's position, where
// 0 is the smallest offset and 1 the largest.
constexpr int kRangeMs = SyncSettings::kMaxOffsetMs - SyncSettings::kMinOffsetMs;

double Now() { return platform::Engine::Current().time().realtimeSinceStartup(); }

}  // namespace

void VisualCalibrationPopUp::OnEnable() {
  SSController::OnEnable();
  // The start moment and the click count belong together, since HeardAt builds on both. A count of
  // 50 left from an earlier showing would keep the clicks silent for another 30 seconds.
  firstHeard_ = Now() + kFirstBeatSeconds;
  nextClick_ = 0;
  lit_ = false;
  SetTrialMs(SyncSettings::VisualOffsetMs());
}

void VisualCalibrationPopUp::SetTrialMs(int ms) {
  trialMs_ = SyncSettings::Allowed(ms);
  // The slider's change handler calls SetTrialMs, so the slider is moved without notifying;
  // otherwise this call would lead back into itself.
  if (slider)
    slider->SetValueWithoutNotify(static_cast<float>(trialMs_ - SyncSettings::kMinOffsetMs) / kRangeMs);
  ShowValue();
}

void VisualCalibrationPopUp::Step(int direction) { SetTrialMs(trialMs_ + direction * SyncSettings::kOffsetStepMs); }

void VisualCalibrationPopUp::ShowValue() {
  if (!lbValue) return;
  std::string text = Utils::Localization::Instance().Get("vcal_value");
  // A plus is put before values above zero only; a negative number brings its own sign.
  const std::string value = (trialMs_ > 0 ? "+" : "") + std::to_string(trialMs_);
  if (const size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, value);
  lbValue->SetText(text);
}

void VisualCalibrationPopUp::UseResult() {
  SyncSettings::SetVisualOffsetMs(trialMs_);
  Cancel();
}

// The tried value is simply dropped: the next OnEnable loads the stored offset again. UseResult
// stores first and then comes here only to close.
void VisualCalibrationPopUp::Cancel() {
  if (SSSceneManager::HasInstance()) SSSceneManager::Instance().Close(false, {});
}

void VisualCalibrationPopUp::Update() {
  platform::Engine& engine = platform::Engine::Current();
  const double now = Now();
  // Each click is played as far ahead of its moment as the sound device lags; a stall skips the
  // clicks it missed rather than playing them late.
  const double soundLag = engine.audio().OutputLatencyMs() / 1000.0;
  // A click has to start soundLag before it is to be heard. With firstHeard_ at 10.0 and a lag of
  // 0.1 s, click 2 is heard at 11.2 and therefore started at 11.1.
  while (now >= HeardAt(nextClick_) - soundLag) {
    // A click less than half a beat (0.3 s) late still sounds, an older one is only counted. As
    // clicks lie 0.6 s apart, at most one sounds per frame, however long the stall was.
    if (now - (HeardAt(nextClick_) - soundLag) < kBeatSeconds / 2)
      Utils::AudioEffect::Instance().PlaySound(Utils::GameSounds::kButtonClick);
    ++nextClick_;
  }
  // This frame's picture is seen when the game's known delay and the offset tried have passed.
  const double seen = now + engine.time().outputDelay() + trialMs_ / 1000.0;
  // A larger trial offset lets the flash be drawn earlier. At 9.97 with an output delay of 0.02 s
  // and a trial of +30 ms, the frame counts as seen at 10.02; with firstHeard_ at 10.0 that is
  // 0.02 s into the first beat.
  const double sinceFirst = seen - firstHeard_;
  const double intoBeat = sinceFirst - kBeatSeconds * std::floor(sinceFirst / kBeatSeconds);
  // At 1.25 s the rest is 1.25 - 1.2 = 0.05, inside the 0.1 s flash. Before the first beat floor
  // also gives a positive rest (-0.55 becomes 0.05), so the sign is checked separately to keep the
  // square dark.
  lit_ = sinceFirst >= 0 && intoBeat < kFlashSeconds;
  if (flash) flash->SetActive(lit_);
}

void BuildVisualCalibrationPopup(Node& root) {
  const Vec2 size{900, 1100};
  auto& popup = root.AddComponent<VisualCalibrationPopUp>();
  UiPopup frame = UiKit::PopupFrame(root, size, "vcal_title");
  UiKit::SpeakerIcon(*frame.badge, {0, 0, -0.3f}, 92, UiPalette::kAccent);
  // Captured by the handlers below as a plain pointer, so the component must outlive the buttons
  // and the slider.
  VisualCalibrationPopUp* owner = &popup;
  frame.close.button->onClick.Add([owner] { owner->Cancel(); });
  Node& card = *frame.card;
  UiKit::PopupMessage(card, 270, "vcal_hint");

  // A dim square that lights up on each click.
  Node& square = card.AddChild("square");
  square.SetLocalPosition({0, 50, -1});
  UiKit::Box(square, "Dark", {0, 0, 0.1f}, {260, 260}, Color::Rgb(0x2a2656), 24);
  Node& flash = square.AddChild("flash");
  UiKit::Box(flash, "Light", {0, 0, 0}, {260, 260}, Color::Rgb(0xfff3dc), 24);
  popup.flash = &flash;
  flash.SetActive(false);

  popup.lbValue = &UiKit::Text(card, "lbValue", {0, -140, -1}, "", 44, UiPalette::kText, true);

  Node& track = card.AddChild("slider");
  track.SetLocalPosition({0, -240, -1});
  popup.slider = &platform::Slider::Create(track, {480, 40}, Color::Rgb(0x2a2656), UiPalette::kAccent, Color::Rgb(0xffffff));
  // The step is given as a share of the whole range, so one notch of the slider equals one
  // kOffsetStepMs.
  popup.slider->SetStep(static_cast<float>(SyncSettings::kOffsetStepMs) / kRangeMs);
  popup.slider->onValueChanged.Add([owner](float v) {
    // The product is rounded, not cut off, because a float position can land just below the
    // intended millisecond.
    owner->SetTrialMs(SyncSettings::kMinOffsetMs + static_cast<int>(std::lround(v * kRangeMs)));
  });
  UiButton minus = UiKit::MakeButton(card, "btnDown", {-350, -240, -1}, {76, 76}, Color::Rgb(0x4a4390), "-", 48);
  minus.button->onClick.Add([owner] { owner->Step(-1); });
  UiButton plus = UiKit::MakeButton(card, "btnUp", {350, -240, -1}, {76, 76}, Color::Rgb(0x4a4390), "+", 48);
  plus.button->onClick.Add([owner] { owner->Step(1); });
  popup.btnUp = plus.node;

  UiButton use = UiKit::MakeLocalButton(card, "btnUse", {-200, -400, -1}, {340, 120}, Color::Rgb(0x1fa9dc), "cal_use", 44);
  use.button->onClick.Add([owner] { owner->UseResult(); });
  popup.btnUse = use.node;
  UiButton cancel = UiKit::MakeLocalButton(card, "btnCancel", {200, -400, -1}, {340, 120}, Color::Rgb(0x3b2f8a),
                                           "cal_cancel", 44);
  cancel.button->onClick.Add([owner] { owner->Cancel(); });
  popup.btnCancel = cancel.node;
  // Shown before its parts were made: they show the value from now on.
  popup.SetTrialMs(SyncSettings::VisualOffsetMs());
}

}  // namespace Vellora::KeyRush
