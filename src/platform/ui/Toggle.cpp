#include "platform/ui/Toggle.h"

#include "platform/core/Node.h"
#include "platform/ui/ToggleGroup.h"

namespace platform {

void Toggle::Set(bool on, bool notify, bool fromGroup) {
  if (isOn_ == on) return;
  ToggleGroup* g = group_.get();
  if (!on && g && !fromGroup && !g->allowSwitchOff()) return;
  isOn_ = on;
  if (on && g) g->NotifyToggleOn(*this, notify);  // the others hear they are off first
  RefreshGraphic();
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (group_.get() == group) return;
  if (ToggleGroup* old = group_.get()) old->Unregister(*this);
  group_ = group;
  if (!group) return;
  group->Register(*this);
  if (isOn_) group->NotifyToggleOn(*this);
}

void Toggle::SetGraphic(Node* node) {
  graphic_ = node;
  RefreshGraphic();
}

void Toggle::RefreshGraphic() {
  if (graphic_) graphic_->SetActive(isOn_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  RefreshGraphic();
}

// In the destructor rather than OnDestroy, which a toggle never activated does not get.
Toggle::~Toggle() {
  if (ToggleGroup* g = group_.get()) g->Unregister(*this);
}

}  // namespace platform
