/*
 * Plays a steady click, times the player's taps against it and offers the audio offset that
 * results. Update plays the clicks and passes touches and keys to Tap, which stores one deviation
 * per accepted tap; the twentieth calls Finish, which evaluates the list and shows either the use
 * or the again button. Restart clears the previous attempt and runs from OnEnable as well as from
 * the again button. Moments are seconds on the engine's realtime clock, deviations are
 * milliseconds.
 */
#include "ui/popups/calibration/CalibrationPopUp.h"

#include <cmath>
#include <string>

#include "app/audio/AudioEffect.h"
#include "app/audio/GameSounds.h"
#include "app/audio/SyncSettings.h"
#include "app/data/Localization.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Key;
using platform::Node;
using platform::Vec2;

// The keys that tap: the lanes' keys, as in a run, and Space and Return.
constexpr Key kTapKeys[] = {Key::D, Key::F, Key::J, Key::K, Key::Left, Key::Down, Key::Up, Key::Right, Key::Space, Key::Return};

double Now() { return platform::Engine::Current().time().realtimeSinceStartup(); }

// Each value replaces every mark with its index. The search goes on behind the inserted value, so
// a value that itself contains the mark cannot make the loop endless.
std::string Fill(std::string text, const std::vector<std::string>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string mark = "{" + std::to_string(i) + "}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + values[i].size()))
      text.replace(at, mark.size(), values[i]);
  }
  return text;
}

// The plus is added only above zero: 15 becomes +15, 0 stays 0, and -15 brings its own minus.
std::string Signed(long ms) { return (ms > 0 ? "+" : "") + std::to_string(ms); }

}  // namespace

void CalibrationPopUp::OnEnable() {
  SSController::OnEnable();
  Restart();
}

// Clicks and taps are cleared together. Tap ignores everything while clicksHeard_ is empty, so
// taps made before the first new click count for nothing.
void CalibrationPopUp::Restart() {
  clicksHeard_.clear();
  deviations_.clear();
  result_ = {};
  collecting_ = true;
  nextBeat_ = Now() + kFirstBeatSeconds;
  // The builder sets these pointers only after it has added the component, so each is checked
  // before use.
  if (lbResult) lbResult->node().SetActive(false);
  if (btnUse) btnUse->SetActive(false);
  if (btnAgain) btnAgain->SetActive(false);
  ShowProgress();
}

// Measures the tap against the nearest click listed so far. With clicks heard at 10.00 and 10.60,
// a tap at 10.65 is 0.05 s from the second and stores +50 ms. On a tie the earlier click stays, as
// the comparison is strict.
void CalibrationPopUp::Tap(double time) {
  if (!collecting_ || clicksHeard_.empty()) return;
  double nearest = clicksHeard_.front();
  for (double c : clicksHeard_)
    if (std::abs(time - c) < std::abs(time - nearest)) nearest = c;
  deviations_.push_back((time - nearest) * 1000.0);
  ShowProgress();
  // Four warm-up taps and sixteen counted ones make twenty. Finish clears collecting_, so further
  // taps from the same frame return at the top of this method.
  if (static_cast<int>(deviations_.size()) >= CalibrationResult::kWarmUpTaps + CalibrationResult::kCountedTaps)
    Finish();
}

void CalibrationPopUp::Finish() {
  collecting_ = false;
  // The whole list is passed, warm-up taps included, because Evaluate expects them in front.
  result_ = CalibrationResult::Evaluate(deviations_);
  const Utils::Localization& texts = Utils::Localization::Instance();
  const std::string spread = std::to_string(std::lround(result_.spreadMs));
  if (lbResult) {
    // Beside the suggestion, what the sound device says of its own delay: the offset should come out
    // near it, and a device that says nothing is why one is needed.
    const platform::MusicPlayer& player = platform::Engine::Current().musicPlayer();
    const std::string device = Fill(texts.Get(player.OutputLatencyReported() ? "cal_device" : "cal_device_assumed"),
                                    {std::to_string(std::lround(player.OutputLatencyMs()))});
    lbResult->SetText((result_.suggestedMs ? Fill(texts.Get("cal_result"), {Signed(*result_.suggestedMs), spread})
                                           : Fill(texts.Get("cal_uneven"), {spread})) +
                      "\n" + device);
    lbResult->node().SetActive(true);
  }
  // Both buttons stand on the same spot of the card, so exactly one of them is shown here.
  if (btnUse) btnUse->SetActive(result_.suggestedMs.has_value());
  if (btnAgain) btnAgain->SetActive(!result_.suggestedMs);
  ShowProgress();
}

void CalibrationPopUp::ShowProgress() {
  if (!lbProgress) return;
  const Utils::Localization& texts = Utils::Localization::Instance();
  const int taps = static_cast<int>(deviations_.size());
  // Three taps fill in 3 and 4; the fourth switches to the other text with 0 and 16, and the
  // twentieth ends it at 16 and 16.
  if (taps < CalibrationResult::kWarmUpTaps)
    lbProgress->SetText(Fill(texts.Get("cal_warmup"), {std::to_string(taps), std::to_string(CalibrationResult::kWarmUpTaps)}));
  else
    lbProgress->SetText(Fill(texts.Get("cal_progress"), {std::to_string(taps - CalibrationResult::kWarmUpTaps),
                                                         std::to_string(CalibrationResult::kCountedTaps)}));
}

