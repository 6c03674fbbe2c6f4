#pragma once
// Moves a node's local position from one point to another.
#include "platform/ui/ValueTween.h"

namespace platform {

class TweenPosition : public ValueTween<Vec3> {
 public:
  // From where the node is to `to` (local); set delay, ease or handlers on the result.
  static TweenPosition& Begin(Node& node, float duration, Vec3 to) {
    return Start<TweenPosition>(node, duration, node.localPosition(), to);
  }

 protected:
  void Apply(float easedFactor) override { node().SetLocalPosition(Value(easedFactor)); }
};

}  // namespace platform
