#pragma once
// A press is judged by how high in the play view it landed (0 at the view's bottom, 1 at its top).
// A key press lands where the row to be hit stands, so on time it sits in the middle of the Perfect
// band, and the bands come to time windows either side of the moment the offsets are measured from
// (the tile's bottom on the touch line); they widen as the tempo slows.
namespace Vellora::KeyRush::JudgementBands {

constexpr float kPerfectLow = 0.13f;   // below: Great (late)
constexpr float kPerfectHigh = 0.38f;  // above: Great (early)
constexpr float kGreatHigh = 0.45f;    // above: Cool
// Where in the view a key press on time lands.
constexpr float kOnTime = (kPerfectLow + kPerfectHigh) / 2;

struct WindowsMs {
  float perfect = 0;     // either side of on time
  float greatEarly = 0;  // an earlier press is Cool; any later one past Perfect is Great
};
// At a scroll speed of `unitsPerMs` in a view `viewHeight` units tall.
WindowsMs WindowsAt(float unitsPerMs, float viewHeight);

}  // namespace Vellora::KeyRush::JudgementBands
