/*
 * Tracks one finger in two records: pressFinger_ with inside_ drives the pressed look, while
 * armedFinger_ decides whether a later click counts. They are separate because the up event comes
 * before the click and clears the first record. Disabling the element or making it
 * non-interactable clears both.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/Node.h"
#include "platform/ui/UIEventSystem.h"

namespace platform {

Node* Selectable::tintTarget() const { return tintTarget_ ? tintTarget_ : &node(); }

void Selectable::SetInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  if (!on) {
    armedFinger_ = -1;
    ReleasePress();
  }
  RefreshVisuals();
}

void Selectable::SetColors(Color normal, Color pressed, Color disabled) {
  normal_ = normal;
  pressed_ = pressed;
  disabled_ = disabled;
  RefreshVisuals();
}

void Selectable::OnPointerDown(const PointerEvent& e) {
  // A second finger going down takes over, after which the first one's moves and release no longer
  // change the look.
  armedFinger_ = interactable_ ? e.fingerId : -1;
  if (!interactable_) return;
  pressFinger_ = e.fingerId;
  inside_ = true;
  RefreshVisuals();
}

void Selectable::OnPointerMove(const PointerEvent& e) {
  if (e.fingerId != pressFinger_) return;
  inside_ = e.overTarget;
  RefreshVisuals();
}

void Selectable::OnPointerUp(const PointerEvent& e) {
  if (e.fingerId != pressFinger_) return;
  ReleasePress();
  RefreshVisuals();
}

void Selectable::OnPointerClick(const PointerEvent& e) {
  bool armed = armedFinger_ == e.fingerId;
  // Disarmed before the handler runs, so one press gives at most one click.
  armedFinger_ = -1;
  if (armed && interactable_ && isActiveAndEnabled()) OnClicked();
}

// Whatever takes touches needs the one event system; making it here saves every screen the chore.
void Selectable::Awake() { UIEventSystem::Instance(); }

void Selectable::OnEnable() { RefreshVisuals(); }

void Selectable::OnDisable() {
  armedFinger_ = -1;
  ReleasePress();
  RefreshVisuals();
}

void Selectable::ReleasePress() {
  pressFinger_ = -1;
  inside_ = false;
}

void Selectable::RefreshVisuals() {
  if (tint_) tintTarget()->SetColor(!interactable_ ? disabled_ : isPressed() ? pressed_ : normal_);
  bool wantScaled = isPressed() && pressedScale_ != 1;
  // Scaling happens only on a change of state; otherwise each refresh during a press would shrink
  // the node again, 0.9 becoming 0.81.
  if (wantScaled == scaled_) return;
  if (wantScaled) {
    baseScale_ = node().localScale();
    node().SetLocalScale(baseScale_ * pressedScale_);
  } else {
    node().SetLocalScale(baseScale_);
  }
  scaled_ = wantScaled;
}

}  // namespace platform
