/*
 * Counts a number by passing each eased value to onUpdate, and sets a node's counter up again when
 * Begin is called twice.
 */
#include "platform/ui/TweenValue.h"

namespace platform {

TweenValue& TweenValue::Begin(Node& node, float from, float to, float duration, std::function<void(float)> onUpdate,
                              std::function<void()> onFinished, float delay) {
  // Handlers go in before the start, which reports `from` at once.
  TweenValue* t = node.GetComponent<TweenValue>();
  if (!t) t = &node.AddComponent<TweenValue>();
  t->onUpdate.Clear();
  t->onUpdate.Add(std::move(onUpdate));
  TweenValue& started = Start<TweenValue>(node, duration, from, to);
  // Both this and the delay come after Start, whose ResetSettings would clear them.
  started.onFinished.Add(std::move(onFinished));
  started.SetDelay(delay);
  return started;
}

void TweenValue::Apply(float easedFactor) {
  value_ = Value(easedFactor);
  onUpdate.Invoke(value_);
}

}  // namespace platform
