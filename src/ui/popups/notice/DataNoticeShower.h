#pragma once
// Shows the lines about the player's own files (one that could not be read, a save that failed or
// works again) in the notice popup, one at a time, once the home screens are up and nothing else
// is open: never over start-up or a run in play.
namespace platform {
class Engine;
}

namespace Vellora::KeyRush {

void ShowDataNoticesAtHome(platform::Engine& engine);

}  // namespace Vellora::KeyRush
