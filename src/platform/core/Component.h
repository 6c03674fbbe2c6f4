#pragma once
// Behaviour attached to a Node. The engine calls the hooks; game code overrides what it needs.
#include <concepts>
#include <cstdint>

#include "platform/core/RoutineScheduler.h"

namespace platform {

class Node;

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node& node() const { return *node_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on a node that is active with all its parents.
  bool isActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}

  // Routines owned by this component end, silently, when it is destroyed.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

 private:
  friend class Node;
  friend class Scene;
  Node* node_ = nullptr;
  uint64_t order_ = 0;  // creation order: Update runs in it
  bool updates_ = true;      // has an Update of its own
  bool lateUpdates_ = true;  // has a LateUpdate of its own
  bool listed_ = false;      // in the scene's frame lists (active and enabled)
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableSent_ = false;  // OnEnable sent without a matching OnDisable
  bool destroyed_ = false;
};

// Whether T brings its own Update / LateUpdate, so the scene can leave the others out of its frame
// passes. When T's hook cannot be named from here (declared private or protected), it counts as its own.
template <class T>
inline constexpr bool kHasOwnUpdate = !requires {
  { &T::Update } -> std::same_as<void (Component::*)()>;
};
template <class T>
inline constexpr bool kHasOwnLateUpdate = !requires {
  { &T::LateUpdate } -> std::same_as<void (Component::*)()>;
};

}  // namespace platform
