/*
 * Starts an endless routine that looks every quarter of a second for a waiting data notice and
 * opens it as a popup when the scene stack is idle on a home screen.
 */
#include "ui/popups/notice/DataNoticeShower.h"

#include "app/ads/MessageBoxModel.h"
#include "platform/core/Engine.h"
#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/storage/DataNotices.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

using ProjectConstants::Scenes;
using ProjectConstants::ExtentionHelpers::GetName;

// No scene manager counts as not at home, which also guards the Instance call made by the routine
// below.
bool AtHomeWithNothingOpen() {
  if (!SSSceneManager::HasInstance()) return false;
  const SSSceneManager& stack = SSSceneManager::Instance();
  if (stack.IsBusy() || !stack.PopUpStack().empty() || stack.IsLoadingShown()) return false;
  const std::string screen = stack.CurrentScreen();
  return screen == GetName(Scenes::Music_) || screen == GetName(Scenes::Menu);
}

platform::Routine ShowWhenAtHome(platform::Engine& engine) {
  platform::DataNotices& notices = engine.Service<platform::DataNotices>();
  for (;;) {
    co_await platform::WaitRealtime{0.25f};
    // The screen is checked before Take, so a notice stays in the queue until it can be shown.
    if (notices.empty() || !AtHomeWithNothingOpen()) continue;
    if (auto text = notices.Take()) SSSceneManager::Instance().PopUp(GetName(Scenes::Notice), Utils::MessageBoxModel{*text, "", {}});
  }
}

}  // namespace

void ShowDataNoticesAtHome(platform::Engine& engine) { platform::StartRoutine(&engine, ShowWhenAtHome(engine)); }

}  // namespace Vellora::KeyRush
