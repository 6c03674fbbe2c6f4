#pragma once
// What the scene renderer draws: sprites, labels and particles. Each says its kind, so the
// renderer tells them apart without casting for every camera.
#include "platform/core/Component.h"

namespace platform {

class Drawable : public Component {
 public:
  enum class Kind { Sprite, Label, Particles };
  Kind drawableKind() const { return kind_; }
  // Higher draws later (on top) among drawables at the same depth.
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int o) { sortingOrder_ = o; }

 protected:
  Drawable(Kind kind, int sortingOrder) : kind_(kind), sortingOrder_(sortingOrder) {}

 private:
  Kind kind_;
  int sortingOrder_;
};

}  // namespace platform
