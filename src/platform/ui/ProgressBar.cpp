#include "platform/ui/ProgressBar.h"

#include "platform/core/Node.h"
#include "platform/render/Sprite.h"

namespace platform {

void ProgressBar::SetValue(float value) {
  value_ = value >= 0 ? (value <= 1 ? value : 1) : 0;  // NaN fails both tests
  Apply();
}

void ProgressBar::SetFill(Sprite* fill) {
  fill_ = fill;
  if (!fill) return;
  fullWidth_ = fill->size().x;
  Node& n = fill->node();
  Vec3 p = n.localPosition();
  Vec2 pivot = fill->pivot();
  // Anchor the left edge: a pivot on the left lets the width change without moving it.
  float left = p.x - pivot.x * fullWidth_ * n.localScale().x;
  fill->SetPivot({0, pivot.y});
  n.SetLocalPosition({left, p.y, p.z});
  Apply();
}

void ProgressBar::Apply() {
  if (!fill_) return;
  fill_->SetSize({fullWidth_ * value_, fill_->size().y});
}

ProgressBar& ProgressBar::Create(Node& parent, std::string name, Vec2 size, Color background, Color fill,
                                 float cornerRadius) {
  Node& bar = parent.AddChild(std::move(name));
  bar.AddComponent<Sprite>(size, background, cornerRadius);
  Node& fillNode = bar.AddChild("Fill");
  Sprite& fillSprite = fillNode.AddComponent<Sprite>(size, fill, cornerRadius);
  fillSprite.SetSortingOrder(1);  // over the background
  ProgressBar& pb = bar.AddComponent<ProgressBar>();
  pb.SetFill(&fillSprite);
  return pb;
}

}  // namespace platform
