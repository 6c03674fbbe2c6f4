#pragma once
// What the developer tools call in parts of the game wired at boot. Empty members do nothing.
#include <functional>

#include "platform/core/Engine.h"

namespace Vellora::KeyRush {

struct DevToolsPort {
  // Signs the player out of the cloud user store (the social login's store).
  std::function<void()> logoutCloudStore;

  static DevToolsPort& Instance() { return platform::Engine::Current().Service<DevToolsPort>(); }
};

// "Logging out from Parse..." and the cloud store's logout; says so when there is no store to leave.
void LogoutFromCloudStore();

}  // namespace Vellora::KeyRush
