#pragma once
// Joins the layers at boot: the screen port lower layers call, the navigation's hooks, and the
// ad front with the fill the program asked for.
#include <optional>

#include "platform/services/ads/VideoAdNetwork.h"

namespace platform {
class Engine;
}

namespace Vellora::KeyRush {

struct ServiceWiringOptions {
  std::optional<platform::AdFill> adFill;  // empty: the ad network's own setting
  bool autoCloseAds = false;              // unattended runs: ads close as soon as they may
};

void WireGameServices(platform::Engine& engine, const ServiceWiringOptions& options);

// The scene identifier of a screen or popup name; Scenes::Control for an unknown name.
int SceneIdOfName(const std::string& name);

}  // namespace Vellora::KeyRush
