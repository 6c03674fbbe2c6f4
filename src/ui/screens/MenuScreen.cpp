/*
 * Builds the main menu's node tree in code: a top bar with counters, a bottom bar with three tabs,
 * and the camera that draws them. BuildMenuScreen adds the MainMenuController first, because both
 * bar builders read its menubarFloatDistance and store pointers to the nodes, labels and tweens
 * they create in its fields. After that, control runs the other way: a tap on the video button or
 * a tab calls back into the controller. The nodes belong to the tree under root, so the
 * controller's pointers hold as long as that tree does.
 */
#include "app/data/Localization.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/TweenPosition.h"
#include "profile/progress/UserLevel.h"
#include "ui/screens/GameScreens.h"
#include "ui/screens/MainMenuController.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec3;

// The screen's middle is y 0 and its top edge 960, so the top bar rests at 860 and the bottom bar
// at -850.
constexpr float kTopBarY = 960 - 100;
constexpr float kBottomBarY = -960 + 110;
constexpr float kSlideSeconds = 0.3f;

// Gives a bar its slide between a hidden place (out) and its resting place (in). Unscaled time
// keeps the slide running while the game's time scale is zero.
platform::TweenPosition& BarTween(Node& bar, Vec3 in, Vec3 out) {
  auto& tween = bar.AddComponent<platform::TweenPosition>();
  tween.SetFrom(out);
  tween.SetTo(in);
  tween.SetDuration(kSlideSeconds);
  tween.SetEase(platform::Ease::OutCubic);
  tween.SetUseUnscaledTime(true);
  // The bar is put at the tween's starting point by hand, so it does not stand in its resting
  // place before the tween first moves it.
  bar.SetLocalPosition(out);
  return tween;
}

// A counter on the top bar: a dark pill with a picture on its left.
Node& CounterPill(Node& bar, const char* name, float x, float width) {
  // A smaller z lies in front. The rim sits 0.2 behind the pill and is 4 larger both ways, so 2
  // units of it show all round: a 330 by 96 pill gets a 334 by 100 rim.
  Node& pill = bar.AddChild(name);
  pill.SetLocalPosition({x, 0, -1});
  pill.AddComponent<platform::Sprite>(platform::Vec2{width, 96}, Color::Rgb(0x0a0918), 48);
  UiKit::Box(pill, "Rim", {0, 0, 0.2f}, {width + 4, 100}, Color::Rgb(0x6b5cc4, 0.45f), 50);
  return pill;
}

