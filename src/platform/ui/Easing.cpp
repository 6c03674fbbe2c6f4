/*
 * Clamps progress and puts it through one formula per curve, with no state between calls.
 */
#include "platform/ui/Easing.h"

#include <cmath>
#include <numbers>

#include "platform/core/Math.h"

namespace platform {

float Evaluate(Ease ease, float t) {
  t = Clamp01(t);
  constexpr float kPi = std::numbers::pi_v<float>;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    // Two parabolas that meet at 0.5: t 0.25 gives 0.125 and t 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      float u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::InOutCubic: {
      float u = 1 - t;
      return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
    }
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return (1 - std::cos(t * kPi)) / 2;
    case Ease::OutBack: {
      constexpr float c = 1.70158f;
      float u = t - 1;
      // u runs from -1 to 0. At t 0.5 the result is already about 1.088, so callers must accept
      // values above 1.
      return 1 + (c + 1) * u * u * u + c * u * u;
    }
  }
  return t;
}

}  // namespace platform
