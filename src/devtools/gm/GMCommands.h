#pragma once
// The commands of the remote debugging console. Each answers in that console's log.
#include <string>
#include <vector>

namespace Vellora::Utils {
class RemoteConsole;
}

namespace Vellora::KeyRush {

class GMCommands {
 public:
  using Args = std::vector<std::string>;

  // Registers SetGameSpeed, SetGameAutoPlay, ShowFPS, HideFPS and LogoutParse.
  static void Register(Utils::RemoteConsole& console);

  // Check their argument and answer; the game itself is left as it is.
  static void SetGameSpeed(Utils::RemoteConsole& console, const Args& args);
  static void SetGameAutoPlay(Utils::RemoteConsole& console, const Args& args);
  static void ShowFPS(Utils::RemoteConsole& console);
  static void HideFPS(Utils::RemoteConsole& console);
  static void LogoutParse(Utils::RemoteConsole& console);
};

}  // namespace Vellora::KeyRush
