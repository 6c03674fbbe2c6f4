/*
 * Shows a message with a single confirm button and runs the caller's action. OnSet copies the
 * record into model_ and fills the labels from it; Confirm takes the action out of model_, closes
 * the notice if it is on top, and runs the action last.
 */
#include "ui/popups/notice/NoticePopUp.h"

#include "app/data/Localization.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/ui/Button.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {

using platform::Color;
using platform::Node;
using platform::Vec2;

void NoticePopUp::OnSet(const SceneData& data) {
  // The pointer form of any_cast gives null for another type instead of throwing, which leads to
  // the empty record below.
  if (const auto* model = std::any_cast<Utils::MessageBoxModel>(&data))
    model_ = *model;
  else
    model_ = {};
  if (lbMessage) lbMessage->SetText(model_.message);
  if (lbConfirm)
    lbConfirm->SetText(model_.confirmButton.empty() ? Utils::Localization::Instance().Get("btn_ok")
                                                    : model_.confirmButton);
}

void NoticePopUp::Confirm() {
  // Taken out first: a second press (or the back key) before the close ends runs nothing again.
  auto action = std::move(model_.confirmAction);
  // A move alone does not promise an empty source, so the member is cleared explicitly.
  model_.confirmAction = nullptr;
  // Only the notice itself: whatever opened over it in the meantime stays.
  SSSceneManager& stack = SSSceneManager::Instance();
  const std::string self = ProjectConstants::ExtentionHelpers::GetName(ProjectConstants::Scenes::Notice);
  if (!stack.PopUpStack().empty() && stack.PopUpStack().back() == self) stack.Close(false, {});
  // Runs after the stack check, so a popup that the action opens cannot affect it.
  if (action) action();
}

void BuildNoticePopup(Node& root) {
  const Vec2 size{860, 760};
  auto& notice = root.AddComponent<NoticePopUp>();
  UiPopup frame = UiKit::PopupFrame(root, size, "pu_notice_title", false);
  UiKit::BellIcon(*frame.badge, {0, 0, -0.3f}, 96, UiPalette::kAccent);
  NoticePopUp* owner = &notice;
  Node& card = *frame.card;
  notice.lbMessage = &UiKit::Text(card, "lbMessage", {0, 40, -1}, "", 48, UiPalette::kText);
  notice.lbMessage->SetMaxWidth(720);
  UiButton ok = UiKit::MakeButton(card, "btnConfirm", {0, -230, -1}, {480, 140}, Color::Rgb(0x1fa9dc), "OK", 54);
  notice.lbConfirm = ok.label;
  ok.button->onClick.Add([owner] { owner->Confirm(); });
}

}  // namespace Vellora::KeyRush
