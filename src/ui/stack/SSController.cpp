/*
 * Sends the first activation to OnEnableFS from Start and later ones from OnEnable, with IsStarted
 * keeping the two apart.
 */
#include "ui/stack/SSController.h"

#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {

void SSController::Start() {
  if (!SSSceneManager::HasInstance()) OnStartWithoutSceneManager();
  OnEnableFS();
  IsStarted = true;
}

void SSController::OnEnable() {
  if (IsStarted) OnEnableFS();
}

void SSController::OnKeyBack() { SSSceneManager::Instance().Close(false, {}); }

}  // namespace Vellora::KeyRush
