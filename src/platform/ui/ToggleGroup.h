#pragma once
// Keeps at most one of its toggles on; unless switching off is allowed, the one on stays on when
// clicked again.
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Trackable.h"

namespace platform {

class Toggle;

class ToggleGroup : public Component, public Trackable {
 public:
  bool allowSwitchOff() const { return allowSwitchOff_; }
  void SetAllowSwitchOff(bool allow) { allowSwitchOff_ = allow; }

  // Switches every other toggle of the group off (they hear it when `notify`).
  void NotifyToggleOn(Toggle& on, bool notify = true);
  bool AnyTogglesOn() const { return ActiveToggle() != nullptr; }
  Toggle* ActiveToggle() const;
  // Also when switching off is not allowed: for resetting a group from code.
  void SetAllTogglesOff(bool notify = true);
  std::vector<Toggle*> toggles() const;

 private:
  friend class Toggle;
  void Register(Toggle& t);
  void Unregister(Toggle& t);

  std::vector<Toggle*> members_;  // each member unregisters itself before it goes
  bool allowSwitchOff_ = false;
};

}  // namespace platform
