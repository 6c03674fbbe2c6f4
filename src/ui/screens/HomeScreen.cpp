#include <cmath>
#include <optional>

#include "app/audio/SyncSettings.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "app/play/JudgementBands.h"
#include "platform/core/Screen.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/social/FacebookManager.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/storage/Preferences.h"
#include "platform/core/Engine.h"
#include "platform/ui/Toggle.h"
#include "song/import/ImportedSong.h"
#include "platform/ui/ToggleGroup.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/popups/calibration/CalibrationPopUp.h"
#include "ui/popups/calibration/VisualCalibrationPopUp.h"
#include "ui/screens/GameScreens.h"
#include "ui/screens/BattleHooks.h"
#include "ui/screens/BattleRoomScreen.h"
#include "platform/ui/TextInput.h"
#include "ui/screens/HomePanels.h"
#include "ui/screens/SettingsInputRows.h"
#include "ui/screens/SongListView.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::Vec3;

// Between the menu overlay's bars.
constexpr float kContentTop = 760;
constexpr float kContentBottom = -740;
constexpr float kListGap = 18;
// The songs panel's header holds the tabs, the last song and the search, sort and filter.
constexpr float kSongsHeaderBottom = 400;
constexpr float kSongsToolbarY = 452;
constexpr Color kHeaderPlate = Color::Rgb(0x1a1640);

// The type given here is how the home manager recognises the panel, so each panel needs its own.
Node& Panel(Node& root, const char* name, GroupHomeSceneType type) {
  Node& panel = root.AddChild(name);
  // Shown by the screen's data; built hidden so nothing of it starts before then.
  panel.SetActive(false);
  panel.AddComponent<GroupPanel>(type);
  return panel;
}

// The plate at the top of a panel: it hides list rows that scroll under it and takes their touches.
Node& HeaderPlate(Node& panel, float bottom) {
  // A bottom of 500 gives a plate 260 high centred at 630; a bottom of 600 gives one 160 high
  // centred at 680.
  const float height = kContentTop - bottom;
  platform::Sprite& plate =
      UiKit::Box(panel, "Header", {0, bottom + height / 2, UiDepth::kCover}, {1080, height}, kHeaderPlate);
  plate.node().AddComponent<platform::BoxCollider2D>().SetSize({1080, height});
  UiKit::Box(plate.node(), "Edge", {0, -height / 2, -0.1f}, {1080, 3}, Color::Rgb(0x6b5cc4, 0.6f));
  return plate.node();
}

// The header of a panel that shows a picture beside its title.
void TitledHeader(Node& panel, const char* titleKey, Node& (*icon)(Node&, Vec3, float, Color)) {
  HeaderPlate(panel, 600);
  icon(panel, {-250, 680, UiDepth::kCoverPart}, 84, UiPalette::kAccent);
  // Clear of the icon in every language.
  UiKit::LocalText(panel, "Title", {30, 680, UiDepth::kCoverPart}, titleKey, 72, UiPalette::kText, true)
      .node().GetComponent<LocalizedLabel>()->FitWithin(440, 44);
}

