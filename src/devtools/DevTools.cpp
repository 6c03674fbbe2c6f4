/*
 * Wires the developer console into the game and runs console lines, either at once or when the
 * home screen is up. InstallDevTools connects the commands, the remote console and the hooks that
 * other layers call. IsGameAtHome is the shared test: lines given too early wait in a component
 * that repeats it every frame, and RunPendingConsoleLines forces out those still waiting.
 */
#include "devtools/DevTools.h"

#include "devtools/DevToolsPort.h"
#include "devtools/gm/Cheat.h"
#include "ui/navigation/NavigationHooks.h"

#include <ostream>

#include "devtools/console/ConsoleCommands.h"
#include "devtools/console/RemoteConsole.h"
#include "devtools/gm/Cheat.h"
#include "devtools/gm/GMCommand.h"
#include "devtools/gm/GMCommands.h"
#include "devtools/gm/GMTool.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/SingletonMono.h"
#include "platform/services/social/CloudUserStore.h"
#include "profile/profile/ProfileHelper.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

constexpr const char* kHomeScreen = "Music_";
constexpr const char* kMenuScreen = "Menu";

// Holds --console lines until the game is at home.
class ConsoleLineRunner : public platform::Component {
 public:
  std::vector<std::string> lines;
  std::ostream* out = nullptr;

  void Update() override {
    if (!lines.empty() && IsGameAtHome()) RunNow();
  }
  size_t RunNow() {
    std::vector<std::string> now;
    // Emptied before anything runs, so a command that leads back here finds no lines and none runs
    // twice.
    now.swap(lines);
    if (out) RunConsoleLines(now, *out);
    return now.size();
  }
};

// Watches every frame for the first time the game is at home.
class HomeWatcher : public platform::SingletonMono<HomeWatcher> {
 public:
  static constexpr const char* kTypeName = "HomeWatcher";
  bool reached = false;
  // Once true it stays true, even after the player leaves home, and IsGameAtHome is no longer
  // asked.
  void Update() override { reached = reached || IsGameAtHome(); }
};

}  // namespace

GMTool& InstallDevTools(platform::Engine& engine, std::ostream* remoteOut) {
  GMTool& tool = GMTool::Instance();
  EnsureGmCommands();
  Utils::RemoteConsole& remote = engine.Service<Utils::RemoteConsole>();
  GMCommands::Register(remote);
  remote.SetFallback([](std::string_view line) { return Utils::ConsoleCommands::Instance().ExecuteCommand(line); });
  // The sink holds the bare pointer, so the stream must live as long as the sink does. Flushing
  // after each line lets a reader see it right away.
  if (remoteOut) remote.SetSink([remoteOut](const std::string& line) { *remoteOut << line << "\n" << std::flush; });
  // The settings panel's hidden buttons open the console by the secret sequence.
  NavigationHooks::Instance().attachCheat = [](platform::Node& node) { AttachCheat(node); };
  DevToolsPort::Instance().logoutCloudStore = [] { platform::CloudUserStoreService::Instance().Store().LogOut(); };
  return tool;
}

bool IsGameAtHome() {
  // Tests that both singletons exist before using them, so early in start-up the answer is simply
  // false.
  if (!SSSceneManager::HasInstance() || !Utils::ProfileHelper::HasInstance()) return false;
  const SSSceneManager& stack = SSSceneManager::Instance();
  return Utils::ProfileHelper::Instance().IsInitialized() && stack.CurrentScreen() == kHomeScreen &&
         stack.IsShown(kHomeScreen) && stack.IsShown(kMenuScreen) && !stack.IsBusy();
}

std::function<bool()> WhenHomeReached() {
  // Called for its effect: the watcher starts now and can catch a visit to home that ends before
  // the returned function is first asked.
  HomeWatcher::Instance();
  return [] {
    if (!HomeWatcher::HasInstance()) return false;
    HomeWatcher& watcher = HomeWatcher::Instance();
    // Tests for itself as well, so the answer does not have to wait for the watcher's next Update.
    return watcher.reached = watcher.reached || IsGameAtHome();
  };
}

void RunConsoleLines(const std::vector<std::string>& lines, std::ostream& out) {
  // Repeated here so that running lines does not depend on InstallDevTools having been called.
  EnsureGmCommands();
  for (const std::string& line : lines) {
    std::string result = Utils::ConsoleCommands::Instance().ExecuteCommand(line);
    if (!result.empty()) out << result << "\n";
  }
  out << std::flush;
}

void RunConsoleLinesAtHome(platform::Engine& engine, std::vector<std::string> lines, std::ostream& out) {
  if (lines.empty()) return;
  if (IsGameAtHome()) {
    RunConsoleLines(lines, out);
    return;
  }
  platform::Node& node = engine.scene().CreateNode("[@ConsoleLines]");
  // Keeps the waiting lines through the scene loads on the way to home.
  node.SetDontDestroyOnLoad(true);
  auto& runner = node.AddComponent<ConsoleLineRunner>();
  runner.lines = std::move(lines);
  // Stores the address alone: the stream must live until the lines have run.
  runner.out = &out;
}

size_t RunPendingConsoleLines(platform::Engine& engine) {
  size_t ran = 0;
  for (ConsoleLineRunner* runner : engine.scene().FindComponents<ConsoleLineRunner>(true)) {
    // A runner whose lines have already run stays in the scene; skipping it avoids a false
    // warning.
    if (runner->lines.empty()) continue;
    platform::Log::Warning("Console lines run before the game reached its home screen");
    ran += runner->RunNow();
  }
  return ran;
}

}  // namespace Vellora::KeyRush
