/*
 * Builds a screen of four scrolling lanes and runs it. Build makes the nodes under the scene's
 * root and hands the controller pointers to the ones that change: camera, flashes, sparks and
 * tiles. Start stacks the tiles, then each Update turns touches and keys into taps, fades the
 * flashes and scrolls the rows. A fixed set of tiles is reused: a row that drops out of view moves
 * to the top with a new lane. PlaceTile remembers the last lane it chose, so rows must be placed
 * from the bottom up.
 */
#include "PlaceholderScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/render/Label.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"

namespace Vellora::KeyRush {

using platform::Color;
using platform::Key;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kViewHeight = 1920;
// World y is 0 at the middle of the view, so the view runs from -960 to 960.
constexpr float kViewTop = kViewHeight / 2;
constexpr int kTileCount = 6;  // enough rows to cover the view while one leaves it
// Rows are 486 apart but a tile is drawn 478 high, which leaves a gap of 8 between neighbours.
constexpr float kTileInset = 8;

// Depth: larger z is farther away.
constexpr float kLaneZ = 5, kFlashZ = 4, kTileZ = 3, kLineZ = 2, kSparkZ = 1, kTextZ = 0;

constexpr Color kBackground = Color::Rgb(0x12141c);
constexpr Color kLaneColors[2] = {Color::Rgb(0x1e2332), Color::Rgb(0x232939)};
constexpr Color kSeparator = Color::Rgb(0x3a4258);
constexpr Color kTile = Color::Rgb(0x050608);
constexpr Color kTouchLine = Color::Rgb(0x37d6ff, 0.85f);
constexpr Color kFlash = Color::Rgb(0x8fe3ff);
constexpr Color kHint = Color::Rgb(0xc8cfdf);

// Indexed by lane from left to right, as are the arrows below.
constexpr Key kLaneKeys[kLaneCount] = {Key::D, Key::F, Key::J, Key::K};
constexpr Key kLaneArrows[kLaneCount] = {Key::Left, Key::Down, Key::Up, Key::Right};

platform::Sprite& AddSprite(platform::Node& parent, const char* name, Vec3 position, Vec2 size, Color color,
                            float radius = 0) {
  platform::Node& n = parent.AddChild(name);
  n.SetLocalPosition(position);
  return n.AddComponent<platform::Sprite>(size, color, radius);
}

// The controller is added last because it takes the finished set of pointers. The tiles stay at
// the origin until Start places them.
void Build(platform::Node& root) {
  platform::Node& cameraNode = root.AddChild("Camera");
  cameraNode.SetLocalPosition({0, 0, -10});
  auto& camera = cameraNode.AddComponent<platform::Camera>();
  camera.SetViewHeight(kViewHeight);
  camera.SetBackgroundColor(kBackground);

  PlaceholderController::Parts parts;
  parts.camera = &camera;
  for (int k = 0; k < kLaneCount; ++k) {
    float x = LaneCenterX(k);
    AddSprite(root, "Lane", {x, 0, kLaneZ}, {kLaneWidth, kViewHeight}, kLaneColors[k % 2]);
    platform::Sprite& flash = AddSprite(root, "Flash", {x, 0, kFlashZ}, {kLaneWidth, kViewHeight}, kFlash);
    // Hidden by alpha, which Update rewrites each frame from the time left.
    flash.node().SetAlpha(0);
    parts.flashes[static_cast<size_t>(k)] = &flash;

    platform::Node& sparkNode = root.AddChild("Spark");
    sparkNode.SetLocalPosition({x, kTouchLineY, kSparkZ});
    platform::ParticleSettings spark;
    spark.burstCount = 18;
    spark.lifetime = 0.45f;
    spark.angleMin = 20;
    spark.angleMax = 160;
    spark.startColor = Color::Rgb(0x8fe3ff);
    spark.endColor = Color::Rgb(0x37d6ff, 0);
    spark.startSize = 22;
    spark.endSize = 4;
    parts.sparks[static_cast<size_t>(k)] = &sparkNode.AddComponent<platform::ParticleEffect>(spark);
  }
  // Starts at 1 to draw only the inner borders, at x = -270, 0 and 270. They share the lanes'
  // depth, so the sorting order puts them on top.
  for (int k = 1; k < kLaneCount; ++k)
    AddSprite(root, "Separator", {LaneCenterX(k) - kLaneWidth / 2, 0, kLaneZ}, {4, kViewHeight}, kSeparator)
        .SetSortingOrder(1);
  for (int i = 0; i < kTileCount; ++i) {
    platform::Sprite& tile = AddSprite(root, "Tile", {0, 0, kTileZ},
                                       {kLaneWidth - kTileInset, kTapTileHeight - kTileInset}, kTile, 22);
    parts.tiles.push_back(&tile.node());
  }
  AddSprite(root, "TouchLine", {0, kTouchLineY, kLineZ}, {1080, 10}, kTouchLine);

  platform::Node& title = root.AddChild("Title");
  title.SetLocalPosition({0, 760, kTextZ});
  title.AddComponent<platform::Label>("Key Rush", 120, Color{1, 1, 1, 1}).SetFontStyle(platform::FontStyle::Bold);
  platform::Node& hint = root.AddChild("Hint");
  hint.SetLocalPosition({0, -800, kTextZ});
  hint.AddComponent<platform::Label>("Tap a lane or press D F J K", 50, kHint);

  root.AddComponent<PlaceholderController>(std::move(parts));
}

}  // namespace