void BuildTopBar(Node& root, MainMenuController& menu) {
  Node& bar = root.AddChild("topBar");
  menu.topBar = &bar;
  menu.tweenTopBar = &BarTween(bar, {0, kTopBarY, 0}, {0, kTopBarY + menu.menubarFloatDistance, 0});
  // Behind the bar's counters: the home look, or the result screen's warmer one.
  Node& mainBackground = bar.AddChild("mainBackground");
  // Both backgrounds have the same size, place and depth, so one of them must be inactive at a
  // time. The home look starts out shown.
  UiKit::Box(mainBackground, "Plate", {0, 10, 6}, {1080, 220}, UiPalette::kBar);
  UiKit::Box(mainBackground, "Edge", {0, -100, 5}, {1080, 4}, Color::Rgb(0x37d6ff, 0.45f));
  Node& resultBackground = bar.AddChild("resultBackground");
  UiKit::Box(resultBackground, "Plate", {0, 10, 6}, {1080, 220}, Color::Rgb(0x24142e, 0.96f));
  UiKit::Box(resultBackground, "Edge", {0, -100, 5}, {1080, 4}, Color::Rgb(0xffc845, 0.55f));
  resultBackground.SetActive(false);
  menu.mainBackground = &mainBackground;
  menu.resultBackground = &resultBackground;

  // The live background: a light running along the bar's edge.
  Node& live = bar.AddChild("liveBG");
  live.SetLocalPosition({0, -100, 4.5f});
  UiKit::Box(live, "Glow", {0, 0, 0}, {1080, 14}, Color::Rgb(0x37d6ff, 0.25f), 7);
  Node& spark = live.AddChild("Spark");
  UiKit::Box(spark, "Light", {0, 0, -0.1f}, {220, 6}, Color::Rgb(0xbff3ff, 0.9f), 3);
  auto& shimmer = live.AddComponent<platform::Animation>();
  platform::AnimationClip clip("Shimmer", platform::WrapMode::PingPong);
  // The light is 220 wide, so a centre moving between -430 and 430 takes its ends exactly to the
  // edges of the 1080 wide bar, at -540 and 540. With PingPong a full trip there and back lasts 6
  // seconds.
  clip.Position("Spark", {{0, Vec3{-430, 0, 0}, platform::Ease::InOutSine}, {3.f, Vec3{430, 0, 0}}});
  shimmer.AddClip(clip);
  shimmer.SetUseUnscaledTime(true);
  shimmer.Play("Shimmer");
  menu.liveBG = &live;

  // Lives, with the countdown to the next one.
  Node& lives = CounterPill(bar, "Lives", -345, 330);
  Node& heart = UiKit::HeartIcon(lives, {-120, 0, -1}, 74);
  menu.lbLife = &UiKit::Text(lives, "lbLife", {-48, 2, -1}, "0", 56, UiPalette::kText, true);
  Node& countdown = lives.AddChild("goLifeCountdown");
  countdown.SetLocalPosition({72, 0, -1});
  UiKit::Box(countdown, "Back", {0, 0, 0.2f}, {150, 64}, Color::Rgb(0xff4f8b, 0.22f), 32);
  menu.lbLifeCountdown = &UiKit::Text(countdown, "lbLifeCountdown", {0, 1, 0}, "", 38, UiPalette::kText, true);
  menu.goLifeCountdown = &countdown;
  // Shares the countdown's place, so the two must take turns. The full mark starts hidden.
  Node& full = lives.AddChild("goLifeFull");
  full.SetLocalPosition({72, 0, -1});
  UiKit::Box(full, "Back", {0, 0, 0.2f}, {150, 64}, Color::Rgb(0x3ddc84, 0.2f), 32);
  platform::Label& fullCaption = UiKit::LocalText(full, "Caption", {0, 1, 0}, "menu_lives_full", 36, UiPalette::kGreen, true);
  fullCaption.SetMaxWidth(140);
  full.SetActive(false);
  menu.goLifeFull = &full;

  // The heart pops when lives rise and pulses while they run low.
  auto& add = heart.AddComponent<platform::Animation>();
  // The clip takes its name from the controller's constant, which keeps the two in step if the
  // name changes. It grows the heart to 1.35 at 0.12 s and is back at 1 by 0.3 s; the next clip
  // shrinks it to 0.7 with the same timing.
  platform::AnimationClip pop(MainMenuController::ADD_ANIMATION_NAME);
  pop.Scale("", {{0, platform::Vec2{1, 1}}, {0.12f, platform::Vec2{1.35f, 1.35f}}, {0.3f, platform::Vec2{1, 1}}});
  add.AddClip(pop);
  platform::AnimationClip minus("minuslifewhenplaysong");
  minus.Scale("", {{0, platform::Vec2{1, 1}}, {0.12f, platform::Vec2{0.7f, 0.7f}}, {0.3f, platform::Vec2{1, 1}}});
  add.AddClip(minus);
  add.SetUseUnscaledTime(true);
  // The warning sits on the whole pill, apart from the heart's own Animation, so pulse and pop do
  // not share a component.
  auto& warn = lives.AddComponent<platform::Animation>();
  platform::AnimationClip pulse(MainMenuController::WARNING_ANIMATION_NAME, platform::WrapMode::Loop);
  pulse.Alpha("", {{0, 1.f}, {0.4f, 0.45f}, {0.8f, 1.f}});
  warn.AddClip(pulse);
  warn.SetUseUnscaledTime(true);
  // The order matters to whoever indexes this list: the heart's animation first, then the pill's
  // warning.
  menu.lifeAnims = {&add, &warn};

  Node& diamonds = CounterPill(bar, "Diamonds", 20, 300);
  UiKit::DiamondIcon(diamonds, {-104, 0, -1}, 70);
  menu.lbDiamond = &UiKit::Text(diamonds, "lbDiamond", {-8, 2, -1}, "0", 56, UiPalette::kText, true);
  // More diamonds for a video: the round button closing the pill.
  UiButton video = UiKit::MakeButton(diamonds, "btnVideo", {104, 0, -1.5f}, {80, 80}, UiPalette::kOrange, "");
  UiKit::PlayIcon(*video.node, {3, 0, -0.1f}, 40, UiPalette::kText);
  // The handler runs long after this function has returned, so it keeps a copy of the pointer. The
  // controller has to outlive the button; both hang under the same root.
  MainMenuController* owner = &menu;
  video.button->onClick.Add([owner] { owner->ShowRewardVideo(); });
  video.button->SetPaid(true);
  menu.btnVideo = video.node;

  Node& stars = CounterPill(bar, "Stars", 300, 200);
  UiKit::StarIcon(stars, {-56, 2, -1}, 70);
  menu.lbStar = &UiKit::Text(stars, "lbStar", {30, 2, -1}, "0", 52, UiPalette::kText, true);

  Node& level = bar.AddChild("Level");
  level.SetLocalPosition({468, 0, -1});
  level.AddComponent<platform::Sprite>(platform::Vec2{112, 112}, UiPalette::kGold, 56);
  UiKit::Box(level, "Inner", {0, 0, -0.2f}, {96, 96}, Color::Rgb(0x3b1f6e), 48);
  UiKit::Text(level, "Caption", {0, 26, -0.5f}, "LV", 24, UiPalette::kGold, true);
  menu.lbLevel = &UiKit::Text(level, "lbLevel", {0, -10, -0.5f}, "", 40, UiPalette::kText, true);
  // The way to the next level, under the badge.
  platform::ProgressBar& progress = platform::ProgressBar::Create(level, "LevelProgress", {96, 12},
                                                                  Color::Rgb(0x0a0918), UiPalette::kGold, 6);
  progress.node().SetLocalPosition({0, -72, -0.5f});
  // The badge component and the controller point at the same level label. Refresh comes last
  // because the label and the progress bar have to be set before it fills them.
  auto& badge = level.AddComponent<Utils::LevelBarInMenu>();
  badge.lbLevel = menu.lbLevel;
  badge.progressBar = &progress;
  badge.Refresh();
}

