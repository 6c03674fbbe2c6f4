#pragma once
// A clickable element: onClick is raised when the finger that pressed it lifts while still over
// it, and only while interactable. Needs a BoxCollider2D on its node (or a child) to be hit.
#include "platform/ui/Selectable.h"
#include "platform/ui/Signal.h"

namespace platform {

class Button : public Selectable {
 public:
  Signal<> onClick;

 protected:
  void OnClicked() override { onClick.Invoke(); }
};

}  // namespace platform
