#include "platform/ui/TweenValue.h"

namespace platform {

TweenValue& TweenValue::Begin(Node& node, float from, float to, float duration, std::function<void(float)> onUpdate,
                              std::function<void()> onFinished, float delay) {
  TweenValue& t = On<TweenValue>(node);
  t.ResetSettings(duration);
  t.onUpdate.Clear();
  t.onUpdate.Add(std::move(onUpdate));
  t.onFinished.Add(std::move(onFinished));
  t.SetDelay(delay);
  t.from_ = from;
  t.to_ = to;
  t.PlayForward();
  return t;
}

void TweenValue::Apply(float f) {
  value_ = Mix(from_, to_, f);
  onUpdate.Invoke(value_);
}

}  // namespace platform