void BuildBottomBar(Node& root, MainMenuController& menu) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  Node& bar = root.AddChild("bottomBar");
  menu.bottomBar = &bar;
  // Mirrors the top bar: this one hides by the same distance downwards, so the distance is
  // subtracted.
  menu.tweenBottomBar = &BarTween(bar, {0, kBottomBarY, 0}, {0, kBottomBarY - menu.menubarFloatDistance, 0});
  UiKit::Box(bar, "Plate", {0, -10, 6}, {1080, 240}, UiPalette::kBar);
  UiKit::Box(bar, "Edge", {0, 110, 5}, {1080, 4}, Color::Rgb(0x37d6ff, 0.45f));
  auto& group = bar.AddComponent<platform::ToggleGroup>();

  struct Entry {
    const char* name;
    const char* key;
  };
  constexpr Entry kEntries[3] = {{"BattleHome", "menu_battle"}, {"SongList", "menu_songs"}, {"SettingUI", "menu_settings"}};
  for (int i = 0; i < 3; ++i) {
    // Centres the three tabs at -360, 0 and 360. At 330 wide they leave gaps of 30 and end at 525,
    // inside the bar's edge at 540.
    const float x = (static_cast<float>(i) - 1) * 360;
    UiToggle tab = UiKit::MakeTab(bar, kEntries[i].name, {x, 0, 4}, {330, 200}, texts.Get(kEntries[i].key), 36,
                                  Color::Rgb(0x37d6ff, 0.16f), Color::Rgb(0x37d6ff, 0));
    // Binds the caption to its text key and fits it to 310, which leaves 10 free on either side of
    // the tab.
    UiKit::Localize(*tab.label, kEntries[i].key).FitWithin(310, 24);
    tab.label->node().SetLocalPosition({0, -58, 0});
    const Color iconColor = UiPalette::kText;
    if (i == 0) UiKit::SwordsIcon(*tab.node, {0, 26, 0}, 78, iconColor);
    if (i == 1) UiKit::NoteIcon(*tab.node, {0, 26, 0}, 84, iconColor);
    if (i == 2) UiKit::GearIcon(*tab.node, {0, 26, 0}, 80, iconColor);
    // The bar above the selected button.
    Node& mark = tab.node->AddChild("Selected");
    mark.SetLocalPosition({0, 96, -0.1f});
    mark.AddComponent<platform::Sprite>(platform::Vec2{150, 8}, UiPalette::kAccent, 4);
    // The toggle takes the mark as its graphic, so the line shows with the selected state and
    // needs no code of its own here.
    tab.toggle->SetGraphic(&mark);
    tab.toggle->SetGroup(&group);
    MainMenuController* owner = &menu;
    tab.toggle->onValueChanged.Add([owner, i](bool on) {
      // A tab that turns off is ignored, so switching tabs opens just the screen of the one that
      // turned on.
      if (!on) return;
      if (i == 0) owner->OpenBattleHome();
      if (i == 1) owner->OpenSongListUI();
      if (i == 2) owner->OpenSettingtUI();
    });
    // Pushed in loop order, so an index in btns is the tab's position: 0 battle, 1 songs, 2
    // settings. Reordering kEntries changes that, and also the icons and handlers chosen by i.
    menu.btns.push_back(tab.toggle);
    if (i == 0) {
      // Event highlight: a dot on the battle button.
      Node& glow = tab.node->AddChild("glowEffectMP");
      glow.SetLocalPosition({52, 62, -0.5f});
      glow.AddComponent<platform::Sprite>(platform::Vec2{28, 28}, UiPalette::kPink, 14);
      glow.SetActive(false);
      menu.glowEffectMP = &glow;
    }
  }
}

}  // namespace

void BuildMenuScreen(Node& root) {
  platform::Camera& camera = UiKit::ScreenCamera(root, Color{0, 0, 0, 0});
  // Nothing is cleared before drawing, so the menu appears on top of what earlier cameras have
  // drawn.
  camera.SetClearFlags(platform::CameraClearFlags::Nothing);
  auto& menu = root.AddComponent<MainMenuController>();
  menu.menuCamera = &camera;
  BuildTopBar(root, menu);
  BuildBottomBar(root, menu);
}

}  // namespace Vellora::KeyRush
