/*
 * Adds two kinds of input to settings rows: a volume slider, and four buttons that rebind the lane
 * keys. A rebind starts in Choose, which raises the shared keyCapture flag; Update then looks for
 * a key press and hands it to LaneKeyMap, and LateUpdate ends the capture. A refused key keeps the
 * capture open and turns the row's caption into the reason for a while. Refresh redraws buttons
 * and caption from this state, so the fields have to be set before it is called.
 */
#include "ui/screens/SettingsInputRows.h"

#include <cmath>
#include <string>

#include "app/audio/VolumeSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/KeyNames.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "app/data/Localization.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/screens/LocalizedLabel.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Key;

constexpr Color kKeyFace = Color::Rgb(0x4a4390);
constexpr Color kChoosingFace = Color::Rgb(0x1fa9dc);
constexpr Color kRefusedFace = Color::Rgb(0xe8335a);

}  // namespace

platform::Slider& AddVolumeSlider(platform::Node& row, VolumeKind kind) {
  // The caption moves up to y 18 and shrinks to 38 to make room for the slider at y -22. A row
  // without a caption still gets its slider.
  if (platform::Node* caption = row.Find("Caption")) {
    platform::Vec3 p = caption->localPosition();
    caption->SetLocalPosition({p.x, 18, p.z});
    if (auto* label = caption->GetComponent<platform::Label>()) label->SetFontSize(38);
  }
  platform::Node& n = row.AddChild(kind == VolumeKind::Music ? "MusicVolume" : "EffectsVolume");
  n.SetLocalPosition({-195, -22, -1});
  platform::Slider& slider =
      platform::Slider::Create(n, {300, 12}, Color::Rgb(0x15122f), UiPalette::kAccent, UiPalette::kText);
  platform::Label& value = UiKit::Text(row, "lbVolume", {0, -22, -1}, "", 28, UiPalette::kTextDim, true,
                                       platform::TextAlign::Left);
  const bool music = kind == VolumeKind::Music;
  const int now = music ? VolumeSettings::Music() : VolumeSettings::Effects();
  // The slider works in 0 to 1 and the setting in 0 to kMax. Setting the start value without
  // notifying keeps the opening of the screen from counting as a change.
  slider.SetValueWithoutNotify(static_cast<float>(now) / VolumeSettings::kMax);
  value.SetText(std::to_string(now));
  platform::Label* shown = &value;
  slider.onValueChanged.Add([music, shown](float v) {
    // Rounds to the nearest step: with a kMax of 100, a slider at 0.734 gives 73. The label shows
    // the value the setter returns, not the one asked for.
    const int volume = static_cast<int>(std::lround(v * VolumeSettings::kMax));
    const int kept = music ? VolumeSettings::SetMusic(volume, false) : VolumeSettings::SetEffects(volume, false);
    shown->SetText(std::to_string(kept));
  });
  // Written once the finger lets go, not on every step of a drag.
  slider.onReleased.Add([](float) { platform::Engine::Current().preferences().Save(); });
  return slider;
}

// Also works while another lane is being chosen: the choice moves over. Clearing the refusal first
// lets Refresh bring the caption back at once.
void LaneKeysRow::Choose(int lane) {
  lane_ = lane;
  refusal_ = LaneKeyMap::Refusal::None;
  refusedFor_ = 0;
  ending_ = false;
  GroupHomeSceneManager::Instance().keyCapture = true;
  Refresh();
}

void LaneKeysRow::Reset() {
  LaneKeyMap::Reset();
  lane_ = -1;
  Refresh();
}

void LaneKeysRow::SayWhyRefused(Key key) {
  if (!caption) return;
  const std::array<Key, 4> keys = LaneKeyMap::Keys();
  std::string text;
  if (refusal_ == LaneKeyMap::Refusal::Taken) {
    size_t lane = 0;
    while (lane < 4 && keys[lane] != key) ++lane;
    text = Utils::Localization::Instance().Get("set_key_taken");
    // The lane number is filled in by hand because FormatText is given just the key's symbol.
    // Lanes count from 1 for the player, so index 2 reads 3.
    if (auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, std::to_string(lane + 1));
  } else {
    text = Utils::Localization::Instance().Get("set_key_reserved");
  }
  text = FormatText(std::move(text), platform::KeySymbol(key));
  // The caption's own size is noted once. On a second refusal in a row the label already has the
  // reduced size, and reading it again would lose the original.
  captionSize_ = captionSize_ > 0 ? captionSize_ : caption->fontSize();
  caption->SetText(text);
  caption->SetFontSize(UiKit::FitFontSize(text, caption->maxWidth(), std::min(captionSize_, 34.f), true));
  caption->SetColor(kRefusedFace);
  showingWhy_ = true;
}