void CalibrationPopUp::UseResult() {
  // Without a suggestion the stored offset is left alone; the popup closes either way.
  if (result_.suggestedMs) SyncSettings::SetAudioOffsetMs(*result_.suggestedMs);
  Cancel();
}

void CalibrationPopUp::Cancel() {
  // Stops the clicks and the tap handling at once, even if Update still runs while the popup is
  // closing.
  collecting_ = false;
  if (SSSceneManager::HasInstance()) SSSceneManager::Instance().Close(false, {});
}

void CalibrationPopUp::Update() {
  const double now = Now();
  const double frame = platform::Engine::Current().time().unscaledDeltaTime();
  if (collecting_) {
    // The click of this beat; a stall skips the beats it missed rather than clicking twice.
    if (now >= nextBeat_) {
      Utils::AudioEffect::Instance().PlaySound(Utils::GameSounds::kButtonClick);
      // The click is heard one output latency after it is started: at 12.00 with 40 ms of latency
      // it is listed as 12.04. The moment comes from now, not nextBeat_, because the sound starts
      // with this frame. nextBeat_ itself moves in whole beats, so a late frame does not shift the
      // rhythm: due at 12.0 and reached at 13.3, the next beat is 13.8.
      clicksHeard_.push_back(now + platform::Engine::Current().audio().OutputLatencyMs() / 1000.0);
      while (nextBeat_ <= now) nextBeat_ += kBeatSeconds;
      // The part above 1 shrinks by exp(-8 * frame), which makes the fading independent of the
      // frame rate: after a tenth of a second 0.35 is down to about 0.16.
      pulse_ = 1.35;
    }
    // Taps are read after the click was listed, so one in the same frame can be matched with it.
    // Each is passed on with its own input time rather than the frame's.
    const platform::Input& input = platform::Engine::Current().input();
    for (const platform::Touch& t : input.touches())
      if (t.phase == platform::TouchPhase::Began) Tap(t.time);
    for (Key key : kTapKeys)
      if (input.GetKeyDown(key)) Tap(input.GetKeyTime(key));
  }
  // The marker swells on each click and settles back.
  pulse_ = 1 + (pulse_ - 1) * std::exp(-frame * 8);
  if (marker) marker->SetLocalScale({static_cast<float>(pulse_), static_cast<float>(pulse_)});
}

void BuildCalibrationPopup(Node& root) {
  const Vec2 size{900, 1100};
  auto& popup = root.AddComponent<CalibrationPopUp>();
  UiPopup frame = UiKit::PopupFrame(root, size, "cal_title");
  UiKit::SpeakerIcon(*frame.badge, {0, 0, -0.3f}, 92, UiPalette::kAccent);
  // The button handlers keep this plain pointer, so the component has to live as long as the
  // buttons can be pressed.
  CalibrationPopUp* owner = &popup;
  frame.close.button->onClick.Add([owner] { owner->Cancel(); });
  Node& card = *frame.card;
  UiKit::PopupMessage(card, 270, "cal_hint");

  Node& marker = card.AddChild("marker");
  marker.SetLocalPosition({0, 50, -1});
  UiKit::Box(marker, "Ring", {0, 0, 0.1f}, {230, 230}, Color::Rgb(0x37d6ff, 0.35f), 115);
  UiKit::Box(marker, "Dot", {0, 0, 0}, {160, 160}, UiPalette::kAccent, 80);
  popup.marker = &marker;

  popup.lbProgress = &UiKit::Text(card, "lbProgress", {0, -140, -1}, "", 44, UiPalette::kText, true);
  popup.lbResult = &UiKit::Text(card, "lbResult", {0, -230, -1}, "", 38, UiPalette::kText);
  popup.lbResult->SetMaxWidth(800);

  UiButton use = UiKit::MakeLocalButton(card, "btnUse", {-200, -400, -1}, {340, 120}, Color::Rgb(0x1fa9dc), "cal_use", 44);
  use.button->onClick.Add([owner] { owner->UseResult(); });
  popup.btnUse = use.node;
  use.node->SetActive(false);
  // Takes the same place as btnUse. Both start hidden, and Finish decides which one appears.
  UiButton again = UiKit::MakeLocalButton(card, "btnAgain", {-200, -400, -1}, {340, 120}, Color::Rgb(0x1fa9dc),
                                          "cal_again", 44);
  again.button->onClick.Add([owner] { owner->Restart(); });
  popup.btnAgain = again.node;
  again.node->SetActive(false);
  UiButton cancel = UiKit::MakeLocalButton(card, "btnCancel", {200, -400, -1}, {340, 120}, Color::Rgb(0x3b2f8a),
                                           "cal_cancel", 44);
  cancel.button->onClick.Add([owner] { owner->Cancel(); });
}

}  // namespace Vellora::KeyRush
