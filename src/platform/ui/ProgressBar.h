#pragma once
// A bar whose fill Sprite grows from the left with a value from 0 to 1.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Node;
class Sprite;

class ProgressBar : public Component {
 public:
  float value() const { return value_; }
  // Clamped to 0..1; anything not a number counts as 0.
  void SetValue(float value);

  // The fill keeps its left edge where it is now and is as wide as now at value 1. It must live
  // in the bar's tree.
  void SetFill(Sprite* fill);
  Sprite* fill() const { return fill_; }
  float fullWidth() const { return fullWidth_; }

  // A bar of `size` centred on a new child of `parent`: a background and a "Fill" child.
  static ProgressBar& Create(Node& parent, std::string name, Vec2 size, Color background, Color fill,
                             float cornerRadius = 0);

 private:
  void Apply();

  Sprite* fill_ = nullptr;
  float fullWidth_ = 0;
  float value_ = 0;
};

}  // namespace platform
