/*
 * Puts together the node trees of the play screen, the continue popup and the pause popup, and
 * registers their builders, with that of the practice popup, at the scene. A builder adds the
 * controlling component, creates the sprites, labels and particles, and writes their pointers into
 * that component's fields, through which it reaches them later. Button handlers hold a raw pointer
 * to the same component, which lives under the same root as the buttons. On the play screen the
 * order counts: components are added in the order they should update, and a subtree gets its layer
 * once it is filled.
 */
#include "gameplay/screens/GameplayScreens.h"

#include <cmath>
#include <numbers>
#include <string>

#include "app/audio/GameSounds.h"
#include "app/data/Localization.h"
#include "gameplay/play/Continue.h"
#include "gameplay/play/OnControl.h"
#include "app/audio/SyncSettings.h"
#include "gameplay/play/HitMarks.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/play/OnSNote.h"
#include "gameplay/play/PlayEffects.h"
#include "gameplay/play/PausePopup.h"
#include "gameplay/play/PressMarks.h"
#include "gameplay/practice/PracticePopup.h"
#include "gameplay/replay/ReplayStore.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSSceneManager.h"
#include "gameplay/play/PlayInput.h"
#include "gameplay/play/TileArt.h"
#include "platform/core/Node.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/render/Label.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/TweenAlpha.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/screens/UiKit.h"

