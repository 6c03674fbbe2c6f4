/*
 * Turns the scene's nodes into canvas calls. Render gathers the enabled drawables of active nodes
 * once into items_, sorts them far to near, then walks that list for each camera in depth order,
 * using a View to map world to canvas units. The draw methods tint by the node, cull what lies
 * outside the canvas, count what remains in drawn_ and, when recording, add sprites and labels to
 * shapes_. Those results last until the next Render, while items_ holds plain pointers and is
 * emptied before Render returns.
 */
#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/render/Canvas.h"
#include "platform/render/Label.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"

namespace platform {
namespace {

constexpr Rect kCanvas{0, 0, Screen::kCanvasWidth, Screen::kCanvasHeight};

// Strict: a shape that only touches the canvas edge adds no pixel.
bool Visible(const Rect& r) {
  // A rect at x -50 with width 50 ends at 0 and is dropped; with width 51 it is kept.
  return r.width > 0 && r.height > 0 && r.x < kCanvas.xMax() && r.xMax() > 0 && r.y < kCanvas.yMax() && r.yMax() > 0;
}

// Channels multiply: alpha 0.8 on a node with colour alpha 0.5 and world alpha 0.5 gives 0.2.
Color Tinted(Color c, const Node& node) {
  Color t = node.color();
  return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a * node.worldAlpha()};
}

}  // namespace

// An inactive node hides its whole subtree, whereas a disabled component hides just itself.
// Parents are listed before their children, and the stable sort keeps that order among equals.
void SceneRenderer::Collect(const Node& node) {
  if (!node.activeSelf()) return;
  for (const auto& c : node.components()) {
    if (!c->enabled()) continue;
    if (auto* d = dynamic_cast<const Drawable*>(c.get())) items_.push_back({d, &node, node.position().z, d->sortingOrder()});
  }
  for (const auto& child : node.children()) Collect(*child);
}

void SceneRenderer::Render(Scene& scene, Canvas& canvas) {
  // Reset before the early return, so a scene without cameras reports nothing drawn rather than
  // the previous frame.
  drawn_ = 0;
  shapes_.clear();
  pass_ = 0;
  std::vector<Camera*> cameras = scene.FindComponents<Camera>();
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
  if (cameras.empty()) return;

  items_.clear();
  for (const auto& top : scene.topLevel()) Collect(*top);
  // Far to near; the stable sort keeps scene order among equals.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    // Depth decides first: z 5 is drawn before z 1 whatever their sorting orders.
    if (a.z != b.z) return a.z > b.z;
    return a.sortingOrder < b.sortingOrder;
  });

  for (Camera* camera : cameras) {
    // Raised before drawing, so recorded shapes use pass_ - 1 to count from 0.
    ++pass_;
    if (camera->clearFlags() == CameraClearFlags::Color) canvas.Clear(camera->backgroundColor());
    Rect world = camera->drawnRect();
    // A camera showing 540 world units across a 1080-unit canvas gets sx 2.
    View view{world, kCanvas.width / world.width, kCanvas.height / world.height};
    for (const Item& item : items_) {
      if (!camera->Sees(item.node->layer())) continue;
      // The static_casts rely on each class passing its own Kind to the Drawable constructor; a
      // new drawable needs its own Kind and a case here.
      switch (item.drawable->drawableKind()) {
        case Drawable::Kind::Sprite: DrawSprite(static_cast<const Sprite&>(*item.drawable), *item.node, view, canvas); break;
        case Drawable::Kind::Label: DrawLabel(static_cast<const Label&>(*item.drawable), *item.node, view, canvas); break;
        case Drawable::Kind::Particles:
          DrawParticles(static_cast<const ParticleEffect&>(*item.drawable), *item.node, view, canvas);
          break;
      }
    }
  }
  items_.clear();
}

