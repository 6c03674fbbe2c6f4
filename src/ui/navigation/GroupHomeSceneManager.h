#pragma once
// The home screen's panels (battle home, song list, settings): switched in place, without a screen
// change. One manager lives on the home screen; each panel's node carries a GroupPanel.
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/SingletonMono.h"
#include "platform/ui/Signal.h"
#include "ui/navigation/MainMenuTypes.h"
#include "ui/stack/SSController.h"

namespace Vellora::KeyRush {

class GroupPanel : public platform::Component {
 public:
  GroupPanel() = default;
  explicit GroupPanel(GroupHomeSceneType panelType) : type(panelType) {}
  GroupHomeSceneType type = GroupHomeSceneType::None;
};

class GroupHomeSceneManager : public platform::SingletonMono<GroupHomeSceneManager> {
 public:
  static constexpr const char* kTypeName = "GroupHomeSceneManager";

  // In the order they are checked; the home screen's builder fills it.
  std::vector<GroupPanel*> groupPanel;
  GroupHomeSceneType currentPanel = GroupHomeSceneType::None;
  GroupHomeSceneType lastPanel = GroupHomeSceneType::None;
  platform::Signal<GroupHomeSceneType> onPanelChange;
  bool canChangeScene = true;
  // A panel is reading a key (the lane keys being chosen): the back key is its, not the screen's.
  bool keyCapture = false;
  // The songs panel takes the back key first while it has something to undo (a search); true
  // when it did.
  std::function<bool()> songsBackKey;

  // Shows the panel of that type at once and hides the others.
  void OpenPanel(GroupHomeSceneType type);
  // The bottom bar's buttons: click sound, onPanelChange, and the panel 0.12 s later. Ignored for the
  // panel already shown and while a switch is under way.
  void OpenPanelAnim(GroupHomeSceneType type);

  // The home screen's first start: the daily reward check.
  void Start() override;

 private:
  platform::Routine IEOpenPanel(GroupHomeSceneType type);
};

// The home screen's controller: its data names the panel to show; its back key asks to exit.
class SwichMenuController : public SSController {
 public:
  void OnSet(const SceneData& data) override;
  void OnKeyBack() override;
};

}  // namespace Vellora::KeyRush
