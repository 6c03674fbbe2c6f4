/*
 * Starts a move from the node's present local position and writes all three axes, each mixed
 * separately, on every Apply.
 */
#include "platform/ui/TweenPosition.h"

namespace platform {

TweenPosition& TweenPosition::Begin(Node& node, float duration, Vec3 to) {
  TweenPosition& t = On<TweenPosition>(node);
  t.ResetSettings(duration);
  t.from_ = node.localPosition();
  t.to_ = to;
  t.PlayForward();
  return t;
}

void TweenPosition::Apply(float f) {
  node().SetLocalPosition({Mix(from_.x, to_.x, f), Mix(from_.y, to_.y, f), Mix(from_.z, to_.z, f)});
}

}  // namespace platform
