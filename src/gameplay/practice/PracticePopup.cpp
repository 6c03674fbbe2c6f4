/*
 * Lets the player pick a speed and a section of a song, then starts the practice.
 * BuildPracticePopup creates the widgets and wires them to the methods, and OnSet fills them for
 * one song. The sliders and buttons change speed_, fromS_ and toS_, and ShowSpeed and ShowSection
 * redraw from those values. Begin and Cancel merely close the popup; OnHide then reads chosen_ and
 * either starts the practice or resumes the run behind it.
 */
#include "gameplay/practice/PracticePopup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/play/OnSSong.h"
#include "gameplay/practice/PracticeSettings.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "song/import/ImportLibrary.h"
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
  // The pointer form of any_cast gives null for data of another type. The popup then has no song,
  // and Begin does nothing.
  const auto* request = std::any_cast<Request>(&data);
  song_ = request ? request->song : nullptr;
  run_ = request ? request->run : nullptr;
  // Where the player left off: the speed practised last, else three quarters.
  const double last = PracticeSettings::Instance().speed;
  // A stored speed is raised to at least kMinSpeed before snapping, since the snapped result is
  // dereferenced directly. Full speed or more takes the next speed down instead.
  speed_ = last < PracticeSettings::kMaxSpeed ? *PracticeSettings::SnapSpeed(std::max(last, PracticeSettings::kMinSpeed))
                                              : PracticeSettings::NextSpeed(last, false);
  if (lbSong) lbSong->SetText(song_ ? song_->name : std::string());
  ShowSpeed();
  // Has to run before toS_ is set, because it works out songSeconds_.
  LoadStrip();
  fromS_ = 0;
  toS_ = songSeconds_;
  ShowSection();
}

// Measures the song by its notes, not its audio. With no song or no notes songSeconds_ stays 0,
// and the section setters then do nothing.
void PracticePopup::LoadStrip() {
  // The tiles' times: an imported song's own, else the note file's.
  std::vector<float> starts;
  songSeconds_ = 0;
  namespace Import = Vellora::KeyRush::Import;
  if (!song_) {
  } else if (const Import::ImportedSong* imported = Import::ImportLibrary::Instance().Find(song_->storeID)) {
    for (const auto& n : imported->notes) {
      starts.push_back(n.timeMs);
      // The maximum over every note's end, because a long note can outlast later ones: 10 s plus 3
      // s ends after 11 s plus 0.5 s.
      songSeconds_ = std::max(songSeconds_, (n.timeMs + n.durationMs) / 1000.0);
    }
  } else if (const std::optional<OnSSong> notes = OnSSong::FromResource(OnSSong::ResourcePath(song_->storeID))) {
    for (const auto& n : notes->notes) {
      starts.push_back(n.timeMs);
      songSeconds_ = std::max(songSeconds_, (n.timeMs + n.durationMs) / 1000.0);
    }
  }
  std::array<int, kStripColumns> counts{};
  for (float t : starts)
    if (songSeconds_ > 0)
      ++counts[static_cast<size_t>(std::clamp(static_cast<int>(t / 1000 / songSeconds_ * kStripColumns), 0, kStripColumns - 1))];
  // At least 1, so that a song without tiles does not divide by zero below.
  const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
  // Heights are relative to the fullest column: with a peak of 8, a column of 4 gets 0.2 + 0.8 *
  // 0.5 = 0.6. Empty columns keep a thin 0.05 stub.
  for (size_t i = 0; i < stripColumns.size(); ++i)
    if (stripColumns[i])
      stripColumns[i]->SetLocalScale({1, counts[i] == 0 ? 0.05f : 0.2f + 0.8f * static_cast<float>(counts[i]) / most});
  // Offered only where FromLastMiss will find an entry for this song.
  if (btnLastMiss) btnLastMiss->SetActive(song_ && PracticeSettings::Instance().lastMissS.contains(song_->storeID));
}

