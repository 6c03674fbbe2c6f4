#pragma once
// The early/late mark of each hit: a thin bar under the field with a tick at the centre (on
// time) and, per hit, a tick placed by how early (left) or late (right) the press was, with the
// offset in ms written above. The last few ticks fade out; a setting hides the whole bar.
#include <array>

#include "platform/core/Component.h"

namespace platform {
class Label;
class Node;
class Sprite;
}  // namespace platform

namespace Uni {

class HitMarks : public platform::Component {
 public:
  static constexpr float kHalfWidth = 300;  // units from the centre to an end of the bar
  static constexpr float kRangeMs = 100;    // an offset this large or larger sits at an end
  static constexpr float kFadeSeconds = 1.5f;
  static constexpr int kTicks = 6;

  // Builds the bar on this component's node; `shown` is the player's setting.
  void Build(bool shown);
  // A hit `offsetMs` late (negative: early).
  void Show(double offsetMs);
  // The tick a hit of `offsetMs` gets, in units from the centre.
  static float TickX(double offsetMs);
  // "+12 ms", "-8 ms", "0 ms".
  static std::string OffsetText(double offsetMs);
  const platform::Label* label() const { return label_; }

  void Update() override;

 private:
  std::array<platform::Sprite*, kTicks> ticks_{};
  std::array<float, kTicks> ages_{};
  int next_ = 0;
  platform::Label* label_ = nullptr;
  float labelAge_ = kFadeSeconds;
};

}  // namespace Uni
