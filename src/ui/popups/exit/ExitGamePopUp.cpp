/*
 * Builds the exit confirmation and ties its buttons to two actions. The quit button asks the
 * engine to quit, while the stay button, the frame's close button and the back key all lead to
 * Stay, which closes the popup.
 */
#include "ui/popups/exit/ExitGamePopUp.h"

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/ui/Button.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {

using platform::Color;
using platform::Node;
using platform::Vec2;

// The program saves on its way out, as when the game goes to the background.
void ExitGamePopUp::Quit() { platform::Engine::Current().Quit(); }

void ExitGamePopUp::Stay() { SSSceneManager::Instance().Close(false, {}); }

void BuildExitGamePopup(Node& root) {
  const Vec2 size{860, 780};
  auto& exit = root.AddComponent<ExitGamePopUp>();
  UiPopup frame = UiKit::PopupFrame(root, size, "pu_exit_title");
  UiKit::DoorIcon(*frame.badge, {0, 0, -0.3f}, 92, UiPalette::kAccent);
  // Capturing `exit` by value would copy the controller, so the handlers hold its address instead;
  // it has to live as long as they can be clicked.
  ExitGamePopUp* owner = &exit;
  frame.close.button->onClick.Add([owner] { owner->Stay(); });
  Node& card = *frame.card;
  UiKit::PopupMessage(card, 70, "pu_exit_message");
  UiButton stay = UiKit::MakeLocalButton(card, "btnStay", {0, -110, -1}, {560, 140}, Color::Rgb(0x1fa9dc),
                                         "pu_exit_btn_stay", 54);
  stay.button->onClick.Add([owner] { owner->Stay(); });
  UiButton quit = UiKit::MakeLocalButton(card, "btnQuit", {0, -280, -1}, {420, 112}, Color::Rgb(0x3b2f8a),
                                         "pu_exit_btn_quit", 44);
  quit.button->onClick.Add([owner] { owner->Quit(); });
}

}  // namespace Vellora::KeyRush
