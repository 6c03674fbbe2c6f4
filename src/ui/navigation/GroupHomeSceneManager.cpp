/*
 * Shows one home panel at a time by activating the node whose type matches and hiding the others
 * that are active. Screen data switches at once through OpenPanel, while buttons and the back key
 * go through OpenPanelAnim, whose routine announces the change, waits and then calls the same
 * OpenPanel. During that wait canChangeScene is false, so further animated requests are dropped
 * rather than queued.
 */
#include "ui/navigation/GroupHomeSceneManager.h"

#include "app/analytics/AnalyticsHelper.h"
#include "platform/core/Node.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/navigation/SceneManager.h"

namespace Vellora::KeyRush {
namespace {
constexpr float kPanelChangeDelay = 0.12f;
}

void GroupHomeSceneManager::Start() { NavigationHooks::Call(NavigationHooks::Instance().checkDailyReward); }

void GroupHomeSceneManager::OpenPanel(GroupHomeSceneType type) {
  // currentPanel and lastPanel move only when a panel matches; a type without a panel hides the
  // visible ones but leaves both fields as they were.
  for (GroupPanel* panel : groupPanel) {
    if (!panel) continue;
    if (panel->type == type) {
      lastPanel = currentPanel;
      currentPanel = type;
      SceneManager::Instance().currentGroupHomeUI = type;
      panel->node().SetActive(true);
      Utils::AnalyticsHelper::Instance().LogOpenScene(GroupHomeSceneTypeName(type), 0);
    } else if (panel->node().activeSelf()) {
      panel->node().SetActive(false);
    }
  }
}

void GroupHomeSceneManager::OpenPanelAnim(GroupHomeSceneType type) {
  if (!canChangeScene || type == currentPanel) return;
  NavigationHooks::Call(NavigationHooks::Instance().playButtonSound);
  StartRoutine(IEOpenPanel(type));
}

platform::Routine GroupHomeSceneManager::IEOpenPanel(GroupHomeSceneType type) {
  // Cleared before the signal, so a listener that calls OpenPanelAnim from onPanelChange is turned
  // away.
  canChangeScene = false;
  onPanelChange.Invoke(type);
  co_await platform::WaitRealtime{kPanelChangeDelay};
  OpenPanel(type);
  canChangeScene = true;
}

void SwichMenuController::OnSet(const SceneData& data) {
  // The data may hold the enum or a plain int; anything else leaves the panels unchanged.
  if (const auto* type = std::any_cast<GroupHomeSceneType>(&data))
    GroupHomeSceneManager::Instance().OpenPanel(*type);
  else if (const auto* index = std::any_cast<int>(&data))
    GroupHomeSceneManager::Instance().OpenPanel(static_cast<GroupHomeSceneType>(*index));
}

void SwichMenuController::OnKeyBack() {
  // Back from the settings or battle panel goes to the songs first, as their own back button does;
  // only the songs panel asks to leave.
  GroupHomeSceneManager& home = GroupHomeSceneManager::Instance();
  if (home.keyCapture) return;
  if (home.currentPanel == GroupHomeSceneType::SongList && home.songsBackKey && home.songsBackKey()) return;
  if (home.currentPanel != GroupHomeSceneType::SongList && home.currentPanel != GroupHomeSceneType::None)
    home.OpenPanelAnim(GroupHomeSceneType::SongList);
  else
    SceneManager::Instance().OpenExitConfirmation();
}

}  // namespace Vellora::KeyRush
