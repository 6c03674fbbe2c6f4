#include "ui/screens/GameScreens.h"

#include "platform/core/Scene.h"
#include "ui/navigation/ProjectConstants.h"

namespace Vellora::KeyRush {

void RegisterGameScreens(platform::Scene& scene) {
  using ProjectConstants::Scenes;
  using ProjectConstants::ExtentionHelpers::GetName;
  scene.RegisterScreen(GetName(Scenes::FirstLoad), &BuildFirstLoadScreen);
  scene.RegisterScreen(GetName(Scenes::Menu), &BuildMenuScreen);
  scene.RegisterScreen(GetName(Scenes::Music_), &BuildHomeScreen);
}

}  // namespace Vellora::KeyRush
