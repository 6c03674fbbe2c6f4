#pragma once
// The game booted to its home screen with the daily reward out of the way, an ad network whose
// videos close by themselves, and helpers to reach the panels, the overlay and the popups.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/analytics/LocalAnalytics.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/core/Input.h"
#include "platform/ui/Toggle.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "startup_fixture.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/navigation/SceneManager.h"
#include "ui/screens/MainMenuController.h"

namespace panels_test {

using namespace Vellora::KeyRush;

class HomeFixture : public startup_test::StartupFixture {
 protected:
  static constexpr float kVideoSeconds = 0.3f;

  void SetUp() override {
    StartupFixture::SetUp();
    BootHome();
  }

  // A boot on the fixture's engine (again after RestartEngine, with the same data folder).
  void BootHome(platform::AdFill fill = platform::AdFill::Always) {
    GameBoot(game(), {.offline = true, .services = {.adFill = fill, .autoCloseAds = true}});
    ASSERT_TRUE(BootToHome());
    if (platform::LocalAdNetwork* network = platform::LocalAdNetwork::Current())
      network->settings().rewardedSeconds = kVideoSeconds;
    Frames(30);  // the bars slide in; the daily reward asks to be claimed
    CloseAllPopups();
  }
  void RebootHome() {
    RestartEngine();
    log().Clear();
    BootHome();
  }

  void CloseAllPopups() {
    for (int i = 0; i < 8 && !stack().PopUpStack().empty(); ++i) {
      stack().Close(true, {});
      Frames(20);
    }
    ASSERT_TRUE(stack().PopUpStack().empty());
  }

  MainMenuController& Menu() { return *stack().GetScene("Menu")->GetComponent<MainMenuController>(); }
  platform::Node& HomeNode(const std::string& path) {
    platform::Node* node = stack().GetScene("Music_")->Find(path);
    EXPECT_NE(node, nullptr) << path;
    return *node;
  }
  template <class T>
  T& Panel(const std::string& name) {
    return *HomeNode(name).GetComponent<T>();
  }
  // The panel by its bottom-bar button, once its slide has ended.
  void ShowPanel(GroupHomeSceneType type) {
    Tap("Menu", Menu().btns[static_cast<size_t>(type)]->node());
    Frames(40);
  }

  void OpenPopup(ProjectConstants::Scenes popup, SceneData data = {}) {
    SceneManager::Instance().OpenPopup(popup, std::move(data));
    Frames(30);
  }
  std::string FrontPopup() { return stack().PopUpStack().empty() ? "" : stack().PopUpStack().back(); }
  platform::Node& PopupNode(const std::string& popup, const std::string& path) {
    platform::Node* node = stack().GetScene(popup)->Find(path);
    EXPECT_NE(node, nullptr) << popup << "/" << path;
    return *node;
  }
  template <class T>
  T& PopupController(const std::string& popup) {
    return *stack().GetScene(popup)->GetComponent<T>();
  }
  // A tap on a popup's part, then time for what it opens or closes.
  void TapPopup(const std::string& popup, const std::string& path) {
    Tap(popup, PopupNode(popup, path));
    Frames(30);
  }

  void BackKey() {
    game().input().PushKey(platform::Key::Escape, true);
    Frames(1);
    game().input().PushKey(platform::Key::Escape, false);
    Frames(30);
  }

  platform::RecordingAudioOutput& Audio() { return dynamic_cast<platform::RecordingAudioOutput&>(game().audio()); }

  // The engine-analytics events of that name, in order, as their parameter lists.
  std::vector<std::vector<Vellora::Utils::AnalyticsParameters::Entry>> Events(const std::string& name) {
    std::vector<std::vector<Vellora::Utils::AnalyticsParameters::Entry>> found;
    for (const auto& e : Vellora::Utils::LocalEngineAnalytics::Instance().Events())
      if (e.name == name) found.push_back(e.parameters ? e.parameters->Entries() : decltype(found)::value_type{});
    return found;
  }
  std::vector<std::string> ClickedItems() {
    std::vector<std::string> items;
    for (const auto& entries : Events("Click"))
      for (const auto& [key, value] : entries)
        if (key == "item") items.push_back(std::get<std::string>(value));
    return items;
  }
};

}  // namespace panels_test
