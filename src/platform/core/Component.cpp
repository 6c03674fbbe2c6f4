/*
 * Keeps a component's enabled state, its scene listing and its OnEnable/OnDisable calls in step,
 * and passes its routines to the current engine's scheduler with the component as owner.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"

namespace platform {

Component::~Component() {
  // A component may be destroyed when no engine is current.
  if (Engine::HasCurrent()) Engine::Current().routines().StopAll(this);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!node_) return;
  node_->scene().Relist(this);
  if (destroyed_ || !node_->activeInHierarchy()) return;
  // enableSent_ pairs the hooks, so neither is sent twice in a row.
  if (enabled && !enableSent_) {
    enableSent_ = true;
    OnEnable();
  } else if (!enabled && enableSent_) {
    enableSent_ = false;
    OnDisable();
  }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && node_ && node_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return Engine::Current().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { Engine::Current().routines().Stop(handle); }

void Component::StopAllRoutines() { Engine::Current().routines().StopAll(this); }

}  // namespace platform
