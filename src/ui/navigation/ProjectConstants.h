#pragma once
// The identifiers of every screen and popup, and their scene names.
#include <cstdint>
#include <string>

namespace Vellora::KeyRush::ProjectConstants {

enum class Scenes : int32_t {
  Control = 0,
  Root = 1,
  Loading = 2,
  Music_ = 3,
  Menu = 4,
  FirstLoad = 5,
  Notice = 6,
  Shop = 7,
  Reward_ = 8,
  Language = 9,
  Rate2 = 10,
  Rate1 = 11,
  ExitGame = 12,
  OnManager = 13,
  Finish = 14,
  Continue = 15,
  END = 16,
};

namespace SceneNames {
inline constexpr const char* kInvalidScene = "InvalidScene";
// The scene name of an identifier; "InvalidScene" below 1 and from END on (Control included).
const std::string& GetSceneName(Scenes scene);
}  // namespace SceneNames

namespace ExtentionHelpers {
inline const std::string& GetName(Scenes scene) { return SceneNames::GetSceneName(scene); }
}  // namespace ExtentionHelpers

}  // namespace Vellora::KeyRush::ProjectConstants