void BuildSongListPanel(Node& panel) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  auto& controller = panel.AddComponent<SongListSceneController>();
  HeaderPlate(panel, kSongsHeaderBottom);

  Node& tabs = panel.AddChild("Tabs");
  tabs.SetLocalPosition({0, 676, UiDepth::kCoverPart});
  auto& group = tabs.AddComponent<platform::ToggleGroup>();
  constexpr int kTabs = static_cast<int>(kSongListTabs);
  constexpr const char* kTabKeys[kTabs] = {"songlist_tab_normal", "songlist_tab_premium", "songlist_tab_favorite",
                                           "songlist_tab_my_songs"};
  constexpr const char* kTabNames[kTabs] = {"TabNormal", "TabPremium", "TabFavorite", "TabMySongs"};
  for (int i = 0; i < kTabs; ++i) {
    UiToggle tab = UiKit::MakeTab(tabs, kTabNames[i], {(static_cast<float>(i) - 1.5f) * 254, 0, 0}, {240, 100},
                                  texts.Get(kTabKeys[i]), 36, Color::Rgb(0x3b2f8a), Color::Rgb(0x231e4c));
    UiKit::Localize(*tab.label, kTabKeys[i]).FitWithin(220, 24);
    tab.toggle->SetGroup(&group);
    SongListSceneController* owner = &controller;
    const auto type = static_cast<SongListType>(i);
    tab.toggle->onValueChanged.Add([owner, type](bool on) {
      if (on) owner->ShowTab(type);
    });
    controller.tabs[static_cast<size_t>(i)] = tab.toggle;
    controller.tabTitles[static_cast<size_t>(i)] = tab.label;
  }
  controller.lbLastSong =
      &UiKit::Text(panel, "lbLastSong", {0, 566, UiDepth::kCoverPart}, "", 38, UiPalette::kTextDim);
  BuildSongListToolbar(panel, controller, {0, kSongsToolbarY, UiDepth::kCoverPart});

  // A little air between the header and the first row.
  const float height = kSongsHeaderBottom - kListGap - kContentBottom;
  const Vec3 at{0, kContentBottom + height / 2, UiDepth::kRow};
  for (int i = 0; i < kTabs; ++i) {
    SongListView& list = SongListView::Build(panel, static_cast<SongListType>(i), at, {SongItemView::kWidth + 40, height});
    // One tab's list shows at a time.
    if (i != 0) list.node().SetActive(false);
    controller.lists[static_cast<size_t>(i)] = &list;
  }
}

// The battle home's template: the songs of its two short lists, by catalogue ID.
constexpr int kBattleFreeSongs[] = {2, 3};
constexpr int kBattlePremiumSongs[] = {7};
// Leaves 12 between neighbouring rows.
constexpr float kRowPitch = SongItemView::kHeight + 12;

// Adds the animation to the panel node itself, which its clips then move. Battle home passes -1
// and comes from the left, settings pass 1 and come from the right.
platform::Animation& Slide(Node& panel, const char* showTrigger, const char* hideTrigger, float enterFrom) {
  auto& animation = panel.AddComponent<platform::Animation>();
  AddPanelSlideClips(animation, showTrigger, hideTrigger, enterFrom);
  return animation;
}

// Shows where battles stand: no server named, or the server and the battle under way; and the
// ways into a battle while none is.
class BattleOnlineStatus : public platform::Component {
 public:
  platform::Label* line = nullptr;
  std::vector<platform::Node*> actions;  // find a match, invite, the code field, join
  void Update() override {
    const BattleHooks& hooks = BattleHooks::Instance();
    const Utils::Localization& texts = Utils::Localization::Instance();
    std::string text = hooks.serverUrl.empty() ? texts.Get("battle_no_server")
                                               : FormatText(texts.Get("battle_server"), hooks.serverUrl);
    const std::string under = hooks.status ? hooks.status() : std::string();
    if (!under.empty()) text = under;
    if (line && line->text() != text) line->SetText(text);
    const bool idle = !hooks.serverUrl.empty() && !(hooks.busy && hooks.busy());
    for (platform::Node* node : actions) node->SetActive(idle);
  }
};

constexpr int kInviteCodeLimit = 8;

