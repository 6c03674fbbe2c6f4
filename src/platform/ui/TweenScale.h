#pragma once
// Scales a node's local scale from one value to another.
#include "platform/core/Math.h"
#include "platform/ui/Tween.h"

namespace platform {

class TweenScale : public Tween {
 public:
  Vec2 from() const { return from_; }
  void SetFrom(Vec2 s) { from_ = s; }
  Vec2 to() const { return to_; }
  void SetTo(Vec2 s) { to_ = s; }

  // Scales `node` from its current scale to `to`, reusing its TweenScale with plain settings.
  static TweenScale& Begin(Node& node, float duration, Vec2 to);

 protected:
  void Apply(float easedFactor) override;

 private:
  Vec2 from_{1, 1}, to_{1, 1};
};

}  // namespace platform
