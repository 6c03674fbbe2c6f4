#pragma once
// A tween between two values of one type; the concrete tweens say where the value goes.
#include "platform/ui/Tween.h"

namespace platform {

template <class T>
class ValueTween : public Tween {
 public:
  T from() const { return from_; }
  void SetFrom(T v) { from_ = v; }
  T to() const { return to_; }
  void SetTo(T v) { to_ = v; }

 protected:
  // The Begin helpers: reuse the node's tween of type D with plain settings (no delay, linear,
  // once, no finished handlers) and play it from `from` to `to`.
  template <class D>
  static D& Start(Node& node, float duration, T from, T to) {
    D* t = node.GetComponent<D>();
    if (!t) t = &node.AddComponent<D>();
    t->ResetSettings(duration);
    t->from_ = from;
    t->to_ = to;
    t->PlayForward();
    return *t;
  }
  T Value(float easedFactor) const { return Mix(from_, to_, easedFactor); }

 private:
  T from_{}, to_{};
};

}  // namespace platform
