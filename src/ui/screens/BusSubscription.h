#pragma once
// A handler on the message bus that a screen part switches on while it shows and off when it hides
// or goes; switching it to the state it is in already does nothing, and without a bus nothing
// happens.
#include <functional>

#include "app/bus/MessageBus.h"

namespace Vellora::KeyRush {

class BusSubscription {
 public:
  template <class T, class Method>
  BusSubscription(Utils::MessageBusType type, T* target, Method method)
      : subscribe_([=](Utils::MessageBus& bus) { bus.Subscribe(type, target, method); }),
        unsubscribe_([=](Utils::MessageBus& bus) { bus.Unsubscribe(type, target, method); }) {}

  void Set(bool on) {
    if (on == active_ || !Utils::MessageBus::HasInstance()) return;
    active_ = on;
    (on ? subscribe_ : unsubscribe_)(Utils::MessageBus::Instance());
  }
  bool active() const { return active_; }

 private:
  std::function<void(Utils::MessageBus&)> subscribe_, unsubscribe_;
  bool active_ = false;
};

}  // namespace Vellora::KeyRush
