#pragma once
// The exit confirmation ("ExitGame"), opened by the back key on the home screen: quit the game, or
// stay (the back key stays too).
#include "ui/stack/SSController.h"

namespace platform {
class Node;
}

namespace Vellora::KeyRush {

class ExitGamePopUp : public SSController {
 public:
  void Quit();
  void Stay();
  void OnKeyBack() override { Stay(); }
};

void BuildExitGamePopup(platform::Node& root);

}  // namespace Vellora::KeyRush
