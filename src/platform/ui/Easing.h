#pragma once
// Easing curves for tweens and animation keys: progress 0..1 in, shaped progress out.
namespace platform {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InSine, OutSine, InOutSine,
  OutBack,  // overshoots a little, then settles
};

// 0 at 0 and 1 at 1 for every curve; t is clamped to 0..1.
float Evaluate(Ease ease, float t);

}  // namespace platform
