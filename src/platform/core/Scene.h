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
    for (Component* c : components_)
      if (c && !c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c); t && (includeInactive || c->node().activeInHierarchy())) return t;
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
  // The components of each type are remembered until one comes or goes, so the per-frame queries
  // of hit tests and cameras look at a few candidates instead of casting every component.
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) {
    QueryCache& cache = queries_[std::type_index(typeid(T))];
    if (cache.version != version_) {
      cache.found.clear();
      for (Component* c : components_)
        if (c && !c->destroyed_ && dynamic_cast<T*>(c)) cache.found.push_back(c);
      cache.version = version_;
    }
    std::vector<T*> out;
    out.reserve(cache.found.size());
    for (Component* c : cache.found)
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

  std::unique_ptr<Node> root_;
  std::vector<Component*> components_;
  uint64_t nextOrder_ = 1;
  bool hasHoles_ = false;
  bool hasPendingDestroy_ = false;
  std::map<std::string, ScreenBuilder> screens_;
  std::unordered_map<std::type_index, Component*> singletons_;
  struct QueryCache {
    uint64_t version = 0;
    std::vector<Component*> found;
  };
  std::unordered_map<std::type_index, QueryCache> queries_;
  uint64_t version_ = 1;
  uint64_t activationVersion_ = 1;  // bumped whenever a node is switched or moved
};

}  // namespace platform
