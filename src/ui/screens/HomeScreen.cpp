#include "app/data/Localization.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/screens/GameScreens.h"
#include "ui/screens/HomePanels.h"
#include "ui/screens/SongListView.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::Vec3;

// Between the menu overlay's bars.
constexpr float kContentTop = 760;
constexpr float kContentBottom = -740;
constexpr float kHeaderBottom = 500;
constexpr float kListGap = 18;
constexpr Color kHeaderPlate = Color::Rgb(0x1a1640);

Node& Panel(Node& root, const char* name, GroupHomeSceneType type) {
  Node& panel = root.AddChild(name);
  // Shown by the screen's data; built hidden so nothing of it starts before then.
  panel.SetActive(false);
  panel.AddComponent<GroupPanel>(type);
  return panel;
}

// The plate at the top of a panel: it hides list rows that scroll under it and takes their touches.
Node& HeaderPlate(Node& panel, float bottom) {
  const float height = kContentTop - bottom;
  platform::Sprite& plate =
      UiKit::Box(panel, "Header", {0, bottom + height / 2, UiDepth::kCover}, {1080, height}, kHeaderPlate);
  plate.node().AddComponent<platform::BoxCollider2D>().SetSize({1080, height});
  UiKit::Box(plate.node(), "Edge", {0, -height / 2, -0.1f}, {1080, 3}, Color::Rgb(0x6b5cc4, 0.6f));
  return plate.node();
}

// The header of a panel that shows a picture beside its title.
void TitledHeader(Node& panel, const std::string& title, Node& (*icon)(Node&, Vec3, float, Color)) {
  HeaderPlate(panel, 600);
  icon(panel, {-250, 680, UiDepth::kCoverPart}, 84, UiPalette::kAccent);
  UiKit::Text(panel, "Title", {30, 680, UiDepth::kCoverPart}, title, 72, UiPalette::kText, true);
}

void BuildSongListPanel(Node& panel) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  auto& controller = panel.AddComponent<SongListSceneController>();
  HeaderPlate(panel, kHeaderBottom);

  Node& tabs = panel.AddChild("Tabs");
  tabs.SetLocalPosition({0, 676, UiDepth::kCoverPart});
  auto& group = tabs.AddComponent<platform::ToggleGroup>();
  constexpr const char* kTabKeys[3] = {"songlist_tab_normal", "songlist_tab_premium", "songlist_tab_favorite"};
  constexpr const char* kTabNames[3] = {"TabNormal", "TabPremium", "TabFavorite"};
  for (int i = 0; i < 3; ++i) {
    UiToggle tab = UiKit::MakeTab(tabs, kTabNames[i], {(static_cast<float>(i) - 1) * 340, 0, 0}, {320, 100},
                                  texts.Get(kTabKeys[i]), 42, Color::Rgb(0x3b2f8a), Color::Rgb(0x231e4c));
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

  // A little air between the header and the first row.
  const float height = kHeaderBottom - kListGap - kContentBottom;
  const Vec3 at{0, kContentBottom + height / 2, UiDepth::kRow};
  for (int i = 0; i < 3; ++i) {
    SongListView& list = SongListView::Build(panel, static_cast<SongListType>(i), at, {SongItemView::kWidth + 40, height});
    // One tab's list shows at a time.
    if (i != 0) list.node().SetActive(false);
    controller.lists[static_cast<size_t>(i)] = &list;
  }
}

