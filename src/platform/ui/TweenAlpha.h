#pragma once
// Fades a node's group alpha from one value to another.
#include "platform/ui/ValueTween.h"

namespace platform {

class TweenAlpha : public ValueTween<float> {
 public:
  // From the node's current alpha to `to`; set delay, ease or handlers on the result.
  static TweenAlpha& Begin(Node& node, float duration, float to) {
    return Start<TweenAlpha>(node, duration, node.alpha(), to);
  }

 protected:
  void Apply(float easedFactor) override { node().SetAlpha(Value(easedFactor)); }
};

}  // namespace platform
