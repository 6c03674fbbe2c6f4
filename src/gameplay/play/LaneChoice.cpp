/*
 * Draws among the clear lanes other than the last one, and falls back to a fixed rule when there
 * are none.
 */
#include "gameplay/play/LaneChoice.h"

namespace Uni {

int ChooseLane(const std::array<std::optional<float>, 4>& coveredTo, int lastLane,
               const std::function<int(int)>& draw) {
  std::array<int, 4> free{};
  int count = 0;
  for (int k = 0; k < 4; ++k)
    if (!coveredTo[k] && k != lastLane) free[count++] = k;
  if (count > 0) return free[draw(count)];
  draw(4);
  int lane = lastLane >= 0 && !coveredTo[lastLane] ? lastLane : 0;
  // True only with all four lanes covered: tops 900, 700, 700, 800 give lane 1, as a tie keeps the
  // lower index.
  if (coveredTo[lane])
    for (int k = 0; k < 4; ++k)
      if (!coveredTo[k] || *coveredTo[k] < *coveredTo[lane]) lane = k;
  return lane;
}

}  // namespace Uni