double PracticePopup::Snap(double seconds) const {
  // Clamped after rounding, so the song's end can be reached even off the grid: with a 0.5 s grid,
  // 60.3 would round to 60.5 and come back to 60.3.
  return std::clamp(std::round(seconds / kGridSeconds) * kGridSeconds, 0.0, songSeconds_);
}

void PracticePopup::SetFrom(float share) {
  if (songSeconds_ <= 0) return;
  // Stops early enough to leave room for the shortest section. If that were 2 s in a 60 s song,
  // dragging fully right gives 58 and the next line pushes the end to 60. A song shorter than that
  // keeps its start at 0.
  fromS_ = std::min(Snap(share * songSeconds_), std::max(0.0, songSeconds_ - kShortestSectionS));
  if (toS_ - fromS_ < kShortestSectionS) toS_ = std::min(songSeconds_, fromS_ + kShortestSectionS);
  ShowSection();
}

void PracticePopup::SetTo(float share) {
  if (songSeconds_ <= 0) return;
  // The mirror of SetFrom: the end stays far enough from 0 for the shortest section to fit, and
  // the start is moved back when the two come too close.
  toS_ = std::max(Snap(share * songSeconds_), std::min(songSeconds_, kShortestSectionS));
  if (toS_ - fromS_ < kShortestSectionS) fromS_ = std::max(0.0, toS_ - kShortestSectionS);
  ShowSection();
}

void PracticePopup::FromLastMiss() {
  if (!song_ || songSeconds_ <= 0) return;
  const auto miss = PracticeSettings::Instance().lastMissS.find(song_->storeID);
  if (miss == PracticeSettings::Instance().lastMissS.end()) return;
  // The window around the miss is cut at both ends of the song.
  fromS_ = Snap(std::max(0.0, miss->second - kBeforeMissS));
  toS_ = Snap(std::min(songSeconds_, miss->second + kAfterMissS));
  // Widened backwards, since the end may already be the song's last moment.
  if (toS_ - fromS_ < kShortestSectionS) fromS_ = std::max(0.0, toS_ - kShortestSectionS);
  ShowSection();
}

// Redraws both sliders, the band and the text from fromS_ and toS_, so snapping and a pushed
// opposite end become visible. A song of length 0 shows as the full range.
void PracticePopup::ShowSection() {
  const float from = songSeconds_ > 0 ? static_cast<float>(fromS_ / songSeconds_) : 0;
  const float to = songSeconds_ > 0 ? static_cast<float>(toS_ / songSeconds_) : 1;
  // Without notifying, as a change event would call SetFrom or SetTo, which call this method
  // again.
  if (fromSlider) fromSlider->SetValueWithoutNotify(from);
  if (toSlider) toSlider->SetValueWithoutNotify(to);
  if (selection) {
    // The band is built as wide as the strip, then moved and scaled. A section from 0.5 to 1 is
    // centred a quarter of the width right of the middle at scale 0.5.
    selection->SetLocalPosition({kStripWidth * ((from + to) / 2 - 0.5f), 0, 0.05f});
    // The lower bound keeps a very short section visible.
    selection->SetLocalScale({std::max(0.01f, to - from), 1});
  }
  if (!lbSection) return;
  const Vellora::Utils::Localization& texts = Vellora::Utils::Localization::Instance();
  if (WholeSong()) {
    lbSection->SetText(texts.Get("practice_whole"));
    return;
  }
  auto clock = [](double s) {
    // Rounded to whole tenths before splitting, so carries work: 83.4 s is 834 tenths and reads
    // 1:23.4, while 59.96 s becomes 600 and reads 1:00.0, not 0:60.0.
    const int tenths = static_cast<int>(std::lround(s * 10));
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
    return std::string(text);
  };
  std::string text = texts.Get("practice_range");
  // Each placeholder is looked up by itself, so a translation may swap their order or leave one
  // out.
  if (const size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, clock(fromS_));
  if (const size_t at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, clock(toS_));
  lbSection->SetText(text);
}

