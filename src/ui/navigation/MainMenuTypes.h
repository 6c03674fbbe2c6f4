#pragma once
// What the navigation knows of the menu overlay and the home screen's panels.
#include <cstdint>

#include "ui/navigation/ProjectConstants.h"

namespace Vellora::KeyRush {

// Which parts of the menu overlay show: live background, top bar, bottom bar.
enum class MainMenuState : int32_t {
  HideAll = 0,
  ShowTopBar = 1,
  ShowBottomBar = 2,
  ShowAll = 3,
  ShowBGAndTop = 4,
  ShowBGOnly = 5,
};

// The panels of the home screen, in the order of the bottom bar's buttons.
enum class GroupHomeSceneType : int32_t { BattleHome = 0, SongList = 1, SettingUI = 2, None = 3 };

// "BattleHome", "SongList", "SettingUI" or "None".
const char* GroupHomeSceneTypeName(GroupHomeSceneType type);

// The menu overlay as the navigation drives it; its controller registers itself when it first
// starts (SceneManager::RegisterMenu).
class IMainMenu {
 public:
  virtual ~IMainMenu() = default;
  virtual void SetMenuState(MainMenuState state) = 0;
  // Switches on the bottom bar's toggle of the current home panel when `scene` is the home screen.
  virtual void ResetToggleMainMenu(ProjectConstants::Scenes scene) = 0;
};

}  // namespace Vellora::KeyRush