void BuildBattlePanel(Node& panel) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  auto& controller = panel.AddComponent<BattleHomeController>();
  TitledHeader(panel, texts.Get("menu_battle"), &UiKit::SwordsIcon);

  Node& last = UiKit::Card(panel, "LastSong", {0, 250, UiDepth::kCard}, {960, 520});
  UiKit::NoteIcon(last, {0, 150, -1}, 110, UiPalette::kAccent);
  UiKit::Text(last, "Caption", {0, 60, -1}, texts.Get("battle_last_song"), 38, UiPalette::kTextDim);
  controller.lbLastSongName = &UiKit::Text(last, "lbLastSongName", {0, -10, -1}, "", 64, UiPalette::kText, true);
  controller.lbLastSongName->SetMaxWidth(880);
  controller.lbLastSongAuthor = &UiKit::Text(last, "lbLastSongAuthor", {0, -78, -1}, "", 38, UiPalette::kTextDim);
  controller.btnPlayFree =
      UiKit::MakeButton(last, "btnPlayFree", {0, -165, -1}, {440, 130}, Color::Rgb(0x1fa9dc), texts.Get("battle_play"), 56)
          .node;
  controller.btnPlayAds = UiKit::MakeButton(last, "btnPlayAds", {0, -165, -1}, {640, 130}, UiPalette::kOrange,
                                            texts.Get("battle_play_video"), 46)
                              .node;

  Node& soon = UiKit::Card(panel, "ComingSoon", {0, -360, UiDepth::kCard}, {960, 500}, Color::Rgb(0x241f52, 0.92f));
  UiKit::Text(soon, "Versus", {0, 110, -1}, "VS", 150, Color::Rgb(0xff4f8b, 0.9f), true);
  platform::Label& note = UiKit::Text(soon, "Message", {0, -110, -1}, texts.Get("battle_coming_soon"), 44,
                                      UiPalette::kTextDim);
  note.SetMaxWidth(820);
}

// A settings row: caption on the left, control on the right.
Node& SettingRow(Node& panel, const char* name, float y, const std::string& caption) {
  Node& row = UiKit::Card(panel, name, {0, y, UiDepth::kCard}, {960, 150}, UiPalette::kCardRaised, 34);
  UiKit::Text(row, "Caption", {-420, 0, -1}, caption, 46, UiPalette::kText, true, platform::TextAlign::Left);
  return row;
}

void BuildSettingsPanel(Node& panel) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  auto& controller = panel.AddComponent<SettingSceneController>();
  TitledHeader(panel, texts.Get("set_title"), &UiKit::GearIcon);

  Node& hd = SettingRow(panel, "HD", 420, texts.Get("set_hd"));
  // The switch: a pill whose knob sits right and lights up when on.
  Node& sw = hd.AddChild("Switch");
  sw.SetLocalPosition({330, 0, -1});
  sw.AddComponent<platform::BoxCollider2D>().SetSize({200, 96});
  Node& on = sw.AddChild("On");
  on.AddComponent<platform::Sprite>(Vec2{200, 96}, UiPalette::kGreen, 48);
  UiKit::Box(on, "Knob", {52, 0, -0.2f}, {80, 80}, UiPalette::kText, 40);
  Node& off = sw.AddChild("Off");
  off.AddComponent<platform::Sprite>(Vec2{200, 96}, Color::Rgb(0x4b3f8f), 48);
  UiKit::Box(off, "Knob", {-52, 0, -0.2f}, {80, 80}, Color::Rgb(0xa79fd0), 40);
  controller.hdOn = &on;
  controller.hdOff = &off;
  controller.lbHD = &UiKit::Text(hd, "lbON_OFF", {160, 0, -1}, "", 40, UiPalette::kTextDim, true);
  auto& button = sw.AddComponent<platform::Button>();
  button.SetPressedScale(0.95f);
  SettingSceneController* owner = &controller;
  button.onClick.Add([owner] { owner->OnHDTogglePressed(owner->hdOn, owner->hdOff); });

  Node& language = SettingRow(panel, "Language", 240, texts.Get("set_language"));
  UiKit::Box(language, "Back", {290, 0, -0.5f}, {300, 96}, Color::Rgb(0x15122f), 48);
  controller.lbLanguage = &UiKit::Text(language, "lbLanguage", {290, 0, -1}, "", 42, UiPalette::kAccent, true);
}

}  // namespace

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
  for (Node* panel : {&battle, &songs, &settings}) home.groupPanel.push_back(panel->GetComponent<GroupPanel>());
}

}  // namespace Vellora::KeyRush
