#pragma once
// Sharing a screenshot of the current screen: the share button takes one picture at the end of the
// frame it was pressed in, then posts it with the caption through the social network, asking for
// the publish permission first when the login lacks it. Presses while a share runs are ignored.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/ui/Trackable.h"

namespace platform {
class Node;
}

namespace Vellora::Utils {

class SocialPost : public platform::Component, public platform::Trackable {
 public:
  // Where the picture is taken before it is read in; removed once read.
  static constexpr const char* kCaptureFile = "screenshot-to-share.png";
  // Where the social network keeps what was posted, in the data folder: the player finds it there.
  static constexpr const char* kSharedFolder = "shared";

  // Told how the share ended: the full path of the folder the picture went to, or empty when it
  // was not posted.
  std::function<void(const std::string& folder)> onShared;

  platform::Node* shareIcon = nullptr;
  bool isTakingScreenshot = false;
  bool isProcessing = false;
  std::vector<uint8_t> screenShot;
  // The caption the share goes out with; the screen carrying the button fills it in.
  std::string status;

  void OnEnable() override;

  void OnShareScreanShotToFacebookClick() { ShareScreenshot(); }
  void ShareScreenshot();
  void ShareProgress(const std::string& status);
  void EndProcess();
  void SendCancel();

 private:
  platform::Routine C_TakeScreenshot();
  void Share(const std::string& caption);
  void Told(bool posted);
};

}  // namespace Vellora::Utils
