#pragma once
// Moves a node's local position from one point to another.
#include "platform/core/Math.h"
#include "platform/ui/Tween.h"

namespace platform {

class TweenPosition : public Tween {
 public:
  Vec3 from() const { return from_; }
  void SetFrom(Vec3 p) { from_ = p; }
  Vec3 to() const { return to_; }
  void SetTo(Vec3 p) { to_ = p; }

  // Moves `node` from where it is to `to` (local), reusing its TweenPosition with plain settings.
  static TweenPosition& Begin(Node& node, float duration, Vec3 to);

 protected:
  void Apply(float easedFactor) override;

 private:
  Vec3 from_{}, to_{};
};

}  // namespace platform
