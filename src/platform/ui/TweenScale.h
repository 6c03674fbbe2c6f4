#pragma once
// Scales a node's local scale from one value to another.
#include "platform/ui/ValueTween.h"

namespace platform {

class TweenScale : public ValueTween<Vec2> {
 public:
  // From the node's current scale to `to`; set delay, ease or handlers on the result.
  static TweenScale& Begin(Node& node, float duration, Vec2 to) {
    return Start<TweenScale>(node, duration, node.localScale(), to);
  }

 protected:
  void Apply(float easedFactor) override { node().SetLocalScale(Value(easedFactor)); }
};

}  // namespace platform
