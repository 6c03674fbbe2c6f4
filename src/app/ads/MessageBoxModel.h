#pragma once
// What the notice popup shows: a message and one confirm button with its action. The action may be
// empty; the popup calls it once, when the player confirms.
#include <functional>
#include <string>

namespace Vellora::Utils {

struct MessageBoxModel {
  std::string message;
  std::string confirmButton;
  std::function<void()> confirmAction;
};

}  // namespace Vellora::Utils
