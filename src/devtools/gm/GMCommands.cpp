/*
 * Connects five command names of the remote console to static functions that write their answers
 * to that console's log. The FPS pair switches GMTool's counter, and the logout shares its
 * function with the developer window's Unsync command.
 */
#include "devtools/gm/GMCommands.h"

#include "devtools/DevToolsPort.h"
#include "devtools/console/ConsoleParams.h"
#include "devtools/console/RemoteConsole.h"
#include "devtools/gm/GMTool.h"

namespace Vellora::KeyRush {

void GMCommands::Register(Utils::RemoteConsole& console) {
  // The handlers keep this bare pointer, so the console must still exist whenever one of them
  // runs.
  Utils::RemoteConsole* c = &console;
  console.RegisterCommand("SetGameSpeed", [c](const Args& args) { SetGameSpeed(*c, args); });
  console.RegisterCommand("SetGameAutoPlay", [c](const Args& args) { SetGameAutoPlay(*c, args); });
  console.RegisterCommand("ShowFPS", [c](const Args&) { ShowFPS(*c); });
  console.RegisterCommand("HideFPS", [c](const Args&) { HideFPS(*c); });
  console.RegisterCommand("LogoutParse", [c](const Args&) { LogoutParse(*c); });
}

void GMCommands::SetGameSpeed(Utils::RemoteConsole& console, const Args& args) {
  if (args.size() != 1) {
    console.Log("Wrong command format, ONE float argument is expected in this command");
    return;
  }
  // Only whether the text parses is used; the answer below repeats the argument as typed, so
  // "1.50" is not shortened to 1.5.
  if (!Utils::ParseFloat(args.front())) {
    console.Log("Wrong float format, some example: 0.01, 0.005, 1.5, 2.8");
    return;
  }
  console.Log("Setting game speed to " + args.front());
}

void GMCommands::SetGameAutoPlay(Utils::RemoteConsole& console, const Args& args) {
  if (args.size() != 1) {
    console.Log("Wrong command format, ONE integer argument is expected in this command");
    return;
  }
  // The argument count was checked above, which is what makes front() valid here; with no
  // arguments it would be undefined.
  if (!Utils::ParseInt32(args.front())) console.Log("Wrong argument format, use 0 for false, any other value for true");
}

void GMCommands::ShowFPS(Utils::RemoteConsole& console) {
  GMTool::Instance().SetFpsVisible(true);
  console.Log("FPS is shown");
}

void GMCommands::HideFPS(Utils::RemoteConsole& console) {
  GMTool::Instance().SetFpsVisible(false);
  console.Log("FPS is hidden");
}

void GMCommands::LogoutParse(Utils::RemoteConsole& console) {
  LogoutFromCloudStore();
  console.Log("Logging out from Parse...");
}

}  // namespace Vellora::KeyRush
