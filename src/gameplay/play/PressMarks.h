#pragma once
// Where a watched replay's fingers land: a ring on the field at each replayed press, fading out,
// so the player sees what was pressed and when. The rings lie on the field (they scroll with the
// tiles they pressed) and are drawn by the note camera.
#include <array>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class Node;
}  // namespace platform

namespace Uni {

class PressMarks : public platform::Component {
 public:
  static constexpr int kRings = 8;
  static constexpr float kFadeSeconds = 0.4f;
  static constexpr float kSize = 150;

  // Builds the rings under this component's node, on `layer`.
  void Build(int layer);
  // A press at field point `at`.
  void Show(platform::Vec2 at);
  // Hides every ring (a new run).
  void Clear();
  // Rings still showing.
  int Shown() const;

  void Update() override;

 private:
  std::array<platform::Node*, kRings> rings_{};
  std::array<float, kRings> ages_{};
  int next_ = 0;
};

}  // namespace Uni
