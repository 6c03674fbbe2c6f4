#pragma once
// Turns the frame's touches into pointer events for the frontmost element under each finger.
// Cameras are asked from the one drawn last (highest depth, then the latest made); the first that
// has a collider under the finger, on a layer it sees and the event mask allows, decides, so a
// popup's shield keeps touches from the screen below. Within a camera the frontmost collider is
// the one Physics2D::OverlapArea picks.
#include <cstdint>
#include <vector>

#include "platform/core/Input.h"
#include "platform/core/SingletonMono.h"
#include "platform/ui/PointerTarget.h"

namespace platform {

class BoxCollider2D;
class Camera;

class UIEventSystem : public SingletonMono<UIEventSystem> {
 public:
  static constexpr const char* kTypeName = "UIEventSystem";

  // The one in the scene, without making one (for hooks that run while the scene is torn down).
  static UIEventSystem* Existing();

  uint32_t eventMask() const { return eventMask_; }
  void SetEventMask(uint32_t layers) { eventMask_ = layers; }
  // Screen pixels a finger moves before a press becomes a drag.
  float dragThreshold() const { return dragThreshold_; }
  void SetDragThreshold(float pixels) { dragThreshold_ = pixels < 0 ? 0 : pixels; }

  struct Hit {
    BoxCollider2D* collider = nullptr;
    Camera* camera = nullptr;
    Vec3 worldPosition;
  };
  // What a finger at `screen` would hit.
  Hit Raycast(Vec2 screen) const;

  PointerTarget* selected() const { return selected_.get(); }
  // Moves focus; the old element hears OnDeselect, the new one OnSelect.
  void SetSelected(PointerTarget* target);

  // Fingers currently held on something.
  size_t activePointerCount() const { return pointers_.size(); }

  void Update() override;
  void OnDisable() override;

 private:
  struct Pointer {
    int fingerId = 0;
    WeakRef<PointerTarget> press, drag;
    Camera* camera = nullptr;
    Vec2 pressScreen, lastScreen;
    bool dragging = false;
  };
  std::vector<Camera*> CamerasFrontToBack() const;
  PointerEvent MakeEvent(const Pointer& p, Vec2 screen, bool cameraAlive) const;
  bool StillOver(const Pointer& p, Vec2 screen) const;
  void Cancel(Pointer& p, Vec2 screen);
  // Returns false when the finger is done with.
  bool Process(Pointer& p, const Touch& touch, const std::vector<Camera*>& cameras);

  std::vector<Pointer> pointers_;
  WeakRef<PointerTarget> selected_;
  uint32_t eventMask_ = 0xffffffffu;
  float dragThreshold_ = 10;
};

// The nearest active PointerTarget on `node` or its parents that takes presses (or drags).
PointerTarget* FindPressTarget(Node* node);
PointerTarget* FindDragTarget(Node* node);

}  // namespace platform
