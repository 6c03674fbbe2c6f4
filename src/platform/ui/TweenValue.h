#pragma once
// A number counted from one value to another (scores and diamonds counting up): onUpdate hears
// every value written, the last one exactly `to`, then onFinished is raised.
#include <functional>

#include "platform/ui/ValueTween.h"

namespace platform {

class TweenValue : public ValueTween<float> {
 public:
  // The value last written.
  float value() const { return value_; }

  Signal<float> onUpdate;

  // Counts from `from` to `to` over `duration` seconds after `delay`, reusing the node's
  // TweenValue (its earlier handlers are dropped). `from` is reported at once.
  static TweenValue& Begin(Node& node, float from, float to, float duration, std::function<void(float)> onUpdate,
                           std::function<void()> onFinished = {}, float delay = 0);

 protected:
  void Apply(float easedFactor) override;

 private:
  float value_ = 0;
};

}  // namespace platform
