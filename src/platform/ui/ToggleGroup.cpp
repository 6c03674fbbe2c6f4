/*
 * Holds raw pointers to the toggles that registered and switches them off through Toggle::Set,
 * which calls back here when a toggle goes on.
 */
#include "platform/ui/ToggleGroup.h"

#include <algorithm>

#include "platform/ui/Toggle.h"

namespace platform {

void ToggleGroup::Register(Toggle& t) {
  if (std::find(members_.begin(), members_.end(), &t) == members_.end()) members_.push_back(&t);
}

void ToggleGroup::Unregister(Toggle& t) { std::erase(members_, &t); }

std::vector<Toggle*> ToggleGroup::toggles() const { return members_; }

// Passing true for fromGroup gets each Set past the check that refuses switching off by hand.
void ToggleGroup::NotifyToggleOn(Toggle& on, bool notify) {
  for (Toggle* t : toggles())  // a copy: handlers may change the group
    if (t != &on) t->Set(false, notify, true);
}

Toggle* ToggleGroup::ActiveToggle() const {
  for (Toggle* t : members_)
    if (t->isOn()) return t;
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  for (Toggle* t : toggles()) t->Set(false, notify, true);
}

}  // namespace platform