int LaneAt(float worldX) {
  float left = LaneCenterX(0) - kLaneWidth / 2;
  // The floor matters left of the lanes: at x = -541 the quotient is just below 0 and floors to
  // -1, where a bare cast would give lane 0. A border belongs to the lane on its right, so x =
  // -270 is lane 1.
  int lane = static_cast<int>(std::floor((worldX - left) / kLaneWidth));
  return lane >= 0 && lane < kLaneCount ? lane : -1;
}

void PlaceholderController::Start() {
  // Sized first, since PlaceTile writes into it by index.
  tileLanes_.assign(parts_.tiles.size(), 0);
  // The first row sits just above the touch line; the rest stack upwards.
  for (size_t i = 0; i < parts_.tiles.size(); ++i)
    PlaceTile(i, kTouchLineY + kTapTileHeight * (static_cast<float>(i) + 0.5f));
}

void PlaceholderController::PlaceTile(size_t tile, float y) {
  int lane;
  if (lastLane_ < 0) {
    lane = platform::CurrentEngine().random().Range(0, kLaneCount);
  } else {
    // Draws from one lane fewer and shifts the draws at or above the last lane up by one, which
    // keeps the other three equally likely. After lane 1, the draws 0, 1, 2 become lanes 0, 2, 3.
    lane = platform::CurrentEngine().random().Range(0, kLaneCount - 1);
    if (lane >= lastLane_) ++lane;  // never the lane of the row below
  }
  lastLane_ = lane;
  tileLanes_[tile] = lane;
  parts_.tiles[tile]->SetLocalPosition({LaneCenterX(lane), y, kTileZ});
}

void PlaceholderController::Tap(int lane) {
  // Also drops the -1 that LaneAt gives for a touch beside the lanes.
  if (lane < 0 || lane >= kLaneCount) return;
  ++taps_;
  flashLeft_[static_cast<size_t>(lane)] = kFlashSeconds;
  parts_.sparks[static_cast<size_t>(lane)]->Play();
}

void PlaceholderController::Update() {
  platform::Engine& engine = platform::CurrentEngine();
  platform::Input& input = engine.input();
  if (input.backKeyDown()) engine.Quit();

  for (const platform::Touch& t : input.touches()) {
    // Only the start of a touch counts, so holding or dragging a finger does not tap again.
    if (t.phase != platform::TouchPhase::Began) continue;
    Vec3 world = parts_.camera->ScreenToWorldPoint({t.position.x, t.position.y, 0});
    if (parts_.camera->viewRect().Contains(world.xy())) Tap(LaneAt(world.x));
  }
  // A lane's letter and arrow pressed in the same frame make one tap.
  for (int k = 0; k < kLaneCount; ++k)
    if (input.GetKeyDown(kLaneKeys[k]) || input.GetKeyDown(kLaneArrows[k])) Tap(k);

  const float dt = engine.time().deltaTime();
  for (int k = 0; k < kLaneCount; ++k) {
    float& left = flashLeft_[static_cast<size_t>(k)];
    // Stops at 0 so the alpha never turns negative. A new tap sets the full 0.3 seconds again; at
    // 0.15 left the alpha is 0.275.
    left = std::max(0.f, left - dt);
    parts_.flashes[static_cast<size_t>(k)]->node().SetAlpha(0.55f * left / kFlashSeconds);
  }

  float top = -kViewTop;
  for (platform::Node* tile : parts_.tiles) {
    Vec3 p = tile->localPosition();
    tile->SetLocalPosition({p.x, p.y - kScrollSpeed * dt, p.z});
    // Finds the highest row after the move, the base on which returning rows are stacked.
    top = std::max(top, p.y - kScrollSpeed * dt);
  }
  // A row that has left the bottom of the view comes back above the highest one.
  for (size_t i = 0; i < parts_.tiles.size(); ++i) {
    // The test uses the tile's upper edge, so a row returns once its centre is below -1203. The
    // highest of the six is then near 1227 and the row goes to about 1713, still wholly above the
    // view.
    if (parts_.tiles[i]->localPosition().y + kTapTileHeight / 2 >= -kViewTop) continue;
    // Raised for each returning row, so two that leave in one long frame do not land on the same
    // spot.
    top += kTapTileHeight;
    PlaceTile(i, top);
    ++tilesPassed_;
  }
}

void RegisterPlaceholderScreen(platform::Scene& scene) { scene.RegisterScreen(kPlaceholderScreen, Build); }

}  // namespace Vellora::KeyRush
