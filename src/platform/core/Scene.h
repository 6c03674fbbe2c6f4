#pragma once
// The one scene: top-level nodes, the component registry in creation order, deferred destruction,
// and the table of screen builders by name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Node.h"

namespace platform {

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Node& CreateNode(std::string name);
  // The hidden root whose children are the top-level nodes.
  Node& root() { return *root_; }
  const std::vector<std::unique_ptr<Node>>& topLevel() const { return root_->children(); }
  // First top-level node of that name, then anywhere; active or not.
  Node* FindNode(const std::string& name) const;

  // First live component of type T in creation order, on an active node unless includeInactive.
  template <class T>
  T* FindComponent(bool includeInactive = true) const {
    for (Component* c : ListOf<T>())
      if (!c->destroyed_ && (includeInactive || c->node().activeInHierarchy())) return static_cast<T*>(c);
    return nullptr;
  }
  // The scene singleton of type T: remembered after the first search, forgotten when it goes.
  template <class T>
  T* FindSingleton() {
    auto it = singletons_.find(std::type_index(typeid(T)));
    if (it != singletons_.end() && !it->second->destroyed_) return static_cast<T*>(it->second);
    T* found = FindComponent<T>();
    if (found) singletons_[std::type_index(typeid(T))] = found;
    return found;
  }

  // Live components of type T in creation order (active and enabled ones unless includeInactive).
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) const {
    const std::vector<Component*>& all = ListOf<T>();
    std::vector<T*> out;
    out.reserve(all.size());
    for (Component* c : all)
      if (!c->destroyed_ && (includeInactive || c->isActiveAndEnabled())) out.push_back(static_cast<T*>(c));
    return out;
  }

  // Frame hooks, called by the engine.
  void RunUpdate();
  void RunLateUpdate();
  void SendApplicationPause(bool paused);
  void FlushDestroyed();
  // Destroys every top-level node not marked to survive screen changes.
  void PurgeScreens();
  // Destroys everything now (engine shutdown and tests).
  void Clear();

  // Screens are trees built in code. The builder fills the root node, already named like the screen.
  using ScreenBuilder = std::function<void(Node& root)>;
  void RegisterScreen(const std::string& name, ScreenBuilder builder);
  bool HasScreen(const std::string& name) const;
  // Every registered screen name, in name order.
  std::vector<std::string> ScreenNames() const;
  // Builds the screen now; nullptr (and an error log line) when no builder has that name.
  Node* BuildScreen(const std::string& name);

 private:
  friend class Node;
  friend class Component;
  void Register(Component* c);
  void Unregister(Component* c);
  // Brings c's place in the frame lists up to date; called after anything that may change whether
  // it is active and enabled.
  void Relist(Component* c);
  void List(Component* c, bool live);
  static void InsertInOrder(std::vector<Component*>& list, Component* c);
  static void EraseInOrder(std::vector<Component*>& list, Component* c);
  // Visits, in creation order, the members of `list` created before `before`, as the list stands when
  // each is reached: the visits may add, remove, enable, disable or destroy components.
  template <class Visit>
  void Pass(const std::vector<Component*>& list, uint64_t before, Visit visit);

  std::unique_ptr<Node> root_;
  // Every component in creation order; a gone one leaves its order behind, with no component, until
  // the next frame sweeps it out, so a component is found by its order.
  struct Registered {
    uint64_t order;
    Component* component;
  };
  std::vector<Registered> components_;
  uint64_t nextOrder_ = 1;
  bool hasHoles_ = false;
  bool hasPendingDestroy_ = false;
  // The frame passes' lists, in creation order, holding only active and enabled components: those
  // still to start, and those with an Update or LateUpdate of their own. Each change bumps
  // listChanges_ so a pass in progress finds its place again.
  std::vector<Component*> toStart_;
  std::vector<Component*> updating_;
  std::vector<Component*> lateUpdating_;
  uint64_t listChanges_ = 0;
  std::map<std::string, ScreenBuilder> screens_;
  std::unordered_map<std::type_index, Component*> singletons_;
  // The components of each type asked for, in creation order: one walk over the scene the first
  // time a type is asked for, then kept as components come and go, so the per-frame queries (hit
  // tests, cameras, focus, the ad on screen) look only at their own kind.
  struct TypeList {
    bool (*matches)(const Component*);
    std::vector<Component*> found;
  };
  template <class T>
  const std::vector<Component*>& ListOf() const {
    auto [it, added] = lists_.try_emplace(std::type_index(typeid(T)));
    if (added) {
      it->second.matches = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
      for (const Registered& r : components_)
        if (r.component && it->second.matches(r.component)) it->second.found.push_back(r.component);
    }
    return it->second.found;
  }
  mutable std::unordered_map<std::type_index, TypeList> lists_;
};

}  // namespace platform
