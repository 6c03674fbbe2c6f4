#pragma once
// An on/off element. A click flips it; in a group, switching one on switches the others off.
#include "platform/ui/Selectable.h"
#include "platform/ui/Signal.h"
#include "platform/ui/Trackable.h"

namespace platform {

class ToggleGroup;

class Toggle : public Selectable {
 public:
  bool isOn() const { return isOn_; }
  // Raises onValueChanged when the value changes. In a group that does not allow switching off,
  // the toggle that is on stays on.
  void SetIsOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }

  ToggleGroup* group() const { return group_.get(); }
  // Joining a group while on switches the group's other toggles off.
  void SetGroup(ToggleGroup* group);

  // Shown while on (its active flag follows the value); it must live in this toggle's tree.
  Node* graphic() const { return graphic_; }
  void SetGraphic(Node* node);

  Signal<bool> onValueChanged;

  ~Toggle() override;
  void OnEnable() override;

 protected:
  void OnClicked() override { SetIsOn(!isOn_); }

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify, bool fromGroup = false);
  void RefreshGraphic();

  bool isOn_ = false;
  WeakRef<ToggleGroup> group_;
  Node* graphic_ = nullptr;
};

}  // namespace platform
