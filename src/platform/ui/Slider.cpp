/*
 * Builds a slider from track, fill and knob nodes and keeps the last two in line with a single
 * value. Pointer positions and key steps both end in Set, which clamps, ignores an unchanged
 * value, redraws and only then notifies, so handlers see the finished state.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Node.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Physics2D.h"

namespace platform {

Slider& Slider::Create(Node& node, Vec2 size, Color track, Color fill, Color knob) {
  const float r = size.y / 2;
  Node& trackNode = node.AddChild("Track");
  trackNode.SetLocalPosition({0, 0, 0.2f});
  trackNode.AddComponent<Sprite>(size, track, r);
  Node& fillNode = node.AddChild("Fill");
  fillNode.SetLocalPosition({-size.x / 2, 0, 0.1f});
  Sprite& fillSprite = fillNode.AddComponent<Sprite>(Vec2{0, size.y}, fill, r);
  // With the pivot on the left edge, Refresh can change the width without moving the fill.
  fillSprite.SetPivot({0, 0.5f});
  Node& knobNode = node.AddChild("Knob");
  // A track of 200 by 10 gets a knob of 22 and a hit box of 222 by 38, which covers the knob at
  // both ends.
  const float k = size.y * 2.2f;
  knobNode.AddComponent<Sprite>(Vec2{k, k}, knob, k / 2);
  // Easy to hit: the whole height of the knob along the track.
  node.AddComponent<BoxCollider2D>().SetSize({size.x + k, k + 16});
  Slider& s = node.AddComponent<Slider>();
  s.SetTintEnabled(false);
  s.width_ = size.x;
  s.fill_ = &fillSprite;
  s.knob_ = &knobNode;
  // Needed because the value starts at 0, and setting 0 again would return before placing the
  // knob.
  s.Refresh();
  return s;
}

void Slider::Set(float v, bool notify) {
  v = std::clamp(v, 0.f, 1.f);
  if (v == value_) return;
  value_ = v;
  Refresh();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::Step(int direction) {
  if (!interactable()) return;
  // Steps land on the grid, so a value dragged to 0.33 goes to 0.35 or 0.30.
  const float grid = std::round(value_ / step_) * step_;
  float next = grid + static_cast<float>(direction) * step_;
  // When rounding already moved the value the right way, that is the whole step: up from 0.33
  // stops at 0.35, not 0.40. The tolerance keeps float error from counting as a move.
  if ((direction > 0 && grid > value_ + 1e-4f) || (direction < 0 && grid < value_ - 1e-4f)) next = grid;
  SetValue(next);
  // Raised even when the value was already at its limit and did not change.
  onReleased.Invoke(value_);
}

void Slider::Refresh() {
  if (!fill_ || !knob_) return;
  const Vec2 size = fill_->size();
  fill_->SetSize({width_ * value_, size.y});
  Vec3 p = knob_->localPosition();
  knob_->SetLocalPosition({-width_ / 2 + width_ * value_, p.y, p.z});
}

void Slider::FollowPointer(const PointerEvent& e) {
  if (width_ <= 0) return;
  // In local space the node's own position and scale drop out: with a width of 200, x = 50 gives
  // 0.75. Points beyond the ends are clamped by Set.
  const Vec3 local = node().InverseTransformPoint(e.worldPosition);
  SetValue((local.x + width_ / 2) / width_);
}

void Slider::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  if (interactable()) FollowPointer(e);
}

void Slider::OnDrag(const PointerEvent& e) {
  if (interactable()) FollowPointer(e);
}

void Slider::OnPointerUp(const PointerEvent& e) {
  Selectable::OnPointerUp(e);
  if (interactable()) onReleased.Invoke(value_);
}

}  // namespace platform