void PracticePopup::Step(int direction) {
  speed_ = std::clamp(speed_ + direction * PracticeSettings::kSpeedStep, PracticeSettings::kMinSpeed,
                      PracticeSettings::kMaxSpeed);
  // Snapped again after adding the step, so rounding errors do not build up over many taps.
  speed_ = *PracticeSettings::SnapSpeed(speed_);
  ShowSpeed();
}

void PracticePopup::ShowSpeed() {
  if (lbSpeed) lbSpeed->SetText(std::to_string(static_cast<int>(std::lround(speed_ * 100))) + " %");
  // The small margin hides the button at the limit even if the speed is a rounding error away from
  // it.
  if (btnSlower) btnSlower->SetActive(speed_ > PracticeSettings::kMinSpeed + 1e-9);
  if (btnFaster) btnFaster->SetActive(speed_ < PracticeSettings::kMaxSpeed - 1e-9);
}

void PracticePopup::Begin() {
  if (chosen_ || !song_) return;
  // Set before closing because OnHide decides by it; it also makes a second tap, or a late Cancel,
  // do nothing.
  chosen_ = true;
  Vellora::KeyRush::SSSceneManager::Instance().Close(false);
}

void PracticePopup::Cancel() {
  if (chosen_) return;
  Vellora::KeyRush::SSSceneManager::Instance().Close(false);
}

// Reached by every way of closing. Without a choice a paused run resumes; with one, that run turns
// into the practice, or the play screen opens if there was no run.
void PracticePopup::OnHide() {
  OnManager* run = run_.get();
  if (!chosen_) {
    if (run) run->ResumeRun();
    return;
  }
  // song_ is not null here, because Begin refuses to set chosen_ without a song.
  PracticeRun practice{song_, speed_};
  // For the whole song the loop fields keep their defaults and repeat is not set.
  if (!WholeSong()) {
    practice.loopFromS = fromS_;
    practice.loopToS = toS_;
    practice.repeat = true;
  }
  platform::Log::Info("Practice: " + song_->storeID + " at " + std::to_string(std::lround(speed_ * 100)) + "%" +
                      (WholeSong() ? std::string() : ", " + std::to_string(fromS_) + " s to " + std::to_string(toS_) + " s"));
  if (run) {
    run->StartPractice(practice);
    return;
  }
  // From the song list: a practice costs no life, so it opens the play screen at once.
  if (Vellora::KeyRush::GameManager::HasInstance()) Vellora::KeyRush::GameManager::Instance().SessionData().song = song_;
  Vellora::KeyRush::SceneManager::Instance().OpenScene(Vellora::KeyRush::ProjectConstants::Scenes::OnManager, practice);
}

