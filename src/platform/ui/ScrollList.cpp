/*
 * Maps a scroll offset onto a small pool of row nodes: item i borrows row i modulo the pool size,
 * and the binder runs when that row's remembered index differs. Setters that change sizes or data
 * forget those indices first, then go through SetScrollPosition, which clamps and lays out again.
 * Dragging takes the same path and records timed samples, from which the end of a drag derives a
 * speed that Update then spends frame by frame.
 */
#include "platform/ui/ScrollList.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/UIEventSystem.h"

namespace platform {
namespace {
constexpr double kVelocityWindow = 0.1;  // seconds of drag that set the flick speed
constexpr float kStopSpeed = 1;          // world units per second
}  // namespace

void ScrollList::Awake() {
  EnsureParts();
  UIEventSystem::Instance();
}

void ScrollList::EnsureParts() {
  if (!collider_) {
    collider_ = node().GetComponent<BoxCollider2D>();
    if (!collider_) collider_ = &node().AddComponent<BoxCollider2D>();
    // A collider already on the node is taken over and its size replaced by the viewport's, which
    // is 0 by 0 until SetViewportSize has run.
    collider_->SetSize(viewport_);
  }
  if (!content_) {
    content_ = node().Find("Content");
    if (!content_) content_ = &node().AddChild("Content");
  }
}

Node& ScrollList::content() {
  EnsureParts();
  return *content_;
}

void ScrollList::SetViewportSize(Vec2 size) {
  viewport_ = {std::max(0.f, size.x), std::max(0.f, size.y)};
  EnsureParts();
  collider_->SetSize(viewport_);
  SetScrollPosition(scroll_);
}

void ScrollList::SetRowHeight(float height) {
  rowHeight_ = std::max(0.f, height);
  Unbind();
  SetScrollPosition(scroll_);
}

void ScrollList::SetSpacing(float gap) {
  spacing_ = std::max(0.f, gap);
  Unbind();
  SetScrollPosition(scroll_);
}

// Applies to rows made from now on; rows already in the pool are not built again.
void ScrollList::SetRowBuilder(RowBuilder builder) { builder_ = std::move(builder); }

void ScrollList::SetRowBinder(RowBinder binder) {
  binder_ = std::move(binder);
  Refresh();
}

void ScrollList::SetItemCount(int count) {
  count_ = std::max(0, count);
  Unbind();
  SetScrollPosition(scroll_);
}

void ScrollList::Refresh() {
  Unbind();
  Layout();
}

void ScrollList::Unbind() {
  // Forgetting the index makes the next Layout call the binder even when a row keeps the same
  // item.
  for (Row& r : rows_) r.index = -1;
}

float ScrollList::maxScrollPosition() const {
  if (count_ == 0) return 0;
  // There is one gap fewer than there are rows: 10 rows of 50 with gaps of 10 make 590, so a
  // viewport of 200 can scroll by 390.
  float contentHeight = count_ * rowHeight_ + (count_ - 1) * spacing_;
  return std::max(0.f, contentHeight - viewport_.y);
}

void ScrollList::SetScrollPosition(float position) {
  if (!(position >= 0)) position = 0;  // NaN too
  scroll_ = std::min(position, maxScrollPosition());
  Layout();
}

void ScrollList::ScrollTo(int index) {
  velocity_ = 0;
  SetScrollPosition(std::max(0, index) * pitch());
}

Node* ScrollList::RowNode(int index) const {
  // Hidden rows keep their last index, so a matching index alone does not mean the item is in
  // view.
  for (const Row& r : rows_)
    if (r.index == index && r.node->activeSelf()) return r.node;
  return nullptr;
}

void ScrollList::Layout() {
  EnsureParts();
  const float half = viewport_.y / 2;
  content_->SetLocalPosition({0, half + scroll_, content_->localPosition().z});
  // Besides having nothing to show, this keeps the step above zero for the divisions below.
  if (rowHeight_ <= 0 || viewport_.y <= 0) return;
  const float step = pitch();
  // At most this many rows can show at once, plus one to come into view.
  const int wanted = std::min(count_, static_cast<int>(std::ceil(viewport_.y / step)) + 2);
  // The pool grows but never shrinks; with a viewport of 200 and a step of 60 it reaches 6 rows,
  // given enough items.
  if (static_cast<int>(rows_.size()) < wanted) {
    while (static_cast<int>(rows_.size()) < wanted) {
      Node& row = content_->AddChild("Row" + std::to_string(rows_.size()));
      if (builder_) builder_(row);
      rows_.push_back({&row, -1});
    }
    Unbind();  // each item's row changes with the pool size
  }
  if (rows_.empty()) return;
  const int pool = static_cast<int>(rows_.size());
  const int first = std::max(0, static_cast<int>(std::floor(scroll_ / step)));
  std::vector<bool> used(rows_.size(), false);
  // The range is no longer than the pool, so no two items claim the same row. With 6 rows, a step
  // of 60 and a scroll of 130, items 2 to 7 map to rows 2, 3, 4, 5, 0 and 1.
  for (int i = first; i < first + pool && i < count_; ++i) {
    float top = half + scroll_ - i * step;  // in viewport space
    if (top - rowHeight_ >= half || top <= -half) continue;
    Row& r = rows_[static_cast<size_t>(i % pool)];
    used[static_cast<size_t>(i % pool)] = true;
    // Positions are relative to the content node, which already carries the scroll, and refer to
    // the row's centre.
    r.node->SetLocalPosition({0, -(i * step) - rowHeight_ / 2, r.node->localPosition().z});
    r.node->SetActive(true);
    if (r.index != i) {
      r.index = i;
      if (binder_) binder_(*r.node, i);
    }
  }
  // A hidden row keeps its index, so the same item can come back into view without being bound
  // again.
  for (size_t k = 0; k < rows_.size(); ++k)
    if (!used[k]) rows_[k].node->SetActive(false);
}

void ScrollList::RecordSample() {
  double now = Engine::Current().time().realtimeSinceStartup();
  samples_.push_back({now, scroll_});
  // Keep the window and one sample older than it.
  auto firstInWindow = std::find_if(samples_.begin(), samples_.end(), [&](const Sample& s) { return s.time >= now - kVelocityWindow; });
  if (firstInWindow - samples_.begin() > 1) samples_.erase(samples_.begin(), firstInWindow - 1);
}

// A finger landing on a gliding list stops it, even if no drag follows.
void ScrollList::OnInitializeDrag(const PointerEvent&) { velocity_ = 0; }

void ScrollList::OnBeginDrag(const PointerEvent&) {
  dragging_ = true;
  velocity_ = 0;
  samples_.clear();
  RecordSample();
}

void ScrollList::OnDrag(const PointerEvent& e) {
  if (!dragging_) return;
  float scale = node().lossyScale().y;
  // The finger's movement is in world units and the scroll in local ones: at scale 2, moving up by
  // 10 scrolls by 5.
  if (scale != 0) SetScrollPosition(scroll_ + e.worldDelta.y / scale);
  RecordSample();
}

void ScrollList::OnEndDrag(const PointerEvent&) {
  if (!dragging_) return;
  dragging_ = false;
  RecordSample();
  velocity_ = 0;
  if (!inertia_ || samples_.size() < 2) return;
  double now = samples_.back().time;
  auto from = std::find_if(samples_.begin(), samples_.end(), [&](const Sample& s) { return s.time >= now - kVelocityWindow; });
  if (from != samples_.begin()) --from;  // measure over the whole window
  double span = now - from->time;
  // Average speed over the window: 30 units in 0.1 seconds give 300 per second.
  if (span > 0) velocity_ = static_cast<float>((scroll_ - from->scroll) / span);
  samples_.clear();
}

void ScrollList::Update() {
  if (dragging_) {
    // Sampling every frame lets a finger that rests before lifting bring the measured speed down
    // to zero.
    RecordSample();
    return;
  }
  if (velocity_ == 0) return;
  float dt = Engine::Current().time().unscaledDeltaTime();
  float wanted = scroll_ + velocity_ * dt;
  SetScrollPosition(wanted);
  // The power of dt makes the slowdown independent of frame rate: at the default rate, 300 falls
  // to about 40 in one second. It would never reach zero by itself, hence the cut-off below.
  velocity_ *= std::pow(deceleration_, dt);
  if (scroll_ != wanted || std::fabs(velocity_) < kStopSpeed) velocity_ = 0;  // an edge stops a flick
}

void ScrollList::OnDisable() {
  dragging_ = false;
  velocity_ = 0;
  samples_.clear();
}

}  // namespace platform
