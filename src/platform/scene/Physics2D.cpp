/*
 * Computes world hit boxes from the node's current position and scale, and scans the scene's box
 * colliders for the frontmost one that overlaps an area.
 */
#include "platform/scene/Physics2D.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"

namespace platform {

Rect BoxCollider2D::bounds() const {
  Vec3 p = node().position();
  Vec2 s = node().lossyScale();
  float w = std::fabs(size_.x * s.x), h = std::fabs(size_.y * s.y);
  float cx = p.x + offset_.x * s.x, cy = p.y + offset_.y * s.y;
  return {cx - w / 2, cy - h / 2, w, h};
}

BoxCollider2D* Physics2D::OverlapArea(Vec2 a, Vec2 b, uint32_t layerMask) {
  Rect area = Rect::FromCorners(a, b);
  BoxCollider2D* best = nullptr;
  float bestZ = 0;
  for (BoxCollider2D* c : Engine::Current().scene().FindComponents<BoxCollider2D>()) {
    int layer = c->node().layer();
    // The range test must come first: shifting a 32-bit mask by a negative amount or by 32 and
    // more is undefined.
    if (layer < 0 || layer >= 32 || !((layerMask >> layer) & 1u)) continue;
    if (!c->bounds().Overlaps(area)) continue;
    float z = c->node().position().z;
    // With <= a later collider replaces an earlier one at the same z.
    if (!best || z <= bestZ) {
      best = c;
      bestZ = z;
    }
  }
  return best;
}

}  // namespace platform
