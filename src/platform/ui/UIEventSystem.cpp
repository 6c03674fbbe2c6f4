/*
 * Follows each finger from touch to release and calls the handlers of the elements it pressed or
 * may drag. Update raycasts a new touch, stores its press and drag targets in a Pointer, and
 * passes later phases to Process; fingers that vanish go to Cancel. Targets are held as weak
 * references and read again after handlers run, since a handler may destroy them. While Update
 * runs, the pointers live in local lists and pointers_ stays empty until the end.
 */
#include "platform/ui/UIEventSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"

namespace platform {
namespace {

// Walks up from the hit node, so a collider on a child can press its parent button. A disabled
// component, or one that declines this kind of event, is passed over and the search goes on
// upwards.
PointerTarget* FindTarget(Node* node, bool drag) {
  for (Node* n = node; n; n = n->parent())
    for (auto& c : n->components())
      if (auto* t = dynamic_cast<PointerTarget*>(c.get());
          t && t->isActiveAndEnabled() && (drag ? t->ReceivesDrag() : t->ReceivesPress()))
        return t;
  return nullptr;
}

}  // namespace

PointerTarget* FindPressTarget(Node* node) { return FindTarget(node, false); }
PointerTarget* FindDragTarget(Node* node) { return FindTarget(node, true); }

UIEventSystem* UIEventSystem::Existing() {
  return Engine::HasCurrent() ? Engine::Current().scene().FindComponent<UIEventSystem>() : nullptr;
}

std::vector<Camera*> UIEventSystem::CamerasFrontToBack() const {
  std::vector<Camera*> cams = Engine::Current().scene().FindComponents<Camera>();
  // Creation order in, so reversing first makes the later of equal depths come first.
  std::reverse(cams.begin(), cams.end());
  // With A at depth 0 and B then C at depth 5, the order comes out C, B, A.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth() > b->depth(); });
  return cams;
}

UIEventSystem::Hit UIEventSystem::Raycast(Vec2 screen) const {
  for (Camera* cam : CamerasFrontToBack()) {
    Vec3 world = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    if (!cam->viewRect().Contains(world.xy())) continue;
    uint32_t mask = cam->cullingMask() & eventMask_;
    if (!mask) continue;
    if (BoxCollider2D* c = Physics2D::OverlapArea(world.xy(), world.xy(), mask)) return {c, cam, world};
  }
  return {};
}

void UIEventSystem::SetSelected(PointerTarget* target) {
  PointerTarget* old = selected_.get();
  if (old == target) return;
  // Stored before the calls, so a handler that asks for selected() gets the new element.
  selected_ = target;
  if (old) old->OnDeselect();
  if (target) target->OnSelect();
}

PointerEvent UIEventSystem::MakeEvent(const Pointer& p, Vec2 screen, bool cameraAlive) const {
  PointerEvent e;
  e.fingerId = p.fingerId;
  e.screenPosition = screen;
  e.pressScreenPosition = p.pressScreen;
  if (cameraAlive && p.camera) {
    e.camera = p.camera;
    e.worldPosition = p.camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    // Both points go through the camera as it stands now, so a camera that moved adds nothing to
    // the delta.
    Vec3 before = p.camera->ScreenToWorldPoint({p.lastScreen.x, p.lastScreen.y, 0});
    e.worldDelta = {e.worldPosition.x - before.x, e.worldPosition.y - before.y};
  }
  return e;
}

bool UIEventSystem::StillOver(const Pointer& p, Vec2 screen) const {
  PointerTarget* press = p.press.get();
  if (!press) return false;
  Hit hit = Raycast(screen);
  return hit.collider && FindPressTarget(&hit.collider->node()) == press;
}

void UIEventSystem::Cancel(Pointer& p, Vec2 screen) {
  // No camera is passed on, as the stored pointer may outlive it. The release sent here is not
  // followed by a click.
  PointerEvent e = MakeEvent(p, screen, false);
  if (PointerTarget* d = p.drag.get(); d && p.dragging) d->OnEndDrag(e);
  if (PointerTarget* t = p.press.get()) t->OnPointerUp(e);
}

bool UIEventSystem::Process(Pointer& p, const Touch& touch, const std::vector<Camera*>& cameras) {
  const Vec2 screen = touch.position;
  const bool cameraAlive = std::find(cameras.begin(), cameras.end(), p.camera) != cameras.end();
  // Built before lastScreen is overwritten; afterwards the delta would be zero.
  PointerEvent e = MakeEvent(p, screen, cameraAlive);
  p.lastScreen = screen;
  switch (touch.phase) {
    case TouchPhase::Began:
      return true;  // handled by Update
    case TouchPhase::Moved:
    case TouchPhase::Stationary: {
      PointerTarget* drag = p.drag.get();
      if (!p.dragging && drag) {
        Vec2 d = screen - p.pressScreen;
        // Measured from the press point, not from the last frame: at the default 10, a move of (6,
        // 8) has length 10 and starts the drag.
        if (std::hypot(d.x, d.y) >= dragThreshold_) {
          p.dragging = true;
          // A drag takes the finger from the element it pressed: no click will follow.
          if (PointerTarget* press = p.press.get(); press && press != drag) {
            p.press.reset();
            press->OnPointerUp(e);
          }
          drag->OnBeginDrag(e);
        }
      }
      if (touch.phase != TouchPhase::Moved) return true;
      if (p.dragging)
        if (PointerTarget* d = p.drag.get()) d->OnDrag(e);
      if (PointerTarget* press = p.press.get()) {
        e.overTarget = StillOver(p, screen);
        press->OnPointerMove(e);
      }
      return true;
    }
    case TouchPhase::Ended: {
      if (PointerTarget* d = p.drag.get(); d && p.dragging) d->OnEndDrag(e);
      if (PointerTarget* press = p.press.get()) {
        e.overTarget = StillOver(p, screen);
        press->OnPointerUp(e);
        // The release handler may have destroyed the element, so the reference is read again
        // before the click.
        if (e.overTarget && p.press.get()) press->OnPointerClick(e);
      }
      return false;
    }
    case TouchPhase::Canceled:
      Cancel(p, screen);
      return false;
  }
  return false;
}

void UIEventSystem::Update() {
  const std::vector<Touch> touches = Engine::Current().input().touches();
  if (touches.empty() && pointers_.empty()) return;
  const std::vector<Camera*> cameras = CamerasFrontToBack();
  // Taken out of the member first: a handler that disables this system runs OnDisable, which then
  // finds nothing to cancel twice. The fingers still kept are cancelled below instead.
  std::vector<Pointer> previous = std::move(pointers_);
  pointers_.clear();
  std::vector<Pointer> kept;
  for (const Touch& touch : touches) {
    auto it = std::find_if(previous.begin(), previous.end(), [&](const Pointer& p) { return p.fingerId == touch.fingerId; });
    if (touch.phase == TouchPhase::Began) {
      // A finger can start again without its end having been seen; the old press is cancelled
      // first.
      if (it != previous.end()) {
        Cancel(*it, touch.position);
        previous.erase(it);
      }
      Pointer p;
      p.fingerId = touch.fingerId;
      p.pressScreen = p.lastScreen = touch.position;
      Hit hit = Raycast(touch.position);
      Node* node = hit.collider ? &hit.collider->node() : nullptr;
      p.camera = hit.camera;
      p.press = FindPressTarget(node);
      p.drag = FindDragTarget(node);
      // Touching anything else takes the focus away.
      if (selected_.get() && selected_.get() != p.press.get()) SetSelected(nullptr);
      PointerEvent e = MakeEvent(p, touch.position, true);
      e.overTarget = p.press.get() != nullptr;
      if (PointerTarget* t = p.press.get()) t->OnPointerDown(e);
      if (PointerTarget* t = p.drag.get()) t->OnInitializeDrag(e);
      // A touch that hit nothing is not kept, so sliding it onto a button later presses nothing.
      if (p.press.get() || p.drag.get()) kept.push_back(std::move(p));
      continue;
    }
    if (it == previous.end()) continue;
    Pointer p = std::move(*it);
    previous.erase(it);
    if (Process(p, touch, cameras)) kept.push_back(std::move(p));
  }
  // Fingers the input no longer knows (a reset input, a lost device) are cancelled.
  for (Pointer& p : previous) Cancel(p, p.lastScreen);
  if (!isActiveAndEnabled()) {
    // A handler switched us off: nothing may stay pressed.
    for (Pointer& p : kept) Cancel(p, p.lastScreen);
    return;
  }
  pointers_ = std::move(kept);
}

void UIEventSystem::OnDisable() {
  std::vector<Pointer> held = std::move(pointers_);
  pointers_.clear();
  for (Pointer& p : held) Cancel(p, p.lastScreen);
}

}  // namespace platform