void LaneKeysRow::Refresh() {
  // While the refusal time still runs, the reason stays and only the buttons are redrawn.
  if (showingWhy_ && refusedFor_ <= 0 && caption) {
    // The row's own caption again, in the language in force.
    showingWhy_ = false;
    caption->SetFontSize(captionSize_);
    caption->SetColor(UiPalette::kText);
    if (auto* localized = caption->node().GetComponent<LocalizedLabel>()) localized->Refresh();
  }
  const std::array<Key, 4> keys = LaneKeyMap::Keys();
  for (size_t i = 0; i < 4; ++i) {
    const bool choosing = static_cast<int>(i) == lane_;
    if (keyLabels[i]) keyLabels[i]->SetText(choosing ? "?" : platform::KeySymbol(keys[i]));
    if (keyFaces[i]) keyFaces[i]->SetColor(choosing ? (refusedFor_ > 0 ? kRefusedFace : kChoosingFace) : kKeyFace);
  }
}

void LaneKeysRow::Update() {
  if (refusedFor_ > 0) {
    refusedFor_ -= platform::Engine::Current().time().unscaledDeltaTime();
    if (refusedFor_ <= 0) Refresh();
  }
  // Once a key has been taken, further presses wait for LateUpdate to close the capture.
  if (lane_ < 0 || ending_) return;
  const platform::Input& input = platform::Engine::Current().input();
  for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
    const Key key = static_cast<Key>(k);
    // Alt and Shift are passed over, so holding one neither ends the choice nor counts as a
    // refusal.
    if (!input.GetKeyDown(key) || key == Key::Alt || key == Key::Shift) continue;
    if (key == Key::Escape) {
      ending_ = true;  // the back key of this frame is ours; the capture ends after it
      return;
    }
    refusal_ = LaneKeyMap::Set(lane_, key);
    if (refusal_ == LaneKeyMap::Refusal::None) {
      ending_ = true;
      return;
    }
    platform::Log::Info(std::string("Lane key refused: ") + platform::KeyName(key) +
                        (refusal_ == LaneKeyMap::Refusal::Taken ? " is another lane's" : " is the game's own"));
    // The time is set before Refresh, which would otherwise paint the button in the choosing
    // colour. lane_ stays set, so the player can press another key straight away.
    refusedFor_ = kRefusedSeconds;
    Refresh();
    SayWhyRefused(key);
    return;
  }
}

void LaneKeysRow::LateUpdate() {
  if (!ending_) return;
  ending_ = false;
  lane_ = -1;
  // Lowered here and not in Update, so that code checking the flag later in the same frame's
  // Update does not react to the key just taken.
  GroupHomeSceneManager::Instance().keyCapture = false;
  Refresh();
}

// A row hidden in the middle of a choice gets no LateUpdate to end it, so the flag is lowered
// here. HasInstance avoids reaching for a manager that is already gone.
void LaneKeysRow::OnDisable() {
  if (lane_ < 0) return;
  lane_ = -1;
  ending_ = false;
  if (GroupHomeSceneManager::HasInstance()) GroupHomeSceneManager::Instance().keyCapture = false;
}

void BuildLaneKeysRow(platform::Node& row) {
  LaneKeysRow& keys = row.AddComponent<LaneKeysRow>();
  LaneKeysRow* owner = &keys;
  for (int lane = 0; lane < 4; ++lane) {
    // The buttons stand at -50, 38, 126 and 214. The question mark is a placeholder until the
    // Refresh at the end writes the stored keys.
    UiButton b = UiKit::MakeButton(row, "btnLaneKey" + std::to_string(lane), {-50 + 88 * static_cast<float>(lane), 0, -1},
                                   {80, 76}, kKeyFace, "?", 40);
    b.button->onClick.Add([owner, lane] { owner->Choose(lane); });
    keys.keyLabels[static_cast<size_t>(lane)] = b.label;
    keys.keyFaces[static_cast<size_t>(lane)] = b.face;
  }
  UiButton reset = UiKit::MakeLocalButton(row, "btnLaneKeysReset", {372, 0, -1}, {176, 76}, Color::Rgb(0x2a2656),
                                          "set_reset", 28);
  reset.label->SetMaxWidth(164);
  reset.button->onClick.Add([owner] { owner->Reset(); });
  if (platform::Node* caption = row.Find("Caption")) keys.caption = caption->GetComponent<platform::Label>();
  keys.Refresh();
}

}  // namespace Vellora::KeyRush
