/*
 * Converts points between world, viewport and screen space for an orthographic view. The viewport
 * is the hub: world-to-screen and back chain two conversions through it, so the view rectangle and
 * the canvas rectangle never have to know each other.
 */
#include "platform/scene/Camera.h"

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/Screen.h"

namespace platform {

// The canvas aspect sets the width: on a 1080 by 1920 canvas, a view height of 960 gives 540.
float Camera::viewWidth() const { return viewHeight_ * Screen::kCanvasWidth / Screen::kCanvasHeight; }

Rect Camera::viewRect() const {
  Vec3 c = node().position();
  return {c.x - viewWidth() / 2, c.y - viewHeight_ / 2, viewWidth(), viewHeight_};
}

Rect Camera::drawnRect() const {
  Rect r = viewRect();
  r.x += drawShift_.x;
  r.y += drawShift_.y;
  return r;
}

// The resulting z is depth relative to the camera: with the node at z -10, a point at z 0 gets 10.
Vec3 Camera::WorldToViewportPoint(Vec3 w) const {
  Rect r = viewRect();
  return {(w.x - r.x) / r.width, (w.y - r.y) / r.height, w.z - node().position().z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
  Rect r = viewRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, node().position().z + v.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
  Rect s = Engine::Current().screen().canvasRect();
  return {s.x + v.x * s.width, s.y + v.y * s.height, v.z};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 p) const {
  Rect s = Engine::Current().screen().canvasRect();
  return {(p.x - s.x) / s.width, (p.y - s.y) / s.height, p.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 w) const { return ViewportToScreenPoint(WorldToViewportPoint(w)); }

Vec3 Camera::ScreenToWorldPoint(Vec3 p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

}  // namespace platform