void BuildBattleOnlineCard(Node& panel) {
  Node& card = UiKit::Card(panel, "Online", {0, -628, UiDepth::kCard}, {980, 224});
  UiKit::LocalText(card, "Caption", {-440, 66, -1}, "battle_online", 40, UiPalette::kText, true,
                   platform::TextAlign::Left)
      .SetMaxWidth(400);
  auto& status = card.AddComponent<BattleOnlineStatus>();
  status.line = &UiKit::Text(card, "lbBattleServer", {0, 2, -1}, "", 30, UiPalette::kTextDim);
  status.line->SetMaxWidth(920);
  UiButton find = UiKit::MakeLocalButton(card, "btnFindMatch", {240, 66, -1}, {420, 76}, Color::Rgb(0x1fa9dc),
                                         "battle_find_match", 36);
  find.button->onClick.Add([] {
    if (BattleHooks::Instance().findMatch) BattleHooks::Instance().findMatch();
  });
  // A room of one's own, its code read out to a friend; or a friend's code typed in.
  UiButton invite = UiKit::MakeLocalButton(card, "btnInvite", {-320, -64, -1}, {300, 76}, UiPalette::kAccentDeep,
                                           "battle_invite", 34);
  invite.button->onClick.Add([] {
    if (BattleHooks::Instance().invite) BattleHooks::Instance().invite();
  });
  platform::TextInput& code =
      UiKit::TextField(card, "CodeField", {70, -64, -1}, {300, 76}, "battle_code_hint", 36, kInviteCodeLimit);
  auto joinTyped = [&code] {
    if (BattleHooks::Instance().join && !code.text().empty()) BattleHooks::Instance().join(code.text());
  };
  code.onSubmit.Add([joinTyped](const std::string&) { joinTyped(); });
  code.SetKeepFocusOnSubmit(false);
  UiButton join = UiKit::MakeLocalButton(card, "btnJoin", {350, -64, -1}, {220, 76}, UiPalette::kGreen,
                                         "battle_join", 34);
  join.button->onClick.Add(joinTyped);
  // One line in every language: a caption shrinks rather than leave its button.
  for (const UiButton* b : {&find, &invite, &join})
    b->label->node().GetComponent<LocalizedLabel>()->FitWithin(b->face->size().x - 36, 22);
  status.actions = {find.node, invite.node, &code.node(), join.node};
}

