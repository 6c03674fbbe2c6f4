#pragma once
// Fades a node's group alpha from one value to another.
#include "platform/ui/Tween.h"

namespace platform {

class TweenAlpha : public Tween {
 public:
  float from() const { return from_; }
  void SetFrom(float a) { from_ = a; }
  float to() const { return to_; }
  void SetTo(float a) { to_ = a; }

  // Fades `node` from its current alpha to `to`, reusing its TweenAlpha; settings back to plain
  // (no delay, linear, once, no finished handlers) so callers set what they need afterwards.
  static TweenAlpha& Begin(Node& node, float duration, float to);

 protected:
  void Apply(float easedFactor) override;

 private:
  float from_ = 1, to_ = 1;
};

}  // namespace platform
