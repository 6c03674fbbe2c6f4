/*
 * Collects a new screen's cameras, adding one if there are none, then notes their clear modes and
 * reports the load. The auto-destroy variant skips the collecting, reports, and removes itself in
 * the same call.
 */
#include "ui/stack/SSRoot.h"

#include "platform/core/Node.h"
#include "ui/stack/SSApplication.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {

void SSRoot::CollectCameras() {
  m_Cameras.clear();
  node().GetComponentsInChildren(m_Cameras, true);
  if (!m_Cameras.empty()) return;
  platform::Node& cameraNode = node().AddChild("Camera");
  cameraNode.SetLocalPosition({0, 0, -10});
  auto& camera = cameraNode.AddComponent<platform::Camera>();
  camera.SetViewHeight(kViewHeight);
  camera.SetClearFlags(platform::CameraClearFlags::Depth);
  m_Cameras.push_back(&camera);
}

void SSRoot::Report() {
  if (PreventLoadCallBack || !SSSceneManager::HasInstance()) return;
  for (platform::Camera* camera : m_Cameras) {
    // Saved before the switch to Depth on the next line, because LoadedClearFlags hands this mode
    // back when the screen sits on the bottom layer.
    AllCameraClearFlags[camera] = camera->clearFlags();
    camera->SetClearFlags(platform::CameraClearFlags::Depth);
  }
  SSApplication::OnLoaded(node());
}

void SSRoot::OnCreated() {
  CollectCameras();
  Report();
}

platform::CameraClearFlags SSRoot::LoadedClearFlags(const platform::Camera& camera) const {
  auto it = AllCameraClearFlags.find(&camera);
  return it == AllCameraClearFlags.end() ? camera.clearFlags() : it->second;
}

void SSRootAutoDestroy::OnCreated() {
  Report();
  SSApplication::OnUnloaded(node());
  node().Destroy();
}

}  // namespace Vellora::KeyRush