void SceneRenderer::DrawSprite(const Sprite& sprite, const Node& node, const View& view, Canvas& canvas) {
  Color color = Tinted(sprite.color(), node);
  if (color.a <= 0) return;
  Vec2 scale = node.lossyScale();
  // A mirrored node has a negative scale; without fabs the size would be negative and Visible
  // would drop the sprite.
  float w = sprite.size().x * std::fabs(scale.x), h = sprite.size().y * std::fabs(scale.y);
  Vec3 p = node.position();
  // Width 100 with pivot 0.5 at x 300 puts the left edge at 250.
  Vec2 lowerLeft = view.ToCanvas({p.x - w * sprite.pivot().x, p.y - h * sprite.pivot().y});
  Rect rect{lowerLeft.x, lowerLeft.y, w * view.sx, h * view.sy};
  if (!Visible(rect)) return;
  ++drawn_;
  if (recording_) shapes_.push_back({DrawnShape::Kind::Box, &node, rect, pass_ - 1, {}, 0});
  if (!sprite.texture().empty()) {
    canvas.DrawTexture(sprite.texture(), rect, color);
    return;
  }
  float radius = sprite.cornerRadius() * std::min(std::fabs(scale.x) * view.sx, std::fabs(scale.y) * view.sy);
  // No corner exceeds half the shorter side: radius 40 on a 100 by 60 rect becomes 30.
  radius = std::clamp(radius, 0.f, std::min(rect.width, rect.height) / 2);
  canvas.FillRect(rect, color, radius);
}

void SceneRenderer::DrawLabel(const Label& label, const Node& node, const View& view, Canvas& canvas) {
  if (label.text().empty()) return;
  Color color = Tinted(label.color(), node);
  if (color.a <= 0) return;
  Vec2 scale = node.lossyScale();
  float size = label.fontSize() * std::fabs(scale.y) * view.sy;
  if (size <= 0) return;
  float maxWidth = label.maxWidth() * std::fabs(scale.x) * view.sx;
  Vec2 anchor = view.ToCanvas(node.position().xy());
  Vec2 extent = canvas.MeasureStyledText(label.text(), size, maxWidth, label.fontStyle());
  float left = anchor.x;
  if (label.align() == TextAlign::Center) left -= extent.x / 2;
  if (label.align() == TextAlign::Right) left -= extent.x;
  // At least 1 unit each way, so a text that measures zero is not culled for its size.
  const Rect box{left, anchor.y - extent.y / 2, std::max(extent.x, 1.f), std::max(extent.y, 1.f)};
  if (!Visible(box)) return;
  ++drawn_;
  if (recording_) {
    // A wrapped text measures as wide as its wrap; a line that needs no wrap is as wide as its ink.
    Rect ink = box;
    if (maxWidth > 0) {
      const Vec2 line = canvas.MeasureStyledText(label.text(), size, 0, label.fontStyle());
      if (line.x <= maxWidth) {
        // With a wrap of 400 and a line of 150, centred text moves in by 125 and right-aligned
        // text by 250.
        const float shift = label.align() == TextAlign::Center ? (extent.x - line.x) / 2
                            : label.align() == TextAlign::Right ? extent.x - line.x
                                                                : 0;
        ink.x += shift;
        ink.width = std::max(line.x, 1.f);
      }
    }
    shapes_.push_back({DrawnShape::Kind::Text, &node, ink, pass_ - 1, label.text(), size});
  }
  canvas.DrawStyledText(label.text(), anchor, size, color, label.align(), maxWidth, label.fontStyle());
}

// Particle positions are already in world space, so the node gives only its tint, not its position
// or scale. Particles count in drawn_ but are not recorded in shapes_.
void SceneRenderer::DrawParticles(const ParticleEffect& effect, const Node& node, const View& view, Canvas& canvas) {
  for (const Particle& p : effect.particles()) {
    Color color = Tinted(effect.ColorOf(p), node);
    float size = effect.SizeOf(p);
    if (color.a <= 0 || size <= 0) continue;
    Vec2 c = view.ToCanvas(p.position);
    Rect rect{c.x - size * view.sx / 2, c.y - size * view.sy / 2, size * view.sx, size * view.sy};
    if (!Visible(rect)) continue;
    ++drawn_;
    canvas.FillRect(rect, color, std::min(rect.width, rect.height) * 0.3f);
  }
}

}  // namespace platform
