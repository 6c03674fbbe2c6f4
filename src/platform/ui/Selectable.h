#pragma once
// Common ground of buttons, toggles and text fields: an interactable flag, press tracking for one
// finger, and the pressed feedback (a tint on a node, optionally a scale) while the finger is
// held over the element.
#include "platform/core/Math.h"
#include "platform/ui/PointerTarget.h"

namespace platform {

class Node;

class Selectable : public PointerTarget {
 public:
  bool interactable() const { return interactable_; }
  // Switching off drops a press in progress: it will not click.
  void SetInteractable(bool on);

  // The tint goes to the node's colour (own node unless set; it must live in this element's tree).
  // White leaves the drawing as it is, so colour the Sprite and leave the node white.
  Node* tintTarget() const;
  void SetTintTarget(Node* node) { tintTarget_ = node; }
  bool tintEnabled() const { return tint_; }
  void SetTintEnabled(bool on) { tint_ = on; }
  Color normalColor() const { return normal_; }
  Color pressedColor() const { return pressed_; }
  Color disabledColor() const { return disabled_; }
  void SetColors(Color normal, Color pressed, Color disabled);
  // Scale factor on the own node while pressed; 1 = none.
  float pressedScale() const { return pressedScale_; }
  void SetPressedScale(float s) { pressedScale_ = s; }

  // Pressing it spends the player's diamonds or starts an ad: the keyboard's focus never lands on
  // it unasked (only an arrow or Tab moves it there).
  bool paid() const { return paid_; }
  void SetPaid(bool on) { paid_ = on; }

  // Off: an unmarked spot for fingers only, never a stop of the keyboard's focus.
  bool navigable() const { return navigable_; }
  void SetNavigable(bool on) { navigable_ = on; }

  // A click from the keyboard: the same as a finger's, while interactable and shown.
  void Press() {
    if (interactable_ && isActiveAndEnabled()) OnClicked();
  }

  // A finger is down on it and still over it.
  bool isPressed() const { return pressFinger_ >= 0 && inside_; }

  bool ReceivesPress() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerMove(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerClick(const PointerEvent& e) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  // A click by the finger that pressed, while interactable.
  virtual void OnClicked() {}
  void RefreshVisuals();

 private:
  void ReleasePress();

  Node* tintTarget_ = nullptr;
  bool interactable_ = true;
  bool paid_ = false;
  bool navigable_ = true;
  bool tint_ = true;
  Color normal_{1, 1, 1, 1};
  Color pressed_{0.78f, 0.78f, 0.78f, 1};
  Color disabled_{0.78f, 0.78f, 0.78f, 0.5f};
  float pressedScale_ = 1;
  int pressFinger_ = -1;
  int armedFinger_ = -1;  // the finger whose release may click
  bool inside_ = false;
  bool scaled_ = false;
  Vec2 baseScale_{1, 1};
};

}  // namespace platform
