#pragma once
// Axis-aligned 2D hit boxes and the area query the play screen uses to find what a finger hits.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class BoxCollider2D : public Component {
 public:
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; }
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 o) { offset_ = o; }
  // World bounds: size and offset scaled by the node's world scale, centred on its position.
  Rect bounds() const;

 private:
  Vec2 size_{1, 1};
  Vec2 offset_{};
};

class Physics2D {
 public:
  // The collider overlapping the rectangle with corners a and b, on a layer in `layerMask`. When
  // several overlap, the frontmost: the smallest world z (nearest the camera), then the latest made.
  static BoxCollider2D* OverlapArea(Vec2 a, Vec2 b, uint32_t layerMask = 0xffffffffu);
};

}  // namespace platform
