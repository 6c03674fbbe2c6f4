#pragma once
// The lane a new tile goes to. Never the previous tile's lane while another lane is clear; never a
// lane a long tile still covers while one is clear; with every other lane covered, the previous
// lane if it is clear, else the lane whose long tile ends lowest.
#include <array>
#include <functional>
#include <optional>

namespace Uni {

// coveredTo[k]: the top of the long tile still covering lane k where the new tile starts, or
// nothing when the lane is clear. lastLane: the previous tile's lane, -1 for the first tile.
// draw(n) picks 0..n-1; it is asked exactly once per tile (four choices when none is free), so
// the random sequence of a run does not depend on how crowded the lanes were.
int ChooseLane(const std::array<std::optional<float>, 4>& coveredTo, int lastLane,
               const std::function<int(int)>& draw);

}  // namespace Uni
