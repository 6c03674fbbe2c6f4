#pragma once
// Tests stage a run's state directly (a finished run for the result screen, a failure without a
// tile); the game itself changes it only from inside the play screen.
#include "gameplay/play/OnManager.h"

namespace Uni {

struct RunStateAccess {
  static RunState& Of(OnManager& run) { return run; }
};

}  // namespace Uni