void BuildBattlePanel(Node& panel) {
  auto& controller = panel.AddComponent<BattleHomeController>();
  controller.anmController = &Slide(panel, BattleHomeController::kShowTrigger, BattleHomeController::kHideTrigger, -1);
  TitledHeader(panel, "menu_battle", &UiKit::SwordsIcon);
  const size_t firstContent = panel.children().size();
  BattleHomeController* owner = &controller;

  // The last song played.
  Node& last = UiKit::Card(panel, "LastSong", {0, 400, UiDepth::kCard}, {980, 360});
  Node& disc = last.AddChild("Disc");
  disc.SetLocalPosition({-366, 50, -1});
  disc.AddComponent<platform::Sprite>(Vec2{172, 172}, UiPalette::kAccentDeep, 86);
  UiKit::Box(disc, "Inner", {0, 0, -0.1f}, {146, 146}, Color::Rgb(0x15122f), 73);
  UiKit::NoteIcon(disc, {0, 0, -0.2f}, 92, UiPalette::kAccent);
  UiKit::LocalText(last, "Caption", {-220, 116, -1}, "battle_last_song", 36, UiPalette::kTextDim, false,
                   platform::TextAlign::Left);
  controller.lbLastSongName = &UiKit::Text(last, "lbLastSongName", {-220, 52, -1}, "", 60, UiPalette::kText, true,
                                           platform::TextAlign::Left);
  controller.lbLastSongAuthor = &UiKit::Text(last, "lbLastSongAuthor", {-220, -6, -1}, "", 38, UiPalette::kTextDim,
                                             false, platform::TextAlign::Left);
  UiButton play = UiKit::MakeButton(last, "btnPlayFree", {-60, -112, -1}, {420, 116}, Color::Rgb(0x1fa9dc), "", 52);
  UiKit::PlayIcon(*play.node, {-150, 0, -0.5f}, 48, UiPalette::kText);
  // One line in every language: the caption shrinks rather than break a word.
  UiKit::LocalText(*play.node, "Caption", {24, 2, -0.5f}, "battle_play", 52, UiPalette::kText, true)
      .node().GetComponent<LocalizedLabel>()->FitWithin(300, 30);
  play.button->onClick.Add([owner] { owner->PlaySong(); });
  controller.btnPlayFree = play.node;
  UiButton ads = UiKit::MakeButton(last, "btnPlayAds", {-60, -112, -1}, {520, 116}, UiPalette::kOrange, "", 40);
  UiKit::PlayIcon(*ads.node, {-206, 0, -0.5f}, 46, UiPalette::kText);
  platform::Label& adsCaption =
      UiKit::LocalText(*ads.node, "Caption", {24, 2, -0.5f}, "battle_play_video", 36, UiPalette::kText, true);
  adsCaption.SetMaxWidth(410);
  ads.button->onClick.Add([owner] { owner->PlayAds(); });
  controller.btnPlayAds = ads.node;
  // Diamonds for a video, beside the play button.
  UiButton ruby = UiKit::MakeButton(last, "btnAdsForRuby", {332, -112, -1}, {236, 116}, Color::Rgb(0x3b2f8a), "");
  UiKit::DiamondIcon(*ruby.node, {-62, 0, -0.5f}, 64);
  platform::Label& reward = UiKit::Text(*ruby.node, "lbReward", {34, 2, -0.5f}, "", 44, UiPalette::kGold, true);
  reward.SetText("+" + std::to_string(GameManager::Instance().GameConfigs().videoAdsReward));
  ruby.button->onClick.Add([owner] { owner->AdsForRuby(); });

  // Two short lists of songs, each under its caption.
  auto section = [&panel](const char* name, const char* key, float top, const auto& ids, std::vector<int>& idList,
                          std::vector<SongItemView*>& rows) {
    UiKit::LocalText(panel, std::string(name) + "Caption", {-480, top, UiDepth::kText}, key, 42, UiPalette::kText, true,
                     platform::TextAlign::Left);
    float y = top - 44 - SongItemView::kHeight / 2;
    for (int id : ids) {
      Node& row = panel.AddChild(std::string(name) + "Row");
      row.SetLocalPosition({0, y, UiDepth::kRow});
      idList.push_back(id);
      rows.push_back(&SongItemView::Build(row));
      y -= kRowPitch;
    }
  };
  section("Free", "battle_free_songs", 172, kBattleFreeSongs, controller.idFree, controller.listItemViewFree);
  section("Premium", "battle_premium_songs", 172 - 70 - 2 * kRowPitch, kBattlePremiumSongs, controller.idPremium,
          controller.listItemViewPremium);
  BuildBattleOnlineCard(panel);
  BuildBattleRoom(panel, firstContent);
}

// A settings row: picture and caption on the left; a control, or the row itself as a button.
constexpr float kSettingRowHeight = 88;

// `captionWidth`: the room the row's caption has before what stands at its right.
Node& SettingRow(Node& panel, const char* name, float y, const char* key, Node& (*icon)(Node&, Vec3, float, Color),
                 float captionWidth = 740) {
  // The caption starts at -350. The default width of 740 lets it run to 390, just short of the
  // chevron of a link row; rows with a control pass less.
  Node& row = UiKit::Card(panel, name, {0, y, UiDepth::kCard}, {960, kSettingRowHeight}, UiPalette::kCardRaised, 30);
  if (icon) icon(row, {-410, 0, -1}, 64, UiPalette::kAccent);
  platform::Label& caption =
      UiKit::LocalText(row, "Caption", {-350, 0, -1}, key, 44, UiPalette::kText, true, platform::TextAlign::Left);
  // Relies on LocalText having put a LocalizedLabel on the caption, as the pointer is used
  // unchecked.
  caption.node().GetComponent<LocalizedLabel>()->FitWithin(captionWidth, 32);
  return row;
}

