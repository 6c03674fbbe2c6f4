#pragma once
// The component on every screen's root. Once the screen's builder has run, the root announces the
// load to SSApplication (unless PreventLoadCallBack) after taking note of its cameras.
#include <map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/scene/Camera.h"

namespace Vellora::KeyRush {

class SSRoot : public platform::Component {
 public:
  // Set: the screen never reports its load.
  bool PreventLoadCallBack = false;
  std::vector<platform::Camera*> m_Cameras;
  // The clear mode each camera had when the screen was loaded.
  std::map<const platform::Camera*, platform::CameraClearFlags> AllCameraClearFlags;

  // The screen's view height in world units: its content sits around the root, x -540..540, y -960..960.
  static constexpr float kViewHeight = 1920;

  // Called by SSApplication right after the builder. A screen without a camera gets one looking at
  // its root. With a stack running and the callback not prevented, every camera is switched to
  // clear depth only and the load is reported.
  virtual void OnCreated();

  platform::CameraClearFlags LoadedClearFlags(const platform::Camera& camera) const;

 protected:
  void CollectCameras();
  void Report();
};

// The root of the empty scene that purges screens: reports, withdraws its registration and goes.
class SSRootAutoDestroy : public SSRoot {
 public:
  void OnCreated() override;
};

}  // namespace Vellora::KeyRush
