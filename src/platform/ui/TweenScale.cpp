/*
 * Starts a scaling from the node's present local scale and mixes x and y separately on every
 * Apply.
 */
#include "platform/ui/TweenScale.h"

namespace platform {

TweenScale& TweenScale::Begin(Node& node, float duration, Vec2 to) {
  TweenScale& t = On<TweenScale>(node);
  t.ResetSettings(duration);
  t.from_ = node.localScale();
  t.to_ = to;
  t.PlayForward();
  return t;
}

void TweenScale::Apply(float f) { node().SetLocalScale({Mix(from_.x, to_.x, f), Mix(from_.y, to_.y, f)}); }

}  // namespace platform
