/*
 * Starts a fade from the node's present alpha and writes each eased step back with SetAlpha.
 */
#include "platform/ui/TweenAlpha.h"

namespace platform {

TweenAlpha& TweenAlpha::Begin(Node& node, float duration, float to) {
  TweenAlpha& t = On<TweenAlpha>(node);
  t.ResetSettings(duration);
  t.from_ = node.alpha();
  t.to_ = to;
  t.PlayForward();
  return t;
}

void TweenAlpha::Apply(float f) { node().SetAlpha(Mix(from_, to_, f)); }

}  // namespace platform