namespace Uni {
namespace {

using platform::Color;
using platform::Node;
using platform::Sprite;
using platform::Vec2;
using platform::Vec3;
using Vellora::KeyRush::UiKit;
using Vellora::KeyRush::UiPalette;

// Layers of the gameplay screen, each seen by one of its cameras.
constexpr int kFieldLayer = 10;    // lanes, touch line, backgrounds: the still camera
constexpr int kFieldFxLayer = 13;  // the red marker: moves with the notes
// Seen by camUI2D alone; neither field camera has this bit in its mask, so a HUD node left off
// this layer would not be drawn by the HUD camera.
constexpr int kUiLayer = 14;

// Positions are measured from the middle of the canvas, so the edges lie at plus and minus half of
// these sizes.
constexpr float kW = platform::Screen::kCanvasWidth;
constexpr float kH = platform::Screen::kCanvasHeight;

// Packaged under the streaming folder, like the game's other sounds.
constexpr const char* kHeartbeat = "sounds/heartbeat.ogg";

constexpr Color kInk = Color::Rgb(0x1d1a33);
constexpr Color kInkDim = Color::Rgb(0x6d6790);
constexpr Color kScore = Color::Rgb(0xe8335a);
constexpr Color kStarOff = Color::Rgb(0xcfcae6);

std::string Text(const char* key) { return Vellora::Utils::Localization::Instance().Get(key); }

// Sets the sorting order even when it is the default 0, so an order that UiKit::Box may have given
// is replaced.
Sprite& Box(Node& parent, const char* name, Vec3 at, Vec2 size, Color color, float radius = 0, int order = 0) {
  Sprite& s = UiKit::Box(parent, name, at, size, color, radius);
  s.SetSortingOrder(order);
  return s;
}

// Cameras draw one over the other by depth. The one at depth 0 wipes the picture with its colour;
// the others clear depth only, so what was drawn before them stays visible and their own clear
// colour does not show. The play screen uses depths 0, 1 and 2 for field, notes and HUD. A second
// camera at depth 0 would wipe the first one's picture.
platform::Camera& AddCamera(Node& parent, const char* name, float depth, uint32_t mask, Color clear) {
  Node& n = parent.AddChild(name);
  n.SetLocalPosition({0, 0, -10});
  auto& camera = n.AddComponent<platform::Camera>();
  camera.SetViewHeight(kH);
  camera.SetDepth(depth);
  camera.SetCullingMask(mask);
  camera.SetBackgroundColor(clear);
  camera.SetClearFlags(depth == 0 ? platform::CameraClearFlags::Color : platform::CameraClearFlags::Depth);
  return camera;
}

platform::ParticleEffect& Particles(Node& parent, const char* name, Vec3 at, const platform::ParticleSettings& s) {
  Node& n = parent.AddChild(name);
  n.SetLocalPosition(at);
  return n.AddComponent<platform::ParticleEffect>(s);
}

// A word that pops in; with sparks when `sparks` is given (on its own node, so it can play alone).
JudgementFx& Word(Node& parent, const char* name, const std::string& text, Color color) {
  platform::Label& label = UiKit::Text(parent, name, {0, 0, 0}, text, 104, color, true);
  label.SetSortingOrder(30);
  JudgementFx& fx = label.node().AddComponent<JudgementFx>();
  // Switched off after the component is added, so no word shows before its first judgement.
  label.node().SetActive(false);
  return fx;
}

// One burst of 26 sparks that fly out and fall within 0.55 s. It starts switched off, like the
// words, and is a separate effect so that a word can do without it.
JudgementFx& Sparks(Node& parent, const char* name, Color color) {
  platform::ParticleSettings s;
  s.burstCount = 26;
  s.lifetime = 0.55f;
  s.startSpeedMin = 260;
  s.startSpeedMax = 620;
  s.gravity = {0, -500};
  s.startColor = color;
  // Same colour with alpha 0, so the sparks fade out without changing hue.
  s.endColor = {color.r, color.g, color.b, 0};
  s.startSize = 22;
  s.endSize = 4;
  platform::ParticleEffect& p = Particles(parent, name, {0, 0, 1}, s);
  // Below the 30 of the judgement words, which stay readable over the sparks.
  p.SetSortingOrder(25);
  JudgementFx& fx = p.node().AddComponent<JudgementFx>();
  p.node().SetActive(false);
  return fx;
}

// Three grey stars, each with its gold one as the first child.
std::vector<Node*> StarSlots(Node& parent, Vec3 at, float size, float gap) {
  // The slots come back from left to right, with the middle one on at.x: a gap of 96 puts them at
  // -96, 0 and 96. The gold star must be added before the grey one, since it is expected as the
  // first child. The grey one sits 0.5 further back, so lighting a slot only means turning the
  // gold star on.
  std::vector<Node*> slots;
  for (int i = 0; i < 3; ++i) {
    Node& slot = parent.AddChild("Slot" + std::to_string(i));
    slot.SetLocalPosition({at.x + (static_cast<float>(i) - 1) * gap, at.y, at.z});
    UiKit::StarIcon(slot, {0, 0, 0}, size, UiPalette::kGold).SetActive(false);
    UiKit::StarIcon(slot, {0, 0, 0.5f}, size, kStarOff);
    slots.push_back(&slot);
  }
  return slots;
}

// A ring of dots brightening one after the other.
Node& Spinner(Node& parent, Vec3 at, Color color) {
  Node& ring = parent.AddChild("iconLoading");
  ring.SetLocalPosition(at);
  constexpr int kDots = 10;
  constexpr float kCycle = 1.0f;
  for (int i = 0; i < kDots; ++i) {
    // Starts at the top and goes clockwise: dot 0 is at 90 degrees, dot 1 at 54, dot 2 at 18.
    const float a = std::numbers::pi_v<float> / 2 - 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kDots;
    Sprite& dot = Box(ring, "Dot", {60 * std::cos(a), 60 * std::sin(a), 0}, {22, 22}, color, 11, 40);
    auto& anim = dot.node().AddComponent<platform::Animation>();
    platform::AnimationClip clip("Spin", platform::WrapMode::Loop);
    const float t = kCycle * static_cast<float>(i) / kDots;
    // The dot waits at 0.2, flares to 1 in 0.05 s and sinks back over the next 0.4 s. Dot 3 starts
    // at 0.3 s, peaks at 0.35 s and is dim again at 0.75 s. The last key lies at 1.45 s, past the
    // latest fade end of 1.35 s (dot 9), which keeps the keys in rising order for every dot.
    clip.Alpha("", {{0, 0.2f}, {t, 0.2f}, {t + 0.05f, 1}, {t + 0.45f, 0.2f}, {kCycle + 0.45f, 0.2f}});
    // The keys run on to 1.45 s, but the loop must last one second for all dots, or they would
    // drift apart.
    clip.length = kCycle;
    anim.AddClip(clip);
    anim.Play("Spin");
  }
  return ring;
}

// Builds what lies on the field and gives it two cameras: one that stands still for backgrounds,
// touch line and start tile, and one for the notes and their markers. Something that has to travel
// with the notes must be on a layer in notesMask; on kFieldLayer it would stay where it is on the
// screen.
void BuildField(Node& play, OnManager& m) {
  const uint32_t stillMask = (1u << kFieldLayer) | OnManager::kStartMask;
  const uint32_t notesMask = OnManager::kNoteMask | (1u << kFieldFxLayer);
  m.bgCamera = &AddCamera(play, "BgCamera", 0, stillMask, Color::Rgb(0xf6f4ff));
  m.noteCamera = &AddCamera(play, "NoteCamera", 1, notesMask, Color::Rgb(0xf6f4ff));

  Node& field = play.AddChild("Background");
  // A larger z is further from the camera. The backgrounds lie furthest back, the touch line at 80
  // comes before them, and the start tile at 0 before both.
  field.SetLocalPosition({0, 0, 90});
  // The three full-size sheets are stacked 3, 2, 1 in depth, so a star sheet covers the plain one
  // once it is switched on. Both star sheets start off, which leaves sprMain in view.
  m.sprMain = &Box(field, "sprMain", {0, 0, 3}, {kW, kH}, Color::Rgb(0xf6f4ff));
  m.sprStar1 = &Box(field, "sprStar1", {0, 0, 2}, {kW, kH}, Color::Rgb(0xe6f6ff));
  m.sprStar2 = &Box(field, "sprStar2", {0, 0, 1}, {kW, kH}, Color::Rgb(0xfff3dc));
  m.tweenStar1 = &m.sprStar1->node().AddComponent<platform::TweenAlpha>();
  m.tweenStar2 = &m.sprStar2->node().AddComponent<platform::TweenAlpha>();
  m.sprStar1->node().SetActive(false);
  m.sprStar2->node().SetActive(false);
  // A soft light at the top of the lanes.
  for (int i = 0; i < 6; ++i)
    Box(field, "Glow", {0, kH / 2 - 60 - 120 * static_cast<float>(i), 0.5f}, {kW, 120},
        Color{1, 1, 1, 0.30f - 0.05f * static_cast<float>(i)});
  // k runs from 1 to 3, which gives the three inner borders of four lanes. The product counts from
  // the left edge, and taking off half the width moves it to the centred origin.
  for (int k = 1; k < 4; ++k)
    Box(field, "Divider", {OnManager::kLaneWidth * static_cast<float>(k) - kW / 2, 0, 0}, {3, kH},
        Color::Rgb(0x9a93c9, 0.30f));

  platform::ParticleSettings bubbles;
  // No burst, just a steady flow: 6 a second living 12 seconds makes about 72 bubbles at once when
  // the flow has settled.
  bubbles.burstCount = 0;
  bubbles.rate = 6;
  bubbles.lifetime = 12;
  bubbles.startSpeedMin = 70;
  bubbles.startSpeedMax = 150;
  // From below the field, fanning out as they rise.
  bubbles.angleMin = 68;
  // 22 degrees to either side of 90, which is straight up.
  bubbles.angleMax = 112;
  bubbles.gravity = {0, 0};
  bubbles.startColor = Color::Rgb(0x37d6ff, 0.22f);
  bubbles.endColor = Color::Rgb(0x9b5cff, 0);
  bubbles.startSize = 36;
  bubbles.endSize = 70;
  m.particleBubble = &Particles(field, "particleBubble", {0, -kH / 2 - 80, -1}, bubbles);
  m.particleBubble->node().SetActive(false);
  // Copied after the bubbles are fully set, so the snow shares their lifetime, speeds, zero
  // gravity and lack of a burst. A change to those values above also changes the snow. Its angles
  // are the same fan turned round, 22 degrees to either side of 270.
  platform::ParticleSettings snow = bubbles;
  snow.rate = 5;
  snow.angleMin = 246;
  snow.angleMax = 294;
  snow.startColor = Color::Rgb(0xffc845, 0.45f);
  snow.endColor = Color::Rgb(0xff8a3d, 0);
  snow.startSize = 16;
  snow.endSize = 8;
  // Starts 60 above the top edge so flakes drift into view instead of appearing in it; the bubbles
  // do the same from 80 below the bottom.
  m.particleSnow = &Particles(field, "particleSnow", {0, kH / 2 + 60, -1}, snow);
  m.particleSnow->node().SetActive(false);

  Node& line = play.AddChild("touchLine");
  // One tile height above the bottom edge. The start tile and the lane key hints work out their
  // height from the same sum, so all three have to move together.
  line.SetLocalPosition({0, -kH / 2 + OnManager::kTileHeight, 80});
  Box(line, "Band", {0, 0, 0.5f}, {kW, 46}, Color::Rgb(0x37d6ff, 0.10f));
  Box(line, "Line", {0, 0, 0}, {kW, 6}, Color::Rgb(0x2bb3e6, 0.55f));
  m.touchLine = &line;
  // Done after the sheets, dividers and particles are in place, so that the whole subtree ends up
  // on the still camera's layer.
  TileArt::SetLayerTree(field, kFieldLayer);
  TileArt::SetLayerTree(line, kFieldLayer);

  Node& start = play.AddChild("startNote");
  TileArt::BuildStartTile(start, Text("maingame_start").c_str());
  // The caption is found by name: if BuildStartTile names it otherwise, the tile keeps the plain
  // text it was given and is not localized. A node that is found must carry a Label, as the result
  // is used without a check.
  if (Node* caption = start.Find("Caption"))
    UiKit::Localize(*caption->GetComponent<platform::Label>(), "maingame_start").FitWithin(240, 36);
  start.SetLocalPosition({OnManager::LaneCenterX(1), -kH / 2 + OnManager::kTileHeight, 0});
  m.startNote = &start;

  // The two tiles hang under a parent that is switched off, so they stay out of sight and are
  // reached through simpleNote and longNote. Turning Templates on would put both on the field.
  Node& templates = play.AddChild("Templates");
  m.simpleNote = TileArt::BuildSimpleTile(templates.AddChild("simpleNote"));
  m.longNote = TileArt::BuildLongTile(templates.AddChild("longNote"));
  templates.SetActive(false);

  Node& marker = play.AddChild("deadNote");
  marker.SetLocalPosition({0, 0, -5});
  m.deadNote = &marker.AddComponent<Sprite>(Vec2{256, OnManager::kTileHeight - 12}, Color::Rgb(0xff3b5c, 0.78f), 26);
  m.deadNote->SetSortingOrder(10);
  // On the notes camera's layer, so the marker keeps its place beside the tile while that camera
  // moves.
  marker.SetLayer(kFieldFxLayer);
  marker.SetActive(false);

  Node& presses = play.AddChild("pressMarks");
  m.pressMarks = &presses.AddComponent<PressMarks>();
  m.pressMarks->Build(kFieldFxLayer);
}

// Builds the HUD and fills the matching fields of m. The layer is not set here:
// BuildOnManagerScreen puts the whole UI tree on kUiLayer after this and BuildLoading have run.
// The star lists are appended to, so this must run once for each OnManager.
void BuildHud(Node& ui, OnManager& m) {
  m.camUI2D = &AddCamera(ui, "camUI2D", 2, 1u << kUiLayer, Color{0, 0, 0, 1});

  // Progress along the top, with a star mark at each third.
  m.progressBar = &platform::ProgressBar::Create(ui, "progressBar", {960, 18}, Color::Rgb(0xd9d4ef),
                                                 Color::Rgb(0xff4f8b), 9);
  Node& bar = m.progressBar->node();
  bar.SetLocalPosition({0, kH / 2 - 44, 10});
  for (int i = 0; i < 3; ++i) {
    // The bar runs from -480 to 480, so the marks fall at -160, 160 and 452. The last is pulled in
    // by 28 because its plate is 70 wide: at 480 it would stick out to 515, and now it ends at
    // 487.
    const float x = -480 + 960 * static_cast<float>(i + 1) / 3 - (i == 2 ? 28 : 0);
    Node& mark = bar.AddChild("Mark" + std::to_string(i));
    mark.SetLocalPosition({x, 0, -1});
    Box(mark, "Plate", {0, 0, 0.5f}, {70, 70}, Color::Rgb(0xffffff), 35, 2);
    UiKit::StarIcon(mark, {0, 0, 0.3f}, 52, kStarOff);
    // Nearer than the grey star and slightly larger, 56 against 52, so no grey rim shows round a
    // star that is lit.
    Node& on = UiKit::StarIcon(mark, {0, 0, 0}, 56, UiPalette::kGold);
    on.SetActive(false);
    // Pushed from left to right, so index 0 is the mark at the first third.
    m.listStarActive.push_back(&on);
  }
  m.tweenProgressBar = &bar.AddComponent<platform::TweenAlpha>();

  platform::Label& score = UiKit::Text(ui, "scoreLabel", {0, kH / 2 - 190, 5}, "0", 150, kScore, true);
  score.SetSortingOrder(30);
  m.scoreLabel = &score;
  auto& pop = score.node().AddComponent<platform::Animation>();
  platform::AnimationClip clip("Score");
  // Jumps to 1.22 times the size and settles back in 0.16 s. The clip is only added here; it runs
  // when something plays it through anmScoreDisplay.
  clip.Scale("", {{0, Vec2{1.22f, 1.22f}, platform::Ease::OutQuad}, {0.16f, Vec2{1, 1}}});
  pop.AddClip(clip);
  m.anmScoreDisplay = &pop;

  // Early or late, under the field.
  Node& marks = ui.AddChild("hitMarks");
  marks.SetLocalPosition({0, -kH / 2 + 110, 4});
  m.hitMarks = &marks.AddComponent<HitMarks>();
  // The player's setting is read at this point, while the screen is being built.
  m.hitMarks->Build(Vellora::KeyRush::SyncSettings::ShowHitMarks());

  Node& words = ui.AddChild("Judgement");
  words.SetLocalPosition({0, kH / 2 - 360, 4});
  // The sparks and the four words share one spot and all start switched off, so two words left on
  // together would lie on top of each other. Cool and miss have no sparks of their own.
  m.vfxPerfect = &Sparks(words, "vfxPerfect", UiPalette::kGold);
  m.vfxGreat = &Sparks(words, "vfxGreat", UiPalette::kAccent);
  m.vfxTextPerfect = &Word(words, "vfxTextPerfect", "PERFECT", Color::Rgb(0xf29b0c));
  m.vfxTextGreat = &Word(words, "vfxTextGreat", "GREAT", Color::Rgb(0x1f9fd6));
  m.vfxTextCool = &Word(words, "vfxTextCool", "COOL", Color::Rgb(0x7b5cff));
  m.vfxTextMiss = &Word(words, "vfxTextMiss", "MISS", kScore);

  // The big star of each celebration, with its burst.
  Node& celebration = ui.AddChild("Stars");
  celebration.SetLocalPosition({0, kH / 2 - 660, 6});
  for (int i = 0; i < 3; ++i) {
    Node& s = celebration.AddChild("star" + std::to_string(i + 1));
    UiKit::StarIcon(s, {0, 0, 0}, 230, UiPalette::kGold);
    // Star i gets i + 1 small stars under it, centred by the half of i: one at 0, two at -35 and
    // 35, three at -70, 0 and 70.
    for (int k = 0; k <= i; ++k)
      UiKit::StarIcon(s, {(static_cast<float>(k) - static_cast<float>(i) / 2) * 70, -170, 0}, 56, UiPalette::kGold);
    platform::ParticleSettings burst;
    burst.burstCount = 60;
    burst.lifetime = 1.1f;
    burst.startSpeedMin = 300;
    burst.startSpeedMax = 900;
    burst.gravity = {0, -700};
    burst.startColor = UiPalette::kGold;
    burst.endColor = Color::Rgb(0xff4f8b, 0);
    burst.startSize = 26;
    burst.endSize = 6;
    Particles(s, "burst", {0, 0, 1}, burst).SetSortingOrder(20);
    s.SetActive(false);
    // Index i holds the celebration of star i + 1, in the same order as listStarActive.
    m.star.push_back(&s);
  }

  // Before the start: what is about to be played. High on the field, over the score that is still
  // 0, so the tile to play after the start tile stays in sight.
  Node& banner = UiKit::Card(ui, "bannerStart", {0, 705, 20}, {840, 430}, Color::Rgb(0xffffff, 0.94f), 44);
  // Song name, author and high score start empty, and the gold stars start off; the banner says
  // nothing about a song until those fields are filled.
  m.lbSongName = &UiKit::Text(banner, "lbSongName", {0, 140, -1}, "", 66, kInk, true);
  m.lbAuthor = &UiKit::Text(banner, "lbAuthor", {0, 76, -1}, "", 40, kInkDim);
  m.starHighScore = StarSlots(banner, {0, -10, -1}, 72, 96);
  m.lbHighScore = &UiKit::Text(banner, "lbHighScore", {0, -92, -1}, "", 40, kInk);
  platform::Label& hint =
      UiKit::Text(banner, "Hint", {0, -160, -1}, Text("maingame_tap_to_start"), 38, Color::Rgb(0x2bb3e6), true);
  UiKit::Localize(hint, "maingame_tap_to_start").FitWithin(780, 26);
  m.bannerStart = &banner;

  // The 3-2-1 before a paused run goes on.
  platform::Label& count = UiKit::Text(ui, "lbResumeCountdown", {0, 120, 2}, "3", 320, UiPalette::kPink, true);
  // Above the score and the judgement words, which are at 30, so the digits stay readable over a
  // field in mid-run.
  count.SetSortingOrder(40);
  count.node().SetActive(false);
  m.lbResumeCountdown = &count;

  // Practice and replays say so above the field for the whole run.
  platform::Label& mark = UiKit::Text(ui, "lbRunMark", {0, 880, 2}, "", 44, UiPalette::kPink, true);
  mark.SetSortingOrder(40);
  mark.node().SetActive(false);
  m.lbRunMark = &mark;
}

// Builds the cover that hides the screen while a song is loaded, with its spinner, message,
// percentage and two sets of buttons for when loading fails. The cover itself stays switched on,
// so the screen opens behind it; the percentage and the buttons start hidden.
void BuildLoading(Node& ui, OnManager& m) {
  Node& loading = ui.AddChild("loading");
  // In front of the other HUD parts, whose z lies between 2 and 20.
  loading.SetLocalPosition({0, 0, -30});
  UiKit::Backdrop(loading, {0, 0, 5}, {kW, kH}, UiPalette::kBackdropTop, UiPalette::kBackdropBottom);
  // The backdrop is see-through: a solid plate under it keeps the field out of sight.
  Box(loading, "Plate", {0, 0, 7}, {kW, kH}, UiPalette::kBackdropBottom);
  UiKit::NoteIcon(loading, {0, 330, 0}, 220, UiPalette::kAccent);
  m.iconLoading = &Spinner(loading, {0, 60, 0}, UiPalette::kText);
  m.txtMessLoading = &UiKit::LocalText(loading, "txtMessLoading", {0, -100, 0}, "maingame_loading", 50, UiPalette::kText);
  m.txtMessLoading->SetMaxWidth(880);
  m.txtProgress = &UiKit::Text(loading, "txtProgress", {0, -240, 0}, "0%", 72, UiPalette::kAccent, true);
  m.txtProgress->node().SetActive(false);

  // The handlers copy this pointer and do not own it. It stays good because OnManager sits on the
  // Play node, under the same root as these buttons.
  OnManager* run = &m;
  // Retry and Home side by side: each is 380 wide and set 210 off the middle, which leaves a gap
  // of 40. This pair and the single Home button below take the same place, so at most one of the
  // two should be on.
  Node& pair = loading.AddChild("btnWhenError");
  pair.SetLocalPosition({0, -430, 0});
  auto retry = UiKit::MakeLocalButton(pair, "Retry", {-210, 0, 0}, {380, 150}, Color::Rgb(0x2bb3e6), "btn_retry", 56);
  retry.button->onClick.Add([run] { run->RetryDownload(); });
  auto home = UiKit::MakeLocalButton(pair, "Home", {210, 0, 0}, {380, 150}, UiPalette::kPink, "menu_songs", 56);
  home.button->onClick.Add([run] { run->BackHome(); });
  pair.SetActive(false);
  m.btnWhenError = &pair;

  Node& single = loading.AddChild("btnHomeOnly");
  single.SetLocalPosition({0, -430, 0});
  auto back = UiKit::MakeLocalButton(single, "Home", {0, 0, 0}, {460, 150}, UiPalette::kPink, "menu_songs", 56);
  back.button->onClick.Add([run] { run->BackHome(); });
  single.SetActive(false);
  m.btnHomeOnly = &single;
  m.loading = &loading;
}

}  // namespace

// Builds the play screen in a fixed order. Components come first where their update order matters,
// then the field, then the HUD with the loading cover, and last the links that need both ends to
// exist. The engine is passed on by reference to the components and must outlive them.
void BuildOnManagerScreen(Node& root, platform::Engine& engine) {
  OnControl& control = root.AddComponent<OnControl>();
  Node& play = root.AddChild("Play");
  // Before the play screen's own update: a key is judged (and its tapped notes sound) in the
  // frame that sees it, not the next.
  LaneKeys& keys = play.AddComponent<LaneKeys>(engine.input(), engine.time());
  OnManager& m = play.AddComponent<OnManager>(engine);
  control.gameplay = &m;
  m.clip_Click_Replay = Vellora::Utils::GameSounds::kButtonClick;
  BuildField(play, m);
  Node& ui = root.AddChild("UI");
  m.uiRoot = &ui;
  BuildHud(ui, m);
  BuildLoading(ui, m);
  // Waits until HUD and loading cover are both built, so one call covers them. The lane hints are
  // added later and therefore set their layer themselves.
  TileArt::SetLayerTree(ui, kUiLayer);
  // LaneKeys had to be added before OnManager existed, so it gets its pointer only now.
  keys.gameplay = &m;
  // The lane keys, under the touch line, for the first seconds of a run.
  for (int lane = 0; lane < 4; ++lane) {
    // Empty and hidden for now, 150 below the touch line. The place in hints is the lane number,
    // so hints and lanes must keep the same order.
    platform::Label& hint = UiKit::Text(ui, "LaneKey" + std::to_string(lane),
                                        {OnManager::LaneCenterX(lane), -kH / 2 + OnManager::kTileHeight - 150, 3}, "", 72,
                                        Color::Rgb(0x6d6790, 0.85f), true);
    hint.SetSortingOrder(35);
    hint.node().SetLayer(kUiLayer);
    hint.node().SetActive(false);
    keys.hints[static_cast<size_t>(lane)] = &hint;
  }
  // Added after OnManager, so unlike LaneKeys it comes later in the update order.
  play.AddComponent<AutoPlay>().gameplay = &m;
}

// ---- the continue popup ----

namespace {

// Draws the ring as 48 round dots on a track. The track is a disc 258 wide with a smaller disc of
// 190 painted over it, leaving a band 34 wide round the radius of 112. The dots are 26 wide but
// only about 14.7 apart, so they overlap into one unbroken line.
Node& CountdownRing(Node& parent, CountdownView& view) {
  Node& ring = parent.AddChild("Ring");
  constexpr int kSegments = 48;
  constexpr float kRadius = 112;
  // The hole is a painted disc and not a real opening, so it hides whatever lies behind it. Depths
  // of 1, 0.9, 0.5 and 0 keep track, hole, dots and number in that order.
  Box(ring, "Track", {0, 0, 1}, {2 * kRadius + 34, 2 * kRadius + 34}, UiPalette::kCardRaised, kRadius + 17);
  Box(ring, "Hole", {0, 0, 0.9f}, {2 * kRadius - 34, 2 * kRadius - 34}, Color::Rgb(0x1e1b45), kRadius - 17);
  for (int i = 0; i < kSegments; ++i) {
    const float a = std::numbers::pi_v<float> / 2 - 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kSegments;
    Sprite& seg = Box(ring, "Segment", {kRadius * std::cos(a), kRadius * std::sin(a), 0.5f}, {26, 26},
                      UiPalette::kPink, 13, 2);
    // Stored clockwise from the top in steps of 7.5 degrees, so working through the list by index
    // opens or fills the ring like a clock hand.
    view.spriteCountdown.push_back(&seg.node());
  }
  view.lbCountdown = &UiKit::Text(ring, "lbCountdown", {0, 0, 0}, "5", 110, UiPalette::kText, true);
  return ring;
}

}  // namespace

// Builds the popup that offers to go on after a failed run: pay with diamonds, watch a video or
// give up. Continue sits on the root and gets the labels and the countdown view; the three
// handlers call it through the same raw pointer.
void BuildContinuePopup(Node& root) {
  constexpr Vec2 kCard{900, 1180};
  Vellora::KeyRush::UiPopup frame = UiKit::PopupFrame(root, kCard, "pu_continue_title", false);
  UiKit::HeartIcon(*frame.badge, {0, 0, -0.3f}, 92);
  Continue& popup = root.AddComponent<Continue>();
  popup.heart = kHeartbeat;
  Continue* c = &popup;
  Node& card = *frame.card;

  Node& stars = card.AddChild("starView");
  stars.SetLocalPosition({0, 282, -1});
  RecordView& row = stars.AddComponent<RecordView>();
  row.widget = &stars;
  for (int i = 0; i < 3; ++i) row.recordItem.push_back(&UiKit::StarIcon(stars, {0, 0, 0}, 104, UiPalette::kGold));
  // Called once all three stars are in recordItem. They are created on one spot, so nothing here
  // spreads them out by position.
  row.ShowNumRecord(3, true);
  popup.starView = &row;

  popup.lbSupportiveMessage = &UiKit::Text(card, "lbSupportiveMessage", {0, 178, -1}, "", 44, UiPalette::kTextDim);
  popup.lbSupportiveMessage->SetMaxWidth(780);

  Node& timer = card.AddChild("countdown");
  timer.SetLocalPosition({0, -25, -1});
  CountdownView& view = timer.AddComponent<CountdownView>();
  CountdownRing(timer, view);
  popup.countdown = &view;

  // Built with an empty label because the button holds three things in a row: the caption moved
  // left to -90, the diamond at 145 and the price at 230, inside a right edge of 320.
  auto pay = UiKit::MakeButton(card, "ContinueGame", {0, -262, -1}, {640, 160}, UiPalette::kPink, "", 56);
  UiKit::Localize(UiKit::Text(*pay.node, "Caption", {-90, 2, -0.5f}, "", 56, UiPalette::kText, true),
                  "pu_continue_btn_diamond")
      .FitWithin(360, 34);
  UiKit::DiamondIcon(*pay.node, {145, 0, -0.5f}, 62);
  popup.lbPriceToContinue = &UiKit::Text(*pay.node, "lbPriceToContinue", {230, 2, -0.5f}, "x 5", 50, UiPalette::kText, true);
  pay.button->onClick.Add([c] { c->ContinueGame(); });
  pay.button->SetPaid(true);

  auto video = UiKit::MakeLocalButton(card, "WatchRewardVideo", {0, -430, -1}, {640, 140}, Color::Rgb(0x2bb3e6),
                                      "pu_continue_btn_video", 52);
  UiKit::PlayIcon(*video.node, {-250, 0, -0.5f}, 52, UiPalette::kText);
  video.button->onClick.Add([c] { c->WatchRewardVideo(); });
  video.button->SetPaid(true);

  // Its touch area ends short of the video button's: a press near that button's edge is never a
  // give-up.
  Node& giveUp = card.AddChild("FinishGame");
  giveUp.SetLocalPosition({0, -540, -1});
  // The video button spans -500 to -360. This area is 70 high round -540, so it tops out at -505
  // and leaves 5 units between the two. Making it taller or moving it up would close that gap.
  giveUp.AddComponent<platform::BoxCollider2D>().SetSize({420, 70});
  UiKit::LocalText(giveUp, "Caption", {0, 0, 0}, "pu_continue_btn_giveup", 44, UiPalette::kTextDim, true);
  giveUp.AddComponent<platform::Button>().onClick.Add([c] { c->FinishGame(); });
}

// ---- the song rows' practice and watch ----

namespace {
// The song list sits below the play screens: its rows reach them through the navigation hooks.
void WireSongRowEntries() {
  // Fills three hooks with functions that capture nothing and look up the stores and managers when
  // they are called, so no pointer can go stale between setup and a tap.
  Vellora::KeyRush::NavigationHooks& hooks = Vellora::KeyRush::NavigationHooks::Instance();
  hooks.canWatch = [](const std::string& storeID) { return ReplayStore::Instance().HasKept(storeID); };
  hooks.watchSong = [](const Vellora::KeyRush::SongPtr& song) {
    // The null check must come first, as storeID is read from the song. The replay has to be
    // queued before the scene opens, because watching uses the ordinary play screen; when nothing
    // could be queued the tap does nothing, and no normal run starts by mistake.
    if (!song || !ReplayStore::Instance().QueueKept(song->storeID)) return;
    Vellora::KeyRush::SceneManager::Instance().OpenScene(Vellora::KeyRush::ProjectConstants::Scenes::OnManager, song);
  };
  hooks.practiseSong = [](const Vellora::KeyRush::SongPtr& song) {
    // Does nothing without a song, or while no SSSceneManager exists to stack the popup on.
    if (song && Vellora::KeyRush::SSSceneManager::HasInstance())
      Vellora::KeyRush::SSSceneManager::Instance().PopUp(PracticePopup::kSceneName, PracticePopup::Request{song, nullptr});
  };
}
}  // namespace

// ---- the pause popup ----

void BuildPausePopup(Node& root) {
  Vellora::KeyRush::UiPopup frame = UiKit::PopupFrame(root, {820, 960}, "pu_pause_title", false);
  // Two bars: the pause sign.
  for (float x : {-20.f, 20.f}) Box(*frame.badge, "Bar", {x, 0, -0.3f}, {24, 74}, UiPalette::kText, 6, 3);
  // Lives on the popup's root, above the card with the buttons, so the pointer the handlers keep
  // lasts as long as they do.
  PausePopup& popup = root.AddComponent<PausePopup>();
  PausePopup* p = &popup;
  Node& card = *frame.card;
  auto resume = UiKit::MakeLocalButton(card, "Resume", {0, 175, -1}, {600, 150}, UiPalette::kPink, "pu_pause_resume", 58);
  resume.button->onClick.Add([p] { p->Resume(); });
  auto restart = UiKit::MakeLocalButton(card, "Restart", {0, 10, -1}, {600, 140}, Color::Rgb(0x2bb3e6),
                                        "pu_pause_restart", 54);
  restart.button->onClick.Add([p] { p->Restart(); });
  // Practice and Watch share one row: 290 wide and 155 off the middle, they span -300 to -10 and
  // 10 to 300, which lines up with the 600 wide buttons above and below.
  auto practise = UiKit::MakeLocalButton(card, "Practice", {-155, -145, -1}, {290, 120}, UiPalette::kOrange,
                                         "practice_title", 42);
  // Leaves 15 free on either side of the button for long translations.
  practise.label->SetMaxWidth(260);
  practise.button->onClick.Add([p] { p->Practice(); });
  // Of the five buttons, only this one and Watch are handed to the popup as nodes, so it can reach
  // them after building.
  popup.btnPractice = practise.node;
  auto watch = UiKit::MakeLocalButton(card, "Watch", {155, -145, -1}, {290, 120}, Color::Rgb(0x1fa9dc), "watch_replay", 42);
  watch.label->SetMaxWidth(260);
  watch.button->onClick.Add([p] { p->Watch(); });
  popup.btnWatch = watch.node;
  auto songs = UiKit::MakeLocalButton(card, "Songs", {0, -300, -1}, {600, 140}, UiPalette::kCardRaised, "menu_songs", 54);
  songs.button->onClick.Add([p] { p->Songs(); });
}

// Only stores the builders under their names; no node is made until the scene builds a screen. The
// names must match those used for opening, such as Scenes::OnManager in the watchSong hook. The
// play screen's builder is wrapped in a lambda because it also needs the engine, while the popups
// need just their root.
void RegisterGameplayScreens(platform::Engine& engine) {
  using Vellora::KeyRush::ProjectConstants::Scenes;
  using Vellora::KeyRush::ProjectConstants::ExtentionHelpers::GetName;
  platform::Scene& scene = engine.scene();
  // The scene is the engine's: the engine outlives every screen it builds.
  scene.RegisterScreen(GetName(Scenes::OnManager), [&engine](Node& root) { BuildOnManagerScreen(root, engine); });
  scene.RegisterScreen(GetName(Scenes::Continue), &BuildContinuePopup);
  scene.RegisterScreen(OnManager::kPausePopup, &BuildPausePopup);
  scene.RegisterScreen(PracticePopup::kSceneName, &BuildPracticePopup);
  WireSongRowEntries();
}

}  // namespace Uni
