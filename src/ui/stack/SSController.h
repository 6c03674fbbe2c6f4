#pragma once
// Base of every screen controller: the component on a screen's root that the stack talks to.
// Subclasses that override Start or OnEnable call the base version first.
#include <string>

#include "platform/core/Component.h"
#include "ui/stack/SSTypes.h"

namespace Vellora::KeyRush {

class SSController : public platform::Component {
 public:
  // One-shot: called (and cleared) when the stack next makes the screen visible / invisible.
  ControllerCallback OnActive;
  ControllerCallback OnDeactive;
  Bgm BgmType = Bgm::NONE;
  std::string BgmName;
  // Closed screens stay loaded and invisible unless this is cleared.
  bool IsCache = true;
  // The stack sets this screen's camera depths from its layer.
  bool shouldChangeCanvasOrder = true;
  std::string CurrentBgm;
  bool IsStarted = false;

  // First activation: OnStartWithoutSceneManager when no stack runs, then OnEnableFS.
  void Start() override;
  virtual void OnStartWithoutSceneManager() {}
  // Every activation after the first one, and the first one itself.
  virtual void OnEnableFS() {}
  void OnEnable() override;
  // The data of the open, after the screen is loaded or made visible again (also when empty).
  virtual void OnSet(const SceneData& /*data*/) {}
  // After the show transition.
  virtual void OnShow() {}
  // Before the hide transition.
  virtual void OnHide() {}
  virtual void OnFocus(bool /*isFocus*/) {}
  // The device's back key while this screen or popup is frontmost. Base: close the frontmost.
  virtual void OnKeyBack();
};

}  // namespace Vellora::KeyRush
