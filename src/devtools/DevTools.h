#pragma once
// How a program brings in the developer tools and runs GM command lines from its command line.
//
//   GameBoot(engine, boot);
//   InstallDevTools(engine, &out);                           // GM window, commands, remote console
//   RunConsoleLinesAtHome(engine, options.consoleLines, out);  // --console "gem 1000" ...
//   Utils::StdinRemoteConsole input(engine, Utils::RemoteConsole::Instance(), 0, WhenHomeReached());
//   ... frames ...
//   RunPendingConsoleLines(engine);                         // lines still waiting run now
//   GameQuit(engine, boot, out);
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace Vellora::KeyRush {

class GMTool;

// Once, after GameBoot: the GM window with its log capture and commands, and the remote console
// with its commands (lines it does not know go to the GM console; what it logs goes to `remoteOut`
// when given).
GMTool& InstallDevTools(platform::Engine& engine, std::ostream* remoteOut = nullptr);

// Start-up is over and the home screen is shown with the menu: what a player sees first.
bool IsGameAtHome();
// True from the first time IsGameAtHome held on (a popup over home later does not undo it): the
// readiness of command lines read from standard input.
std::function<bool()> WhenHomeReached();

// Runs each line as the GM console does now and writes each non-empty result text on a line.
void RunConsoleLines(const std::vector<std::string>& lines, std::ostream& out);

// The same once the game is at home (checked every frame); at once when it already is.
void RunConsoleLinesAtHome(platform::Engine& engine, std::vector<std::string> lines, std::ostream& out);
// Lines RunConsoleLinesAtHome still holds run now (start-up did not reach home in time), with a
// warning line. Returns how many ran.
size_t RunPendingConsoleLines(platform::Engine& engine);

}  // namespace Vellora::KeyRush
