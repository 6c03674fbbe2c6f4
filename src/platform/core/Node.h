#pragma once
// A scene object: name, active flag, layer, transform, drawing colour, children and components.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Scene;

class Node {
 public:
  Node(Scene& scene, std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Scene& scene() const { return *scene_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool activeSelf() const { return active_; }
  // Kept up to date as nodes are switched and moved, so asking costs nothing.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  // Transform: local values relative to the parent; world values include every parent.
  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Vec2 localScale() const { return localScale_; }
  void SetLocalScale(Vec2 s) { localScale_ = s; }
  Vec3 position() const;
  void SetPosition(Vec3 world);
  Vec2 lossyScale() const;
  // A world point in this node's local space.
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Drawing: the node's tint, and a group alpha that multiplies down the tree.
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = a; }
  float worldAlpha() const;

  // Kept when the scene purges its screens.
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
  void SetDontDestroyOnLoad(bool keep) { dontDestroyOnLoad_ = keep; }

  Node* parent() const;
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  Node& AddChild(std::string name);
  // Moves this node under `newParent` (nullptr: to the top level), keeping its local values.
  void SetParent(Node* newParent);
  void SetAsLastSibling();
  // "a/b/c" below this node; nullptr when absent.
  Node* Find(const std::string& path) const;
  // First node of that name anywhere below, depth first.
  Node* FindDeep(const std::string& name) const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Component& base = ref;
    base.updates_ = kHasOwnUpdate<T>;
    base.lateUpdates_ = kHasOwnLateUpdate<T>;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    for (auto& ch : children_) ch->GetComponentsInChildren(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Destroyed at the end of the frame, with its children.
  void Destroy();
  bool pendingDestroy() const { return pendingDestroy_; }

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> c);
  void PropagateActivation(bool nowActive);
  // Sets activeInHierarchy_ below and at this node from the parent's; the hooks come after.
  void RefreshActive();
  void SendDestroy();

  Scene* scene_;
  std::string name_;
  Node* parent_ = nullptr;  // the scene's hidden root for top-level nodes
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_{};
  Vec2 localScale_{1, 1};
  Color color_{};
  float alpha_ = 1;
  int layer_ = 0;
  bool active_ = true;
  bool dontDestroyOnLoad_ = false;
  bool pendingDestroy_ = false;
  bool activeInHierarchy_ = true;
};

}  // namespace platform
