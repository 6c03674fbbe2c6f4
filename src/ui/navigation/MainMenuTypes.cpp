/*
 * Maps each home panel type to a fixed name, used for the analytics report; a value outside the
 * enum gives "None".
 */
#include "ui/navigation/MainMenuTypes.h"

namespace Vellora::KeyRush {

const char* GroupHomeSceneTypeName(GroupHomeSceneType type) {
  switch (type) {
    case GroupHomeSceneType::BattleHome: return "BattleHome";
    case GroupHomeSceneType::SongList: return "SongList";
    case GroupHomeSceneType::SettingUI: return "SettingUI";
    case GroupHomeSceneType::None: return "None";
  }
  return "None";
}

}  // namespace Vellora::KeyRush
