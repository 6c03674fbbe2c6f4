/*
 * Ties the names of the game's screens and popups to the functions that build them, in one list
 * that hands the scene plain function pointers.
 */
#include "ui/screens/GameScreens.h"

#include "platform/core/Scene.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/popups/buy/BuySongPopUp.h"
#include "ui/popups/calibration/CalibrationPopUp.h"
#include "ui/popups/calibration/VisualCalibrationPopUp.h"
#include "ui/popups/exit/ExitGamePopUp.h"
#include "ui/popups/notice/NoticePopUp.h"
#include "ui/popups/rate/RatePopUp.h"
#include "ui/popups/shop/ShopPopUp.h"
#include "ui/screens/LanguagePopup.h"

namespace Vellora::KeyRush {

// A screen must be opened by the very name it is registered under, so both sides should take it
// from the same enum value or constant. A new screen needs a line here or a registering function
// of its own, as the daily reward popup has.
void RegisterGameScreens(platform::Scene& scene) {
  using ProjectConstants::Scenes;
  using ProjectConstants::ExtentionHelpers::GetName;
  scene.RegisterScreen(GetName(Scenes::FirstLoad), &BuildFirstLoadScreen);
  scene.RegisterScreen(GetName(Scenes::Menu), &BuildMenuScreen);
  scene.RegisterScreen(GetName(Scenes::Music_), &BuildHomeScreen);
  scene.RegisterScreen(GetName(Scenes::Language), &BuildLanguagePopup);
  scene.RegisterScreen(GetName(Scenes::Shop), &BuildShopPopup);
  scene.RegisterScreen(GetName(Scenes::Rate1), &BuildRate1Popup);
  scene.RegisterScreen(GetName(Scenes::Rate2), &BuildRate2Popup);
  scene.RegisterScreen(GetName(Scenes::Notice), &BuildNoticePopup);
  scene.RegisterScreen(GetName(Scenes::ExitGame), &BuildExitGamePopup);
  // These three take their names from a constant on their controller rather than from the Scenes
  // enum.
  scene.RegisterScreen(CalibrationPopUp::kSceneName, &BuildCalibrationPopup);
  scene.RegisterScreen(VisualCalibrationPopUp::kSceneName, &BuildVisualCalibrationPopup);
  scene.RegisterScreen(BuySongPopUp::kSceneName, &BuildBuySongPopup);
}

}  // namespace Vellora::KeyRush
