#pragma once
// The notice ("Notice"): a message and one confirm button, as a message-box record gives them
// (the ad front's "no video" notice). Confirming closes it and then runs the record's action, once;
// the back key confirms too, so a caller waiting for the action is never left waiting.
#include "app/ads/MessageBoxModel.h"
#include "ui/stack/SSController.h"

namespace platform {
class Label;
class Node;
}  // namespace platform

namespace Vellora::KeyRush {

class NoticePopUp : public SSController {
 public:
  platform::Label* lbMessage = nullptr;
  platform::Label* lbConfirm = nullptr;

  const Utils::MessageBoxModel& Model() const { return model_; }

  // Data: a Utils::MessageBoxModel; anything else shows an empty notice with "OK".
  void OnSet(const SceneData& data) override;
  void Confirm();
  void OnKeyBack() override { Confirm(); }

 private:
  Utils::MessageBoxModel model_;
};

void BuildNoticePopup(platform::Node& root);

}  // namespace Vellora::KeyRush
