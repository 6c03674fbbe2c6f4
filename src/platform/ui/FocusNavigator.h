#pragma once
// Keyboard control of the frontmost screen or popup: arrow keys and Tab move a visible focus ring
// over its buttons (Shift+Tab goes back), Enter and Space press the one in focus; a slider in
// focus takes Left and Right. Lists scroll
// with the arrows past their last row in view, Page Up/Down, Home/End and the mouse wheel. The
// ring shows from the first key press and hides at the first touch or click. Escape (back) is the
// screen stack's.
//
// Which nodes make up "the frontmost screen" is the game's to say: `SetScopeProvider`.
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Component.h"
#include "platform/core/SingletonMono.h"
#include "platform/ui/Trackable.h"

namespace platform {

class Camera;
class Node;
class ScrollList;
class Selectable;

// The ring's own node carries this, so the navigator knows when the ring went with its element.
class FocusRing : public Component, public Trackable {};

class FocusNavigator : public SingletonMono<FocusNavigator> {
 public:
  static constexpr const char* kTypeName = "FocusNavigator";
  enum class Direction { Up, Down, Left, Right };

  // The roots whose elements take keys now; none: no keyboard control.
  void SetScopeProvider(std::function<std::vector<Node*>()> provider) { scope_ = std::move(provider); }

  // What takes keys now, top to bottom, left to right.
  std::vector<Selectable*> Candidates() const;
  Selectable* focused() const { return focused_.get(); }
  void Focus(Selectable* element);
  // The nearest element that way; at the end of a list it scrolls the list first.
  void Move(Direction direction);
  // Tab order: the next (or previous) element, wrapping around.
  void Step(bool forward);
  // Presses the element in focus as a click would.
  void Press();
  bool ringShown() const;
  Node* ring() const;

  void Update() override;

 private:
  struct Placed {
    Selectable* element;
    Vec2 screen;
  };
  std::vector<Placed> Place() const;
  // Canvas units by which middles may differ and still be one row for Tab (rows of the settings
  // panel are 103 apart).
  static constexpr float kSameRowUnits = 48;
  static std::vector<Placed> InReadingOrder(std::vector<Placed> placed, float rowPixels);
  // The list the element scrolls with, if any.
  static ScrollList* ListOf(const Node& node);
  void ShowRing(bool on);
  void ScrollFocusedList(float by, bool toEnd, bool toStart);

  std::function<std::vector<Node*>()> scope_;
  WeakRef<Selectable> focused_;
  // The frontmost root as of the last frame, and the focus of the roots left since, oldest first.
  Node* front_ = nullptr;
  static constexpr size_t kRememberedRoots = 16;
  std::vector<std::pair<Node*, WeakRef<Selectable>>> remembered_;
  WeakRef<FocusRing> ring_;
  bool keyboard_ = false;
  // A move the list had to scroll for: tried again once the rows have moved.
  bool pendingMove_ = false;
  Direction pendingDirection_ = Direction::Down;
};

}  // namespace platform
