/*
 * Keeps the tree of nodes: who owns whom, which nodes are active, where they are, and which
 * lifecycle calls their components have had. A node owns its children and components, while the
 * scene keeps its own lists of components, which are updated through Register, Relist and
 * Unregister. A change of activity runs in two passes, RefreshActive settling the flags of the
 * whole subtree before PropagateActivation calls any component. Destruction is also split: Destroy
 * only marks the node, and SendDestroy delivers the last calls.
 */
#include "platform/core/Node.h"

#include <algorithm>

#include "platform/core/Scene.h"

namespace platform {

Node::Node(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

Node::~Node() {
  // Children first, then our components, so nothing outlives what it hangs from.
  children_.clear();
  // The scene must drop its raw pointers while the components still exist.
  for (auto& c : components_) scene_->Unregister(c.get());
  components_.clear();
}

Node* Node::parent() const {
  // The scene's root stays hidden: a top-level node reports no parent, although parent_ is set.
  if (!parent_ || parent_ == scene_->root_.get()) return nullptr;
  return parent_;
}

void Node::RefreshActive() {
  const bool now = active_ && (!parent_ || parent_->activeInHierarchy_);
  // Below a node whose answer stands, every answer stands.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  for (auto& c : components_) scene_->Relist(c.get());
  for (auto& ch : children_) ch->RefreshActive();
}

void Node::SetActive(bool active) {
  if (active_ == active) return;
  const bool wasActive = activeInHierarchy_;
  active_ = active;
  RefreshActive();
  // Under an inactive parent the effective state does not change, so only active_ is stored and no
  // component is called.
  if (wasActive != activeInHierarchy_) PropagateActivation(activeInHierarchy_);
}

void Node::PropagateActivation(bool nowActive) {
  if (pendingDestroy_ && nowActive) return;
  // Indexed rather than iterated, because a callback may attach a component and make the vector
  // reallocate. Attach has already woken such a newcomer, and awoken_ and enableSent_ keep it from
  // being called twice.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (nowActive) {
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
      }
      // enabled_ is read after Awake, so a component that disables itself there gets no OnEnable.
      // enableSent_ keeps OnEnable and OnDisable in pairs.
      if (c->enabled_ && !c->enableSent_) {
        c->enableSent_ = true;
        c->OnEnable();
      }
    } else if (c->enableSent_) {
      c->enableSent_ = false;
      c->OnDisable();
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    Node* ch = children_[i].get();
    // A child switched off itself was inactive before and stays so, and its subtree with it.
    if (ch->active_) ch->PropagateActivation(nowActive);
  }
}

Vec3 Node::position() const {
  if (!parent_) return localPosition_;
  Vec3 pp = parent_->position();
  Vec2 ps = parent_->lossyScale();
  // Scale stretches x and y but not z. With the parent at x 100 and scale 2, a local x of 10 lands
  // at 120.
  return {pp.x + localPosition_.x * ps.x, pp.y + localPosition_.y * ps.y, pp.z + localPosition_.z};
}

void Node::SetPosition(Vec3 world) {
  if (!parent_) {
    localPosition_ = world;
    return;
  }
  Vec3 pp = parent_->position();
  Vec2 ps = parent_->lossyScale();
  // The inverse of position(): world x 120 under a parent at 100 with scale 2 gives 10. A zero
  // scale has no inverse, so that coordinate becomes 0.
  localPosition_ = {ps.x != 0 ? (world.x - pp.x) / ps.x : 0, ps.y != 0 ? (world.y - pp.y) / ps.y : 0, world.z - pp.z};
}

Vec2 Node::lossyScale() const {
  Vec2 s = localScale_;
  for (const Node* n = parent_; n; n = n->parent_) s = {s.x * n->localScale_.x, s.y * n->localScale_.y};
  return s;
}

Vec3 Node::InverseTransformPoint(Vec3 world) const {
  Vec3 p = position();
  // Includes this node's own scale, unlike SetPosition, because the result is in the space its
  // children use.
  Vec2 s = lossyScale();
  return {s.x != 0 ? (world.x - p.x) / s.x : 0, s.y != 0 ? (world.y - p.y) / s.y : 0, world.z - p.z};
}

float Node::worldAlpha() const {
  float a = 1;
  for (const Node* n = this; n; n = n->parent_) a *= n->alpha_;
  return a;
}

Node& Node::AddChild(std::string name) {
  auto child = std::make_unique<Node>(*scene_, std::move(name));
  child->parent_ = this;
  // The new node has no components yet, so taking over the parent's state needs no callbacks.
  child->activeInHierarchy_ = activeInHierarchy_;
  Node& ref = *child;
  children_.push_back(std::move(child));
  return ref;
}

void Node::SetParent(Node* newParent) {
  Node* target = newParent ? newParent : scene_->root_.get();
  if (target == parent_ || target == this) return;
  for (Node* n = target; n; n = n->parent_)
    if (n == this) return;  // would make a cycle
  // The local position is kept, so the node moves on screen if the new parent has another position
  // or scale. It becomes the last child there.
  const bool wasActive = activeInHierarchy_;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
  std::unique_ptr<Node> self = std::move(*it);
  siblings.erase(it);
  parent_ = target;
  target->children_.push_back(std::move(self));
  RefreshActive();
  if (wasActive != activeInHierarchy_) PropagateActivation(activeInHierarchy_);
}

void Node::SetAsLastSibling() {
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
  std::rotate(it, it + 1, siblings.end());
}

Node* Node::Find(const std::string& path) const {
  const Node* cur = this;
  size_t start = 0;
  while (cur && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Node* next = nullptr;
    // The first child with the name is taken and there is no going back: if two are called "a",
    // "a/b" looks only in the first.
    for (auto& ch : cur->children_)
      if (ch->name_ == part) {
        next = ch.get();
        break;
      }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Node*>(cur == this ? nullptr : cur);
}

Node* Node::FindDeep(const std::string& name) const {
  for (auto& ch : children_) {
    // Depth first: a match deep inside an earlier child wins over a later direct child.
    if (ch->name_ == name) return ch.get();
    if (Node* n = ch->FindDeep(name)) return n;
  }
  return nullptr;
}

void Node::Attach(std::unique_ptr<Component> c) {
  c->node_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  scene_->Register(raw);
  scene_->Relist(raw);
  // In an inactive node the component stays unwoken until PropagateActivation reaches it.
  if (activeInHierarchy()) {
    raw->awoken_ = true;
    raw->Awake();
    // Awake may have disabled or destroyed the component, or already caused its OnEnable, so all
    // three are checked afterwards.
    if (raw->enabled_ && !raw->destroyed_ && !raw->enableSent_) {
      raw->enableSent_ = true;
      raw->OnEnable();
    }
  }
}

void Node::Destroy() {
  if (pendingDestroy_) return;
  pendingDestroy_ = true;
  scene_->hasPendingDestroy_ = true;
}

void Node::SendDestroy() {
  // Children hear of it before their parent. Nothing is freed here, so the components are still
  // intact during these calls.
  for (auto& ch : children_) ch->SendDestroy();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (c->enableSent_) {
      c->enableSent_ = false;
      c->OnDisable();
    }
    c->destroyed_ = true;
    scene_->Relist(c);
    // A component that was never awake gets no OnDestroy, having had no Awake to undo.
    if (c->awoken_) c->OnDestroy();
  }
}

}  // namespace platform
