/*
 * Numbers components as they register and runs their frame hooks in that order. The lists stay
 * sorted by that number, so a component is found by binary search, and Relist moves it in or out
 * as its active state changes. Nodes are marked first and freed later by FlushDestroyed, so the
 * destroy hooks run while the doomed nodes still exist.
 */
#include "platform/core/Scene.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace platform {

Scene::Scene() : root_(std::make_unique<Node>(*this, "")) {}

// root_ is declared first and so would be freed last, after the registry; clearing here removes
// the nodes while the lists still exist.
Scene::~Scene() { Clear(); }

Node& Scene::CreateNode(std::string name) { return root_->AddChild(std::move(name)); }

Node* Scene::FindNode(const std::string& name) const {
  for (auto& n : root_->children())
    if (n->name() == name) return n.get();
  return root_->FindDeep(name);
}

void Scene::Register(Component* c) {
  c->order_ = nextOrder_++;
  components_.push_back({c->order_, c});
  for (auto& [type, list] : lists_)
    if (list.matches(c)) list.found.push_back(c);
}

void Scene::Unregister(Component* c) {
  List(c, false);
  std::erase_if(singletons_, [c](const auto& entry) { return entry.second == c; });
  for (auto& [type, list] : lists_) EraseInOrder(list.found, c);
  auto it = std::lower_bound(components_.begin(), components_.end(), c->order_,
                             [](const Registered& r, uint64_t order) { return r.order < order; });
  // The slot is emptied, not erased, so SendApplicationPause can keep walking by index.
  if (it != components_.end() && it->component == c) {
    it->component = nullptr;
    hasHoles_ = true;
  }
}

// The frame lists and the per-type lists are kept in creation order.
void Scene::InsertInOrder(std::vector<Component*>& list, Component* c) {
  // Most arrive newest: at the end.
  auto at = list.end();
  // Re-enabling order 5 in a list of 3 and 8 puts it before 8.
  if (!list.empty() && list.back()->order_ > c->order_)
    at = std::lower_bound(list.begin(), list.end(), c, [](auto* a, auto* b) { return a->order_ < b->order_; });
  list.insert(at, c);
}

void Scene::EraseInOrder(std::vector<Component*>& list, Component* c) {
  auto at = std::lower_bound(list.begin(), list.end(), c, [](auto* a, auto* b) { return a->order_ < b->order_; });
  if (at != list.end() && *at == c) list.erase(at);
}

void Scene::Relist(Component* c) { List(c, c->order_ != 0 && c->isActiveAndEnabled()); }

void Scene::List(Component* c, bool live) {
  // Without this, a repeated call would insert c twice.
  if (live == c->listed_) return;
  c->listed_ = live;
  ++listChanges_;
  const auto change = live ? InsertInOrder : EraseInOrder;
  if (!c->started_) change(toStart_, c);
  if (c->updates_) change(updating_, c);
  if (c->lateUpdates_) change(lateUpdating_, c);
}

template <class Visit>
void Scene::Pass(const std::vector<Component*>& list, uint64_t before, Visit visit) {
  uint64_t seen = listChanges_;
  uint64_t last = 0;  // creation order of the one visited last
  size_t i = 0;
  for (;;) {
    // After a change the index is stale. With orders 2, 5, 7, if visiting 5 removes 2, index 2
    // would skip 7; searching past order 5 gives index 1, which is 7.
    if (seen != listChanges_) {
      seen = listChanges_;
      i = std::upper_bound(list.begin(), list.end(), last,
                           [](uint64_t order, const Component* c) { return order < c->order_; }) -
          list.begin();
    }
    if (i >= list.size() || list[i]->order_ >= before) return;
    Component* c = list[i++];
    last = c->order_;
    visit(c);
  }
}

void Scene::RunUpdate() {
  if (hasHoles_) {
    std::erase_if(components_, [](const Registered& r) { return r.component == nullptr; });
    hasHoles_ = false;
  }
  // Components added during this pass start and update from the next frame on.
  const uint64_t before = nextOrder_;
  Pass(toStart_, before, [this](Component* c) {
    // Marked and unlisted before Start runs, so a Start that disables and re-enables c does not
    // queue it again. It stays in updating_, so its first Update can follow in this frame.
    c->started_ = true;
    EraseInOrder(toStart_, c);
    ++listChanges_;
    c->Start();
  });
  Pass(updating_, before, [](Component* c) {
    // One enabled during this pass without having started waits for the next frame's toStart_
    // pass.
    if (c->started_) c->Update();
  });
}

void Scene::RunLateUpdate() {
  Pass(lateUpdating_, nextOrder_, [](Component* c) {
    if (c->started_) c->LateUpdate();
  });
}

void Scene::SendApplicationPause(bool paused) {
  // The count is fixed first, so components registered by a hook are not told.
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i].component;
    if (c && !c->destroyed_) c->OnApplicationPause(paused);
  }
}

namespace {

// Stops at a pending node, whose children go with it, so no collected node lies under another and
// freeing one leaves the other pointers valid.
void CollectTopmostPending(Node& n, std::vector<Node*>& out) {
  for (auto& ch : n.children()) {
    if (ch->pendingDestroy())
      out.push_back(ch.get());
    else
      CollectTopmostPending(*ch, out);
  }
}

}  // namespace

void Scene::FlushDestroyed() {
  // OnDestroy hooks may destroy more nodes: repeat until nothing is pending.
  while (hasPendingDestroy_) {
    // Cleared before the hooks, so a Destroy made by one asks for another round.
    hasPendingDestroy_ = false;
    std::vector<Node*> doomed;
    CollectTopmostPending(*root_, doomed);
    for (Node* n : doomed) n->SendDestroy();
    for (Node* n : doomed) {
      auto& siblings = n->parent_->children_;
      auto it = std::find_if(siblings.begin(), siblings.end(), [n](auto& p) { return p.get() == n; });
      if (it != siblings.end()) siblings.erase(it);
    }
  }
}

void Scene::PurgeScreens() {
  for (auto& n : root_->children())
    if (!n->dontDestroyOnLoad()) n->Destroy();
  FlushDestroyed();
}

// Ignores dontDestroyOnLoad; the screen builders and the order counter stay.
void Scene::Clear() {
  for (auto& n : root_->children()) n->Destroy();
  FlushDestroyed();
  components_.clear();
  toStart_.clear();
  updating_.clear();
  lateUpdating_.clear();
  hasHoles_ = false;
}

void Scene::RegisterScreen(const std::string& name, ScreenBuilder builder) { screens_[name] = std::move(builder); }

std::vector<std::string> Scene::ScreenNames() const {
  std::vector<std::string> names;
  for (const auto& entry : screens_) names.push_back(entry.first);
  return names;
}

bool Scene::HasScreen(const std::string& name) const { return screens_.count(name) != 0; }

// Each call adds another top-level node, even when one of that name exists.
Node* Scene::BuildScreen(const std::string& name) {
  auto it = screens_.find(name);
  if (it == screens_.end()) {
    Log::Error("No screen named " + name);
    return nullptr;
  }
  Node& root = CreateNode(name);
  it->second(root);
  return &root;
}

}  // namespace platform
