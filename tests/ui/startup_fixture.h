#pragma once
// A fresh engine booted the way the keyrush program boots it, with helpers to step through
// start-up, read the screens a player would see and touch their buttons.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/scene/Camera.h"
#include "support/EngineFixture.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/stack/SSSceneManager.h"
#include "ui/startup/GameBoot.h"
#include "ui/startup/GameInitializer.h"
#include "ui/startup/SplashScreenController.h"

namespace startup_test {

// The start-up lines, in the order a fresh launch writes them.
inline const std::vector<std::string>& StartupLines() {
  static const std::vector<std::string> lines{
      "Game is initializing...",   "Initializing game...",           "Initializing game config...",
      "Initializing user data...", "Initializing store data...",     "Store data initialized...",
      "Initializing game localization..."};
  return lines;
}

class StartupFixture : public testing_support::EngineFixture {
 protected:
  using GameInitializer = Vellora::KeyRush::GameInitializer;
  using SSSceneManager = Vellora::KeyRush::SSSceneManager;

  void SetUp() override {
    EngineFixture::SetUp();
    StartTimingLog();
  }
  void TearDown() override {
    platform::Log::RemoveHook(hook_);
    EngineFixture::TearDown();
  }

  // The engine the game runs on: the fixture's, or one the test made with other options.
  platform::Engine& game() { return platform::Engine::Current(); }
  // The daily reward would open its popup over the home screen on every fresh profile; tests that
  // want it set the hook again after booting.
  void Boot(bool offline = true) {
    Vellora::KeyRush::GameBoot(game(), {.offline = offline});
    Vellora::KeyRush::NavigationHooks::Instance().checkDailyReward = nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game().Step(kFrame);
  }
  bool Until(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      game().Step(kFrame);
    }
    return done();
  }
  void Reboot(bool offline = true) {
    RestartEngine();
    times_.clear();
    log().Clear();
    Boot(offline);
  }

  SSSceneManager& stack() { return SSSceneManager::Instance(); }
  GameInitializer& init() { return GameInitializer::Instance(); }
  Vellora::KeyRush::SplashScreenController* splash() { return init().splashScreen; }

  // Through the splash screen into the home screen with its panel shown and the menu focused.
  bool BootToHome(int maxFrames = 900) {
    return Until([this] { return AtHome(); }, maxFrames);
  }
  bool AtHome() {
    return SSSceneManager::HasInstance() && stack().CurrentScreen() == "Music_" && stack().IsShown("Music_") &&
           stack().IsShown("Menu") && !stack().IsBusy();
  }

  // Index of the first log line equal to `text` at or after `from`; -1 when none.
  int LineIndex(const std::string& text, int from = 0) {
    const auto& entries = log().Entries();
    for (int i = from; i < static_cast<int>(entries.size()); ++i)
      if (entries[static_cast<size_t>(i)].message == text) return i;
    return -1;
  }
  int LineCount(const std::string& text) {
    int n = 0;
    for (const auto& e : log().Entries()) n += e.message == text;
    return n;
  }
  // Simulated real time at which `text` was first logged; negative when it was not.
  double TimeOf(const std::string& text) const {
    for (const auto& [message, time] : times_)
      if (message == text) return time;
    return -1;
  }

  // A finger down and up on the middle of `node`, seen through the camera of the screen `screen`.
  void Tap(const std::string& screen, const platform::Node& node) {
    platform::Camera* camera = stack().GetScene(screen)->GetComponentInChildren<platform::Camera>(true);
    platform::Vec3 at = node.position();
    platform::Vec3 p = camera->WorldToScreenPoint({at.x, at.y, 0});
    game().input().PushTouch(7, p.xy(), platform::TouchPhase::Began);
    Frames(1);
    game().input().PushTouch(7, p.xy(), platform::TouchPhase::Ended);
    Frames(1);
  }

  static std::string Text(const char* key) { return Vellora::Utils::Localization::Instance().Get(key); }

 private:
  void StartTimingLog() {
    hook_ = platform::Log::AddHook([this](const platform::LogEntry& e) {
      if (platform::Engine::HasCurrent())
        times_.emplace_back(e.message, platform::Engine::Current().time().realtimeSinceStartup());
    });
  }
  int hook_ = 0;
  std::vector<std::pair<std::string, double>> times_;
};

}  // namespace startup_test
