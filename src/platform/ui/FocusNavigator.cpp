#include "platform/ui/FocusNavigator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/ScrollList.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UIEventSystem.h"

namespace platform {
namespace {

constexpr Color kRingColor = Color::Rgb(0x37d6ff);
constexpr float kRingThickness = 9;
constexpr float kRingGap = 10;
// Wheel notches scroll this share of a list's view.
constexpr float kWheelShare = 0.25f;

// Place and ShowRing both go through here, so the ring surrounds the same box that put the element
// in reach.
BoxCollider2D* HitBox(const Selectable& s) {
  if (auto* c = s.node().GetComponent<BoxCollider2D>()) return c;
  return s.node().GetComponentInChildren<BoxCollider2D>();
}

bool Under(const Node& node, const Node& root) {
  for (const Node* n = &node; n; n = n->parent())
    if (n == &root) return true;
  return false;
}

// The nearest list above the node decides, and a node in no list passes. The list's position is
// taken as the centre of its view: a view 4 high centred at y 1 accepts y from -1 to 3.
bool InsideList(const Node& node, Vec3 world) {
  for (const Node* n = &node; n; n = n->parent())
    if (auto* list = n->GetComponent<ScrollList>()) {
      const Vec3 c = list->node().position();
      const Vec2 half = list->viewportSize() * 0.5f;
      return std::fabs(world.x - c.x) <= half.x && std::fabs(world.y - c.y) <= half.y;
    }
  return true;
}

// Where the focus goes by itself: the first element that costs the player nothing.
Selectable* FirstFree(const std::vector<Selectable*>& all) {
  for (Selectable* s : all)
    if (!s->paid()) return s;
  return nullptr;
}

}  // namespace

Node* FocusNavigator::ring() const {
  FocusRing* r = ring_.get();
  return r ? &r->node() : nullptr;
}

ScrollList* FocusNavigator::ListOf(const Node& node) {
  for (const Node* n = &node; n; n = n->parent())
    if (auto* list = n->GetComponent<ScrollList>()) return list;
  return nullptr;
}

std::vector<FocusNavigator::Placed> FocusNavigator::Place() const {
  std::vector<Placed> out;
  if (!scope_) return out;
  const Screen& screen = Engine::Current().screen();
  const Rect view{0, 0, static_cast<float>(screen.width()), static_cast<float>(screen.height())};
  // The scene keeps its selectables and cameras listed: each root takes its own from the lists.
  Scene& scene = Engine::Current().scene();
  const std::vector<Selectable*> selectables = scene.FindComponents<Selectable>();
  const std::vector<Camera*> cameras = scene.FindComponents<Camera>();
  std::vector<Camera*> rootCameras;
  for (Node* root : scope_()) {
    if (!root || !root->activeInHierarchy()) continue;
    rootCameras.clear();
    for (Camera* c : cameras)
      if (Under(c->node(), *root)) rootCameras.push_back(c);
    if (rootCameras.empty()) continue;
    for (Selectable* s : selectables) {
      if (!s->interactable() || !s->navigable() || !Under(s->node(), *root)) continue;
      BoxCollider2D* box = HitBox(*s);
      if (!box || !box->isActiveAndEnabled()) continue;
      const Rect b = box->bounds();
      const Vec3 centre{b.x + b.width / 2, b.y + b.height / 2, s->node().position().z};
      // The root's camera that draws the element's layer.
      auto camera = std::find_if(rootCameras.begin(), rootCameras.end(),
                                 [&](Camera* c) { return c->Sees(box->node().layer()); });
      if (camera == rootCameras.end() || !InsideList(s->node(), centre)) continue;
      const Vec3 p = (*camera)->WorldToScreenPoint(centre);
      if (!view.Contains(p.xy())) continue;
      out.push_back({s, p.xy()});
    }
  }
  const float pixelsPerUnit = std::min(static_cast<float>(screen.width()) / Screen::kCanvasWidth,
                                       static_cast<float>(screen.height()) / Screen::kCanvasHeight);
  return InReadingOrder(std::move(out), kSameRowUnits * pixelsPerUnit);
}

std::vector<FocusNavigator::Placed> FocusNavigator::InReadingOrder(std::vector<Placed> placed, float rowPixels) {
  // Rows from the top, then from the left. Elements whose middles are within a row's pitch of the
  // row's first one share its row, however their own heights place their middles.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.screen.y > b.screen.y; });
  for (size_t start = 0; start < placed.size();) {
    size_t end = start + 1;
    while (end < placed.size() && placed[start].screen.y - placed[end].screen.y <= rowPixels) ++end;
    std::stable_sort(placed.begin() + static_cast<ptrdiff_t>(start), placed.begin() + static_cast<ptrdiff_t>(end),
                     [](const Placed& a, const Placed& b) { return a.screen.x < b.screen.x; });
    start = end;
  }
  return placed;
}

std::vector<Selectable*> FocusNavigator::Candidates() const {
  std::vector<Selectable*> out;
  for (const Placed& p : Place()) out.push_back(p.element);
  return out;
}

void FocusNavigator::Focus(Selectable* element) {
  // Stored before ShowRing, which reads focused_ to find what to surround. Outside keyboard mode
  // the element is remembered without a ring.
  focused_ = element;
  ShowRing(keyboard_ && element);
}

bool FocusNavigator::ringShown() const {
  Node* r = ring();
  return r && r->activeInHierarchy();
}

void FocusNavigator::ShowRing(bool on) {
  Selectable* s = focused_.get();
  Node* r = ring();
  if (!on || !s) {
    if (r) r->SetActive(false);
    return;
  }
  BoxCollider2D* box = HitBox(*s);
  if (!box) {
    if (r) r->SetActive(false);
    return;
  }
  if (!r) {
    r = &Engine::Current().scene().CreateNode("FocusRing");
    r->SetDontDestroyOnLoad(true);
    ring_ = &r->AddComponent<FocusRing>();
    // The position and size arrays below are matched to the bars by child index, so this order
    // must stay the same as theirs.
    for (const char* side : {"Top", "Bottom", "Left", "Right"}) r->AddChild(side).AddComponent<Sprite>(Vec2{1, 1}, kRingColor, 4);
  }
  // On the element itself: it moves, scrolls, fades and goes with it.
  r->SetParent(&box->node());
  // The ring inherits the box's scale, so gap and thickness are divided by it to keep their size
  // in the world: at scale 2 a gap of 10 becomes 5 local units on each side. The lower bound
  // avoids a division by zero.
  const Vec2 scale = box->node().lossyScale();
  const Vec2 size{box->size().x + 2 * kRingGap / std::max(scale.x, 1e-3f), box->size().y + 2 * kRingGap / std::max(scale.y, 1e-3f)};
  const Vec2 o = box->offset();
  r->SetLocalPosition({o.x, o.y, -3});
  r->SetLocalScale({1, 1});
  // Cameras are chosen by layer, so the ring and its bars take the box's layer to be drawn by a
  // camera that sees the box.
  r->SetLayer(box->node().layer());
  const float t = kRingThickness / std::max(scale.x, 1e-3f);
  const Vec3 at[4] = {{0, size.y / 2, 0}, {0, -size.y / 2, 0}, {-size.x / 2, 0, 0}, {size.x / 2, 0, 0}};
  // The bars are centred on the edges, and each is one thickness longer than its edge so that they
  // fill the corners where they meet.
  const Vec2 dims[4] = {{size.x + t, t}, {size.x + t, t}, {t, size.y + t}, {t, size.y + t}};
  for (size_t i = 0; i < 4; ++i) {
    Node& bar = *r->children()[i];
    bar.SetLayer(box->node().layer());
    bar.SetLocalPosition(at[i]);
    auto* sprite = bar.GetComponent<Sprite>();
    sprite->SetSize(dims[i]);
    sprite->SetSortingOrder(1000);
  }
  r->SetActive(true);
}

void FocusNavigator::Step(bool forward) {
  const std::vector<Selectable*> all = Candidates();
  if (all.empty()) return;
  auto it = std::find(all.begin(), all.end(), focused_.get());
  if (it == all.end()) {
    // Nothing had the focus: the first key shows it where nothing is spent, from either end.
    Selectable* first = forward ? FirstFree(all) : FirstFree({all.rbegin(), all.rend()});
    Focus(first ? first : forward ? all.front() : all.back());
    return;
  }
  const ptrdiff_t i = it - all.begin(), n = static_cast<ptrdiff_t>(all.size());
  Focus(all[static_cast<size_t>((i + (forward ? 1 : n - 1)) % n)]);
}

void FocusNavigator::Move(Direction d) {
  const std::vector<Placed> all = Place();
  if (all.empty()) return;
  auto here = std::find_if(all.begin(), all.end(), [&](const Placed& p) { return p.element == focused_.get(); });
  if (here == all.end()) {
    auto free = std::find_if(all.begin(), all.end(), [](const Placed& p) { return !p.element->paid(); });
    Focus((free != all.end() ? *free : all.front()).element);
    return;
  }
  const Vec2 from = here->screen;
  const Vec2 dir = d == Direction::Up ? Vec2{0, 1} : d == Direction::Down ? Vec2{0, -1} : d == Direction::Left ? Vec2{-1, 0} : Vec2{1, 0};
  const Placed* best = nullptr;
  float bestCost = std::numeric_limits<float>::max();
  for (const Placed& p : all) {
    if (p.element == here->element) continue;
    const Vec2 v = p.screen - from;
    const float along = v.x * dir.x + v.y * dir.y;
    if (along <= 2) continue;
    const float across = std::fabs(v.x * dir.y - v.y * dir.x);
    // Straight ahead wins over nearer but far to the side.
    const float cost = along + 2.5f * across;
    if (cost < bestCost) {
      bestCost = cost;
      best = &p;
    }
  }
  ScrollList* list = ListOf(here->element->node());
  const bool vertical = d == Direction::Up || d == Direction::Down;
  // Inside a list, the next row may not be in view yet: scroll it in rather than leave the list.
  if (list && vertical && (!best || ListOf(best->element->node()) != list)) {
    const float before = list->scrollPosition();
    const float pitch = list->rowHeight() + list->spacing();
    list->SetScrollPosition(before + (d == Direction::Down ? pitch : -pitch));
    if (list->scrollPosition() != before) {
      pendingMove_ = true;
      pendingDirection_ = d;
      return;
    }
  }
  if (best) Focus(best->element);
}

void FocusNavigator::Press() {
  if (Selectable* s = focused_.get()) s->Press();
}

// The amount is a share of the view's height, positive toward the end, and is used only when both
// flags are off. With no list around the focus, a list under the active roots is taken, so the
// wheel and paging keys work without a focus.
void FocusNavigator::ScrollFocusedList(float by, bool toEnd, bool toStart) {
  ScrollList* list = nullptr;
  if (Selectable* s = focused_.get()) list = ListOf(s->node());
  if (!list && scope_)
    for (Node* root : scope_())
      if (root && root->activeInHierarchy())
        if (auto* l = root->GetComponentInChildren<ScrollList>(); l && l->isActiveAndEnabled()) {
          list = l;
          break;
        }
  if (!list) return;
  if (toStart)
    list->SetScrollPosition(0);
  else if (toEnd)
    list->SetScrollPosition(list->maxScrollPosition());
  else
    list->SetScrollPosition(list->scrollPosition() + by * list->viewportSize().y);
}

void FocusNavigator::Update() {
  const Input& in = Engine::Current().input();
  for (const Touch& t : in.touches())
    if (t.phase == TouchPhase::Began) {
      keyboard_ = false;
      ShowRing(false);
    }

  // A screen left for a popup or an ad keeps its focus for when it is in front again.
  const std::vector<Node*> roots = scope_ ? scope_() : std::vector<Node*>{};
  Node* front = roots.empty() ? nullptr : roots.front();
  if (front != front_) {
    if (front_) remembered_.push_back({front_, focused_});
    // Screens a player never comes back to are not kept for ever.
    if (remembered_.size() > kRememberedRoots) remembered_.erase(remembered_.begin());
    front_ = front;
    focused_ = nullptr;
    // Back to a root left earlier: its focus again, and what was left after it (the popups that
    // covered it, now gone) is forgotten, so a popup shown again starts afresh.
    for (auto it = remembered_.begin(); it != remembered_.end(); ++it)
      if (it->first == front) {
        focused_ = it->second;
        remembered_.erase(it, remembered_.end());
        break;
      }
    ShowRing(keyboard_ && focused_.get());
  }

  // What was focused may have gone (a popup closed, a row scrolled away): the nearest in reach.
  const std::vector<Selectable*> all = Candidates();
  Selectable* f = focused_.get();
  if (f && std::find(all.begin(), all.end(), f) == all.end()) {
    focused_ = nullptr;
    f = nullptr;
  }
  if (pendingMove_) {
    pendingMove_ = false;
    if (f) Move(pendingDirection_);
  }
  if (!f && keyboard_) Focus(FirstFree(all));

  if (in.wheelThisFrame() != 0) ScrollFocusedList(-in.wheelThisFrame() * kWheelShare, false, false);
  // Alt+Enter belongs to the window, however quickly Alt is let go.
  if (in.GetKey(Key::Alt) || in.GetKeyDownWithAlt(Key::Return)) return;
  bool moved = true;
  if (in.GetKeyDown(Key::Tab))
    Step(!in.GetKey(Key::Shift));
  else if (in.GetKeyDown(Key::Up))
    Move(Direction::Up);
  else if (in.GetKeyDown(Key::Down))
    Move(Direction::Down);
  else if (in.GetKeyDown(Key::Left) || in.GetKeyDown(Key::Right)) {
    // A slider in focus takes Left and Right as its own steps.
    if (auto* slider = dynamic_cast<Slider*>(focused_.get()))
      slider->Step(in.GetKeyDown(Key::Right) ? 1 : -1);
    else
      Move(in.GetKeyDown(Key::Right) ? Direction::Right : Direction::Left);
  }
  else if (in.GetKeyDown(Key::PageDown))
    ScrollFocusedList(0.9f, false, false);
  else if (in.GetKeyDown(Key::PageUp))
    ScrollFocusedList(-0.9f, false, false);
  else if (in.GetKeyDown(Key::Home))
    ScrollFocusedList(0, false, true);
  else if (in.GetKeyDown(Key::End))
    ScrollFocusedList(0, true, false);
  else
    moved = false;
  if (moved) {
    keyboard_ = true;
    ShowRing(focused_.get() != nullptr);
    return;
  }
  // A text field being typed into takes Return and Space itself.
  if (const UIEventSystem* events = UIEventSystem::Existing();
      events && dynamic_cast<const TextInput*>(events->selected()))
    return;
  if (in.GetKeyDown(Key::Return) || in.GetKeyDown(Key::Space)) {
    // The first press only shows where the keys are.
    if (!keyboard_ || !focused_.get()) {
      keyboard_ = true;
      if (!focused_.get()) Focus(FirstFree(all));
      ShowRing(focused_.get() != nullptr);
      return;
    }
    Press();
  }
}

}  // namespace platform
