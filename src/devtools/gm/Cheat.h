#pragma once
// The hidden press sequence of the settings panel. Its node's first four child buttons make a
// secret ten-press sequence; the tenth right press (while the configuration allows cheats) shows
// the navigation front's debug overlay, any wrong press restarts the count and hides it.
//
// The settings panel builds the node with its four buttons; AttachCheat puts this on it.
#include <array>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Trackable.h"

namespace platform {
class Button;
class Node;
}  // namespace platform

namespace Vellora::KeyRush {

class Cheat : public platform::Component {
 public:
  static constexpr int kSteps = 10;
  // Indexes into the four buttons.
  static constexpr std::array<int, kSteps> kSequence{0, 1, 0, 2, 3, 3, 1, 2, 0, 3};

  std::vector<platform::Button*> steps;
  int step = 0;

  // One press of a button. True when it completed the sequence.
  bool OnPress(const platform::Button* button);
  // The four buttons in child order, once started.
  const std::vector<platform::Button*>& buttons() const { return buttons_; }

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  std::vector<platform::Button*> buttons_;
  std::vector<std::pair<platform::WeakRef<platform::Button>, int>> subscriptions_;
};

// Adds the sequence to the settings panel's node that holds its four buttons.
Cheat& AttachCheat(platform::Node& node);

}  // namespace Vellora::KeyRush