// The ON or OFF beside a switch, as the other switches of the panel show it.
LocalizedLabel& SwitchState(Node& row) {
  platform::Label& label = UiKit::LocalText(row, "lbON_OFF", {180, 0, -1}, "set_on", 38, UiPalette::kTextDim, true);
  return *label.node().GetComponent<LocalizedLabel>();
}

// Shows "log in" or "log out" as the social login stands.
class SocialLoginRow : public platform::Component {
 public:
  // Checked at each update because the login can change elsewhere while the panel is open. The
  // empty optional makes the first pass write the caption; later ones write only on a change.
  void Update() override {
    const bool in = Utils::ProfileHelper::Instance().IsLoggedInFacebook();
    if (shown_ && *shown_ == in) return;
    shown_ = in;
    if (platform::Node* caption = node().Find("Caption"))
      if (auto* localized = caption->GetComponent<LocalizedLabel>()) localized->SetKey(in ? "social_logout" : "social_login");
  }

 private:
  std::optional<bool> shown_;
};

// A row that opens something: pressing anywhere on it does, the chevron says so.
platform::Button& LinkRow(Node& row) {
  // The touch area covers the whole card, so the caption and the chevron need no colliders of
  // their own.
  row.AddComponent<platform::BoxCollider2D>().SetSize({960, kSettingRowHeight});
  UiKit::ChevronIcon(row, {420, 0, -1}, 44, UiPalette::kTextDim);
  auto& button = row.AddComponent<platform::Button>();
  button.SetPressedScale(0.98f);
  return button;
}

// An offset row (audio or visual): a step down, the value, a step up, and the calibration.
class OffsetRow : public platform::Component {
 public:
  OffsetRow(int (*get)(), int (*set)(int)) : get_(get), set_(set) {}
  platform::Label* value = nullptr;
  void Step(int direction) { set_(get_() + direction * SyncSettings::kOffsetStepMs); }
  // Follows the setting, which the calibration may change while the panel is open.
  void Update() override {
    const int ms = get_();
    if (shown_ && *shown_ == ms) return;
    shown_ = ms;
    if (value)
      value->SetText((ms > 0 ? "+" : "") + std::to_string(ms) + " " + Utils::Localization::Instance().Get("unit_ms"));
  }

 private:
  int (*get_)();
  int (*set_)(int);
  std::optional<int> shown_;
};

// The offset row `name` at `y`: -, the value (label "lb" + name), +, and a button that opens
// the calibration popup `popup`.
void BuildOffsetRow(Node& table, const char* name, float y, const char* key, int (*get)(), int (*set)(int),
                    const char* popup) {
  Node& row = SettingRow(table, name, y, key, &UiKit::SpeakerIcon, 290);
  auto& offsetRow = row.AddComponent<OffsetRow>(get, set);
  OffsetRow* stepper = &offsetRow;
  UiButton minus = UiKit::MakeButton(row, "btnOffsetDown", {-20, 0, -1}, {76, 76}, Color::Rgb(0x4a4390), "-", 48);
  minus.button->onClick.Add([stepper] { stepper->Step(-1); });
  offsetRow.value = &UiKit::Text(row, std::string("lb") + name, {85, 0, -1}, "", 36, UiPalette::kAccent, true);
  UiButton plus = UiKit::MakeButton(row, "btnOffsetUp", {190, 0, -1}, {76, 76}, Color::Rgb(0x4a4390), "+", 48);
  plus.button->onClick.Add([stepper] { stepper->Step(1); });
  UiButton calibrate =
      UiKit::MakeLocalButton(row, "btnCalibrate", {355, 0, -1}, {210, 80}, Color::Rgb(0x1fa9dc), "set_calibrate", 32);
  calibrate.label->SetMaxWidth(190);
  calibrate.button->onClick.Add([popup] {
    if (SSSceneManager::HasInstance()) SSSceneManager::Instance().PopUp(popup);
  });
}

