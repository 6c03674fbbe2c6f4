/*
 * Finds a screen's name in a fixed table indexed by the Scenes value, so the table's order must
 * follow the enum's.
 */
#include "ui/navigation/ProjectConstants.h"

#include <array>

namespace Vellora::KeyRush::ProjectConstants::SceneNames {
namespace {

const std::array<std::string, 16>& Names() {
  static const std::array<std::string, 16> names = {
      "Control",  "Root",  "Loading", "Music_", "Menu",     "FirstLoad", "Notice", "Shop",
      "Reward_",  "Language", "Rate2", "Rate1",  "ExitGame", "OnManager", "Finish", "Continue",
  };
  return names;
}

}  // namespace

const std::string& GetSceneName(Scenes scene) {
  static const std::string invalid = kInvalidScene;
  const auto value = static_cast<int32_t>(scene);
  // Control is refused although it has an entry; that entry keeps the later ones aligned, so that
  // 3 gives "Music_".
  if (value < 1 || value >= static_cast<int32_t>(Names().size())) return invalid;
  return Names()[static_cast<size_t>(value)];
}

}  // namespace Vellora::KeyRush::ProjectConstants::SceneNames
