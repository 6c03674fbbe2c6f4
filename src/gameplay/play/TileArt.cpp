/*
 * Builds tile nodes out of sprites, a hit box and the tile's component, measured upwards from the
 * bottom edge. Tap and start tiles share SimpleTile and differ in colour, caption and layer, while
 * the hold tile is assembled separately and then sized by OnSetup. Each builder sets the layer
 * only after its last child is added, because SetLayerTree reaches just the nodes that exist when
 * it runs.
 */
#include "gameplay/play/TileArt.h"

#include "gameplay/play/OnManager.h"
#include "gameplay/play/OnSNote.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Animation.h"

namespace Uni::TileArt {
namespace {

using platform::Color;
using platform::Node;
using platform::Sprite;
using platform::Vec2;

constexpr float kDrawnWidth = 256;  // of the 270-unit lane, leaving a seam between tiles
constexpr float kRadius = 26;
constexpr Color kInk = Color::Rgb(0x17152b);
constexpr Color kShadow{0.05f, 0.04f, 0.12f, 0.10f};
constexpr Color kGuide = Color::Rgb(0x8c86b8);
constexpr Color kFill = Color::Rgb(0x2ec7f0);
constexpr Color kStart = Color::Rgb(0x2bb3e6);

// `at` is relative to the parent and `order` decides which sprite lies on top. The sprite is
// returned so that callers can keep it or reach its node.
Sprite& Add(Node& parent, const char* name, platform::Vec3 at, Vec2 size, Color color, float radius, int order) {
  Node& n = parent.AddChild(name);
  n.SetLocalPosition(at);
  Sprite& s = n.AddComponent<Sprite>(size, color, radius);
  s.SetSortingOrder(order);
  return s;
}

OnSimp* SimpleTile(Node& node, Color color) {
  OnSimp& tile = node.AddComponent<OnSimp>();
  tile.collider = &node.AddComponent<platform::BoxCollider2D>();
  // The shadow is 8 units larger in both directions, so 4 show on every side; the radius grows by
  // the same 4 to keep the rim even around the corners.
  tile.noteBg = &Add(node, "noteBg", {0, OnSimp::BODY_CENTRE, 0}, {kDrawnWidth + 8, OnSimp::HEIGHT - OnSimp::SEAM + 8},
                     kShadow, kRadius + 4, 0);
  tile.noteBg2 = &Add(node, "noteBg2", {0, OnSimp::BODY_CENTRE, 0}, {kDrawnWidth, OnSimp::HEIGHT - OnSimp::SEAM}, color,
                      kRadius, 1);
  tile.height = OnSimp::HEIGHT;
  // The hit box takes the full lane width and tile height, wider than the art, so a touch in the
  // seam still lands on a tile.
  tile.collider->SetSize({OnManager::kLaneWidth, OnSimp::HEIGHT});
  // Half the height up, so the box spans 0 to HEIGHT from the bottom edge.
  tile.collider->SetOffset({0, OnSimp::HEIGHT / 2});
  return &tile;
}

}  // namespace

void SetLayerTree(Node& node, int layer) {
  node.SetLayer(layer);
  for (const auto& child : node.children()) SetLayerTree(*child, layer);
}

OnSimp* BuildSimpleTile(Node& node) {
  OnSimp* tile = SimpleTile(node, kInk);
  SetLayerTree(node, OnManager::kNoteLayer);
  return tile;
}

OnSimp* BuildStartTile(Node& node, const char* caption) {
  OnSimp* tile = SimpleTile(node, kStart);
  Node& text = node.AddChild("Caption");
  text.SetLocalPosition({0, OnSimp::BODY_CENTRE, 0});
  auto& label = text.AddComponent<platform::Label>(caption, 64, Color{1, 1, 1, 1});
  label.SetFontStyle(platform::FontStyle::Bold);
  // Comes after the caption is added, so the text lands on the start layer as well.
  SetLayerTree(node, OnManager::kStartLayer);
  return tile;
}

OnLong* BuildLongTile(Node& node) {
  OnLong& tile = node.AddComponent<OnLong>();
  tile.collider = &node.AddComponent<platform::BoxCollider2D>();
  const float h = 1000;  // a one-beat tile at 120 bpm; OnSetup sizes it to its note
  tile.noteBg = &Add(node, "noteBg", {0, h / 2, 0}, {kDrawnWidth, h - 12}, kInk, kRadius, 0);
  Add(node, "dot", {0, OnLong::DOT_MARGIN, 0}, {34, 34}, kGuide, 17, 1);
  // Centre and length are chosen so that the line runs from the dot at DOT_MARGIN up to the tile's
  // top edge at h.
  tile.line = &Add(node, "line", {0, OnLong::DOT_MARGIN + (h - OnLong::DOT_MARGIN) / 2, 0},
                   {OnLong::kLineWidth, h - OnLong::DOT_MARGIN}, Color{kGuide.r, kGuide.g, kGuide.b, 0.85f}, 0, 1);
  tile.noteTail = &Add(node, "noteTail", {0, 0, 0}, {kDrawnWidth - 16, 1}, kFill, kRadius - 6, 2);

  Node& head = node.AddChild("noteHead");
  // A radius of half the size makes a disc: 104 across, 52 round. Within the head the glow has
  // order 3, this disc 4 and the core 5, all above the body, line and tail.
  head.AddComponent<Sprite>(Vec2{104, 104}, Color{1, 1, 1, 1}, 52).SetSortingOrder(4);
  Add(head, "core", {0, 0, 0}, {60, 60}, kFill, 30, 5);
  tile.noteHead = &head;

  // A soft ring that breathes around the head while the finger holds on.
  Sprite& glow = Add(head, "blinkAnimation", {0, 0, 0}, {180, 180}, Color{kFill.r, kFill.g, kFill.b, 0.35f}, 90, 3);
  auto& breathe = glow.node().AddComponent<platform::Animation>();
  // Ping-pong plays the 0.35 s forwards and then back, so one breath takes 0.7 s. The ring fades
  // as it grows.
  platform::AnimationClip pulse("Hold", platform::WrapMode::PingPong);
  pulse.Scale("", {{0, Vec2{0.8f, 0.8f}}, {0.35f, Vec2{1.15f, 1.15f}}});
  pulse.Alpha("", {{0, 0.9f}, {0.35f, 0.4f}});
  breathe.AddClip(pulse);
  breathe.Play("Hold");
  tile.blinkAnimation = &glow.node();

  // 500 times the 2 passed to OnSetup gives the 1000 of h. The parts are assigned before OnSetup
  // runs, so it finds a complete tile.
  tile.duration = 500;
  tile.OnSetup(2);
  SetLayerTree(node, OnManager::kNoteLayer);
  return &tile;
}

}  // namespace Uni::TileArt
