#pragma once
// Base of everything that takes pointer events from UIEventSystem. The event system hit-tests
// BoxCollider2D bounds and hands the events to the nearest PointerTarget on the hit node or its
// parents that takes that kind of event, so a row's button gets presses while the list around it
// gets the drags.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Trackable.h"

namespace platform {

class Camera;

struct PointerEvent {
  int fingerId = 0;
  Vec2 screenPosition;       // pixels, origin bottom-left
  Vec2 pressScreenPosition;  // where the finger went down
  Vec3 worldPosition;        // through the camera that saw the press
  Vec2 worldDelta;           // since the previous frame, through that camera
  const Camera* camera = nullptr;
  bool overTarget = false;   // the pressed element is still the frontmost one under the finger
};

class PointerTarget : public Component, public Trackable {
 public:
  // Press events: down, moves while held, up (finger lifted or cancelled, or a drag took over),
  // then click when the same finger lifted over the element.
  virtual bool ReceivesPress() const { return false; }
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerMove(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}

  // Drag events: the press that may become a drag, then begin, drag and end once the finger has
  // moved past the event system's threshold.
  virtual bool ReceivesDrag() const { return false; }
  virtual void OnInitializeDrag(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}

  // Focus: the one selected element (a text field taking keys).
  virtual void OnSelect() {}
  virtual void OnDeselect() {}
};

}  // namespace platform