// The HD row's picture: the letters themselves.
Node& HdIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("HdIcon");
  n.SetLocalPosition(position);
  // Parts scale with the size: a 64 wide icon is about 46 high, with letters of about 29.
  n.AddComponent<platform::Sprite>(Vec2{size, size * 0.72f}, color, size * 0.16f);
  UiKit::Text(n, "Letters", {0, 1, -0.1f}, "HD", size * 0.46f, Color::Rgb(0x15122f), true);
  return n;
}

// These two take a colour they do not use, so that they fit the icon pointer SettingRow expects.
Node& HeartIconColored(Node& parent, Vec3 position, float size, Color) { return UiKit::HeartIcon(parent, position, size); }
Node& StarIconColored(Node& parent, Vec3 position, float size, Color) {
  return UiKit::StarIcon(parent, position, size, UiPalette::kGold);
}

// Under the timing marks' caption: the time windows the judgement labels stand for, at a middling
// tempo (the play view scrolls bpm / 60 units a millisecond, so they widen as a song slows).
void AddJudgementWindows(Node& row) {
  if (Node* caption = row.Find("Caption")) {
    const Vec3 p = caption->localPosition();
    caption->SetLocalPosition({p.x, 16, p.z});
    if (auto* label = caption->GetComponent<platform::Label>()) label->SetFontSize(38);
  }
  constexpr float kTempo = 120;
  const JudgementBands::WindowsMs windows = JudgementBands::WindowsAt(kTempo / 60, platform::Screen::kCanvasHeight);
  platform::Label& label = UiKit::LocalText(row, "lbJudgementWindows", {-350, -26, -1}, "set_judgement_windows", 28,
                                            UiPalette::kTextDim, false, platform::TextAlign::Left);
  auto& text = *label.node().GetComponent<LocalizedLabel>();
  text.SetFormat([windows](const std::string& table) {
    return FormatText(table, {std::to_string(std::lround(windows.perfect)), std::to_string(std::lround(windows.greatEarly))});
  });
  text.FitWithin(490, 20);
}