void BuildPracticePopup(Node& root) {
  Vellora::KeyRush::UiPopup frame = UiKit::PopupFrame(root, {820, 1120}, "practice_title");
  UiKit::NoteIcon(*frame.badge, {0, 0, -0.3f}, 84, UiPalette::kAccent);
  PracticePopup& popup = root.AddComponent<PracticePopup>();
  PracticePopup* p = &popup;
  // The handlers capture the raw pointer, so the popup component must live as long as its widgets
  // can fire.
  frame.close.button->onClick.Add([p] { p->Cancel(); });
  Node& card = *frame.card;
  popup.lbSong = &UiKit::Text(card, "lbSong", {0, 305, -1}, "", 44, UiPalette::kText, true);
  popup.lbSong->SetMaxWidth(700);
  UiKit::LocalText(card, "lbSpeedCaption", {0, 245, -1}, "practice_speed", 36, UiPalette::kTextDim, false);
  popup.lbSpeed = &UiKit::Text(card, "lbSpeed", {0, 165, -1}, "", 72, UiPalette::kAccent, true);
  auto slower = UiKit::MakeButton(card, "btnSlower", {-250, 165, -1}, {110, 110}, Color::Rgb(0x4a4390), "-", 64);
  slower.button->onClick.Add([p] { p->Step(-1); });
  popup.btnSlower = slower.node;
  auto faster = UiKit::MakeButton(card, "btnFaster", {250, 165, -1}, {110, 110}, Color::Rgb(0x4a4390), "+", 64);
  faster.button->onClick.Add([p] { p->Step(1); });
  popup.btnFaster = faster.node;

  // The section: its times, the strip of the song's tiles with the section's band, and its ends.
  popup.lbSection = &UiKit::Text(card, "lbSection", {0, 80, -1}, "", 38, UiPalette::kText, true);
  Node& strip = card.AddChild("strip");
  strip.SetLocalPosition({0, 5, -1});
  UiKit::Box(strip, "Back", {0, 0, 0.1f}, {PracticePopup::kStripWidth + 20, 90}, Color::Rgb(0x15122f), 12);
  Node& band = strip.AddChild("selection");
  // Built at full strip width, which lets ShowSection use the section's share directly as the
  // scale.
  UiKit::Box(band, "Band", {0, 0, 0}, {PracticePopup::kStripWidth, 90}, Color::Rgb(0x37d6ff, 0.30f), 0);
  popup.selection = &band;
  const float column = PracticePopup::kStripWidth / PracticePopup::kStripColumns;
  for (int i = 0; i < PracticePopup::kStripColumns; ++i) {
    Node& bar = strip.AddChild("Column" + std::to_string(i));
    // Grows up from the strip's floor.
    bar.SetLocalPosition({-PracticePopup::kStripWidth / 2 + column * (static_cast<float>(i) + 0.5f), -36, -0.1f});
    // Three units narrower than the column, which leaves a gap between bars.
    platform::Sprite& face = UiKit::Box(bar, "Bar", {0, 0, 0}, {column - 3, 72}, UiPalette::kText, 2);
    // With the pivot at the bottom, LoadStrip's vertical scale moves only the top: a full bar
    // spans -36 to 36 inside the 90-unit strip.
    face.SetPivot({0.5f, 0});
    popup.stripColumns[static_cast<size_t>(i)] = &bar;
  }
  Node& from = card.AddChild("fromSlider");
  from.SetLocalPosition({0, -80, -1});
  popup.fromSlider = &platform::Slider::Create(from, {PracticePopup::kStripWidth, 36}, Color::Rgb(0x2a2656),
                                               Color::Rgb(0x2a2656), UiPalette::kOrange);
  // Slider values are shares of the song, so 0.02 means 1.2 s in a song of one minute.
  popup.fromSlider->SetStep(0.02f);
  popup.fromSlider->onValueChanged.Add([p](float v) { p->SetFrom(v); });
  Node& to = card.AddChild("toSlider");
  to.SetLocalPosition({0, -140, -1});
  popup.toSlider = &platform::Slider::Create(to, {PracticePopup::kStripWidth, 36}, Color::Rgb(0x2a2656),
                                             UiPalette::kAccent, Color::Rgb(0xffffff));
  popup.toSlider->SetStep(0.02f);
  popup.toSlider->onValueChanged.Add([p](float v) { p->SetTo(v); });
  auto miss = UiKit::MakeLocalButton(card, "btnLastMiss", {0, -230, -1}, {480, 80}, Color::Rgb(0x4a4390),
                                     "practice_from_miss", 34);
  miss.label->SetMaxWidth(450);
  miss.button->onClick.Add([p] { p->FromLastMiss(); });
  popup.btnLastMiss = miss.node;

  auto start = UiKit::MakeLocalButton(card, "btnStart", {0, -345, -1}, {600, 120}, UiPalette::kOrange, "practice_start", 52);
  start.button->onClick.Add([p] { p->Begin(); });
  popup.btnStart = start.node;
  auto cancel = UiKit::MakeLocalButton(card, "btnCancel", {0, -470, -1}, {600, 90}, UiPalette::kCardRaised, "cal_cancel", 44);
  // The same handler as the frame's close button, so both ways out leave chosen_ false.
  cancel.button->onClick.Add([p] { p->Cancel(); });
}

}  // namespace Uni
