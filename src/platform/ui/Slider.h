#pragma once
// A horizontal slider: a track, its filled part and a knob, for a value from 0 to 1. A press or a
// drag puts the knob under the finger; with the keyboard focus, Left and Right step it.
// onValueChanged is raised on every change, onReleased when a finger lets go or a key steps.
#include "platform/ui/Selectable.h"
#include "platform/ui/Signal.h"

namespace platform {

class Node;
class Sprite;

class Slider : public Selectable {
 public:
  float value() const { return value_; }
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }
  // Share of the range one key press moves.
  float step() const { return step_; }
  void SetStep(float step) { step_ = step; }
  void Step(int direction);

  Signal<float> onValueChanged;
  Signal<float> onReleased;

  // Makes the track (`size` wide and tall, centred on `node`), fill and knob, and the hit box.
  static Slider& Create(Node& node, Vec2 size, Color track, Color fill, Color knob);

  bool ReceivesDrag() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;

 private:
  void Set(float value, bool notify);
  void FollowPointer(const PointerEvent& e);
  void Refresh();

  float value_ = 0;
  float step_ = 0.05f;
  float width_ = 0;
  Sprite* fill_ = nullptr;
  Node* knob_ = nullptr;
};

}  // namespace platform