void BuildSettingsPanel(Node& panel) {
  auto& controller = panel.AddComponent<SettingSceneController>();
  controller.anmController =
      &Slide(panel, SettingSceneController::kShowTrigger, SettingSceneController::kHideTrigger, 1);
  SettingSceneController::ApplyStoredSound();
  TitledHeader(panel, "set_title", &UiKit::GearIcon);
  SettingSceneController* owner = &controller;

  // Back to the song list.
  UiButton back = UiKit::MakeButton(panel, "btnBack", {-450, 680, UiDepth::kCoverPart}, {104, 104},
                                    Color::Rgb(0x2a2656), "");
  UiKit::ChevronIcon(*back.node, {-4, 0, -0.1f}, 44, UiPalette::kText, false);
  back.button->onClick.Add([owner] { owner->GoBack(); });

  Node& table = panel.AddChild("compTable");
  controller.compTable = &table;
  // Fourteen rows from under the header (at 600) that end clear of the bottom bar (its edge is at -740).
  constexpr float kTop = 556, kPitch = 94;
  auto switchRow = [&](const char* name, int index, const char* key, Node& (*icon)(Node&, Vec3, float, Color),
                       platform::Node*& on, platform::Node*& off, platform::Label*& caption) -> platform::Button& {
    Node& row = SettingRow(table, name, kTop - kPitch * static_cast<float>(index), key, icon, 470);
    UiSwitch sw = UiKit::MakeSwitch(row, "Switch", {350, 0, -1});
    on = sw.on;
    off = sw.off;
    caption = &UiKit::Text(row, "lbON_OFF", {180, 0, -1}, "", 38, UiPalette::kTextDim, true);
    return *sw.button;
  };
  switchRow("Music", 0, "set_music", &UiKit::NoteIcon, controller.sprON, controller.sprOFF, controller.lbON_OFF)
      .onClick.Add([owner] { owner->OnBackgroundMusicClick(); });
  switchRow("Sound", 1, "set_sound", &UiKit::SpeakerIcon, controller.soundOn, controller.soundOff, controller.lbSound)
      .onClick.Add([owner] { owner->OnSoundTogglePressed(!SettingSceneController::SoundEnabled()); });
  // Volumes under the captions, beside the switches.
  for (const char* name : {"Music", "Sound"})
    if (Node* row = table.Find(name)) AddVolumeSlider(*row, name[0] == 'M' ? VolumeKind::Music : VolumeKind::Effects);
  switchRow("HD", 2, "set_hd", &HdIcon, controller.hdOn, controller.hdOff, controller.lbHD)
      .onClick.Add([owner] { owner->OnHDTogglePressed(owner->hdOn, owner->hdOff); });

  // Audio and visual offsets: steps of 5 ms, and the calibrations that measure them.
  BuildOffsetRow(table, "AudioOffset", kTop - kPitch * 3, "set_audio_offset", &SyncSettings::AudioOffsetMs,
                 &SyncSettings::SetAudioOffsetMs, CalibrationPopUp::kSceneName);
  BuildOffsetRow(table, "VisualOffset", kTop - kPitch * 4, "set_visual_offset", &SyncSettings::VisualOffsetMs,
                 &SyncSettings::SetVisualOffsetMs, VisualCalibrationPopUp::kSceneName);

  // The early/late marks under the field while playing.
  Node& marks = SettingRow(table, "HitMarks", kTop - kPitch * 5, "set_hit_marks", &UiKit::NoteIcon, 470);
  UiSwitch marksSwitch = UiKit::MakeSwitch(marks, "Switch", {350, 0, -1});
  LocalizedLabel& marksState = SwitchState(marks);
  AddJudgementWindows(marks);
  auto showMarks = [on = marksSwitch.on, off = marksSwitch.off, &marksState] {
    on->SetActive(SyncSettings::ShowHitMarks());
    off->SetActive(!SyncSettings::ShowHitMarks());
    marksState.SetKey(SyncSettings::ShowHitMarks() ? "set_on" : "set_off");
  };
  showMarks();
  marksSwitch.button->onClick.Add([showMarks] {
    SyncSettings::SetShowHitMarks(!SyncSettings::ShowHitMarks());
    showMarks();
  });

  // Imported songs: the tune from the player's taps, or played whole by the music.
  Node& tune = SettingRow(table, "TuneFromTaps", kTop - kPitch * 6, "setting_tune_from_taps", &UiKit::NoteIcon, 470);
  UiSwitch tuneSwitch = UiKit::MakeSwitch(tune, "Switch", {350, 0, -1});
  LocalizedLabel& tuneState = SwitchState(tune);
  auto showTune = [on = tuneSwitch.on, off = tuneSwitch.off, &tuneState] {
    const bool fromTaps = platform::Engine::Current().preferences().GetInt(Import::kTuneFromTapsPreference, 1) != 0;
    on->SetActive(fromTaps);
    off->SetActive(!fromTaps);
    tuneState.SetKey(fromTaps ? "set_on" : "set_off");
  };
  showTune();
  tuneSwitch.button->onClick.Add([showTune] {
    platform::Preferences& prefs = platform::Engine::Current().preferences();
    prefs.SetInt(Import::kTuneFromTapsPreference, prefs.GetInt(Import::kTuneFromTapsPreference, 1) != 0 ? 0 : 1);
    showTune();
  });

  Node& language = SettingRow(table, "Language", kTop - kPitch * 7, "set_language", &UiKit::GlobeIcon, 440);
  LinkRow(language).onClick.Add([owner] { owner->OnChooseLanuageClicked(); });
  UiKit::Box(language, "Back", {250, 0, -0.5f}, {280, 88}, Color::Rgb(0x15122f), 44);
  controller.lbLanguage = &UiKit::Text(language, "lbLanguage", {250, 0, -1}, "", 40, UiPalette::kAccent, true);
  controller.lbLanguage->SetMaxWidth(260);

  Node& rate = SettingRow(table, "Rate", kTop - kPitch * 8, "set_rate", &StarIconColored);
  LinkRow(rate).onClick.Add([owner] { owner->OnRateClicked(); });
  Node& feedback = SettingRow(table, "Feedback", kTop - kPitch * 9, "set_feedback", &UiKit::BellIcon);
  LinkRow(feedback).onClick.Add([owner] { owner->OnFeedbackButtonClicked(); });
  controller.feedback = &feedback;
  Node& request = SettingRow(table, "RequestSong", kTop - kPitch * 10, "set_request_song", &UiKit::NoteIcon);
  LinkRow(request).onClick.Add([owner] { owner->OnRequestButtonClicked(); });
  controller.requestSong = &request;
  Node& fanpage = SettingRow(table, "Fanpage", kTop - kPitch * 11, "set_fanpage", &HeartIconColored);
  LinkRow(fanpage).onClick.Add([owner] { owner->LikeFanpage(); });

  // Log in with the social account (linking the profile for a bonus), or out again.
  Node& login = SettingRow(table, "SocialLogin", kTop - kPitch * 12, "social_login", &HeartIconColored);
  login.AddComponent<SocialLoginRow>();
  LinkRow(login).onClick.Add([] {
    if (Utils::ProfileHelper::Instance().IsLoggedInFacebook())
      Utils::ProfileHelper::Instance().LogoutFacebook();
    else
      Utils::FacebookManager::Instance().Login("Setting");
  });

  // The lane keys of a keyboard player.
  Node& laneKeys = SettingRow(table, "LaneKeys", kTop - kPitch * 13, "set_lane_keys", &UiKit::NoteIcon);
  if (auto* caption = laneKeys.Find("Caption"))
    if (auto* label = caption->GetComponent<platform::Label>()) label->SetMaxWidth(250);
  BuildLaneKeysRow(laneKeys);

  // Four unmarked spots along the title: the developer console's secret sequence is pressed there.
  Node& cheat = panel.AddChild("Cheat");
  for (int i = 0; i < 4; ++i) {
    Node& spot = cheat.AddChild("CheatSpot" + std::to_string(i));
    spot.SetLocalPosition({-210.f + 140.f * static_cast<float>(i), 680, UiDepth::kCoverPart});
    spot.AddComponent<platform::BoxCollider2D>().SetSize({130, 120});
    spot.AddComponent<platform::Button>().SetNavigable(false);
  }
  if (const auto& attach = NavigationHooks::Instance().attachCheat) attach(cheat);
}

}  // namespace

// The manager is added before the panels and filled after them, as it needs their finished
// GroupPanel components. Nothing is shown yet: all three panels stay inactive until the screen's
// data picks one.
void BuildHomeScreen(Node& root) {
  UiKit::ScreenCamera(root, UiPalette::kBackdropBottom);
  UiKit::Backdrop(root, {0, 0, UiDepth::kBackdrop}, {1080, 1920}, UiPalette::kBackdropTop, UiPalette::kBackdropBottom);
  root.AddComponent<SwichMenuController>();
  auto& home = root.AddComponent<GroupHomeSceneManager>();

  Node& battle = Panel(root, "BattleHome", GroupHomeSceneType::BattleHome);
  BuildBattlePanel(battle);
  Node& songs = Panel(root, "SongList", GroupHomeSceneType::SongList);
  BuildSongListPanel(songs);
  Node& settings = Panel(root, "SettingUI", GroupHomeSceneType::SettingUI);
  BuildSettingsPanel(settings);
  // Panel attaches a GroupPanel to each of these, so the lookup finds one and no null enters the
  // list.
  for (Node* panel : {&battle, &songs, &settings}) home.groupPanel.push_back(panel->GetComponent<GroupPanel>());
}

}  // namespace Vellora::KeyRush
