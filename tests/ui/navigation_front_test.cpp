#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/analytics/LocalAnalytics.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/storage/Preferences.h"
#include "support/EngineFixture.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/navigation/KeyRushSceneManager.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSController.h"

using namespace Vellora::KeyRush;
using ProjectConstants::Scenes;
using Strings = std::vector<std::string>;

namespace {

// The menu overlay as the navigation sees it: the requests it gets.
class FakeMenu : public IMainMenu {
 public:
  Strings requests;
  // Requests are kept as text with the enum's number, so one list shows both kinds in the order
  // they came, for example "state:3" and then "toggle:3".
  void SetMenuState(MainMenuState state) override { requests.push_back("state:" + std::to_string(static_cast<int>(state))); }
  void ResetToggleMainMenu(Scenes scene) override { requests.push_back("toggle:" + std::to_string(static_cast<int>(scene))); }
};

// The set-up has a fixed order: screens and hooks first, then the scene stack, then the navigation
// with the engine's preferences. Settling afterwards lets the first screen finish opening before a
// test starts.
class NavigationTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    platform::Scene& scene = engine().scene();
    for (const char* name : {"FirstLoad", "Finish", "OnManager", "Shop", "ExitGame", "Rate2", "Continue"})
      scene.RegisterScreen(name, [](platform::Node& root) { root.AddComponent<SSController>(); });
    // The home screen with its three panels.
    scene.RegisterScreen("Music_", [this](platform::Node& root) {
      root.AddComponent<SwichMenuController>();
      auto& home = root.AddComponent<GroupHomeSceneManager>();
      for (GroupHomeSceneType t : {GroupHomeSceneType::BattleHome, GroupHomeSceneType::SongList,
                                   GroupHomeSceneType::SettingUI}) {
        platform::Node& panel = root.AddChild(GroupHomeSceneTypeName(t));
        // The battle panel starts visible, so a test that opens the songs panel sees a real change
        // and not just the starting state.
        panel.SetActive(t == GroupHomeSceneType::BattleHome);
        // The list holds plain pointers; the components belong to their panel nodes and live as
        // long as the screen does.
        home.groupPanel.push_back(&panel.AddComponent<GroupPanel>(t));
      }
      home.onPanelChange.Add([this](GroupHomeSceneType t) { panelChanges.push_back(GroupHomeSceneTypeName(t)); });
    });
    NavigationHooks& hooks = NavigationHooks::Instance();
    // Each hook only counts its calls, so a test can tell one call from two and see when none was
    // made.
    hooks.showInterstitial = [this] { ++interstitials; };
    hooks.playButtonSound = [this] { ++buttonSounds; };
    hooks.checkDailyReward = [this] { ++dailyChecks; };
    // The stack must exist before Initialize, since the navigation works on it.
    SSSceneManager::Create<KeyRushSceneManager>();
    SceneManager::Instance().Initialize(engine().preferences());
    Settle();
    // The first screen's report is not part of what the tests look at.
    reportedBefore = AllOpenSceneEvents().size();
  }

  SceneManager& nav() { return SceneManager::Instance(); }
  SSSceneManager& stack() { return SSSceneManager::Instance(); }
  // Runs frames until the stack has been quiet for six in a row: not busy, no empty shield and no
  // shield fading. One busy frame sets the count back to 0, so a short lull between two
  // transitions does not end the wait. After 600 frames it returns without failing, and the checks
  // that follow have to notice.
  void Settle() {
    int quiet = 0;
    for (int i = 0; i < 600 && quiet < 6; ++i) {
      StepFrames(1);
      quiet = (!stack().IsBusy() && stack().ShieldEmptyCount() == 0 && !stack().IsShieldFading()) ? quiet + 1 : 0;
    }
  }
  // "Open Scene" events of the engine analytics since the set-up, by their "Scene name".
  Strings OpenSceneEvents() const {
    Strings all = AllOpenSceneEvents();
    // The events from before the tests are skipped by count, which relies on the analytics list
    // only growing during a test.
    return Strings(all.begin() + static_cast<long>(reportedBefore), all.end());
  }
  // Events without parameters are passed over. The value is read as a string, and std::get throws
  // if it holds another type.
  Strings AllOpenSceneEvents() const {
    Strings out;
    for (const auto& e : Vellora::Utils::LocalEngineAnalytics::Instance().Events())
      if (e.name == "Open Scene" && e.parameters)
        for (const auto& [key, value] : e.parameters->Entries())
          if (key == "Scene name") out.push_back(std::get<std::string>(value));
    return out;
  }
  bool PanelShown(GroupHomeSceneType t) {
    return stack().GetScene("Music_")->Find(GroupHomeSceneTypeName(t))->activeSelf();
  }

  // Number of open events at the end of the set-up; OpenSceneEvents starts from here.
  size_t reportedBefore = 0;
  int interstitials = 0, buttonSounds = 0, dailyChecks = 0;
  Strings panelChanges;
};

TEST_F(NavigationTest, TheGameStacksFirstScreenOpensThroughTheNavigationUnderTheVeil) {
  EXPECT_EQ(stack().CurrentScreen(), "FirstLoad");
  EXPECT_EQ(nav().CurrentScene(), Scenes::FirstLoad);
  EXPECT_EQ(nav().BeforeScene(), Scenes::Control);
  ASSERT_NE(stack().LoadingTop(), nullptr);
  EXPECT_EQ(stack().LoadingTop()->name(), "LoadingTop");
  nav().SetLoadingVisible(true);
  EXPECT_TRUE(stack().IsLoadingShown());
  EXPECT_FLOAT_EQ(stack().ShieldTop()->alpha(), 0.6f);
  nav().SetLoadingVisible(false);
  EXPECT_FALSE(stack().IsLoadingShown());
}

TEST_F(NavigationTest, TheNavigationRemembersTheCurrentAndThePreviousScreenAtTheRequest) {
  nav().OpenScene(Scenes::Music_, GroupHomeSceneType::SongList);
  // No frame has run since the request, so the navigation already names the new screen while the
  // stack still shows the old one.
  EXPECT_EQ(nav().CurrentScene(), Scenes::Music_) << "before the screen has opened";
  EXPECT_EQ(nav().BeforeScene(), Scenes::FirstLoad);
  EXPECT_EQ(stack().CurrentScreen(), "FirstLoad");
  Settle();
  EXPECT_EQ(stack().CurrentScreen(), "Music_");

  nav().OpenPopup(Scenes::Shop);
  Settle();
  EXPECT_EQ(nav().CurrentScene(), Scenes::Music_) << "popups leave it";
  EXPECT_EQ(stack().PopUpStack(), (Strings{"Shop"}));
  nav().CloseScene();
  Settle();
  EXPECT_TRUE(stack().PopUpStack().empty());

  // The home screen again while it is current: the stack changes nothing, the navigation follows.
  int focusReports = 0;
  stack().onSceneFocus.Add([&](const std::string&) { ++focusReports; });
  nav().OpenScene(Scenes::Music_, GroupHomeSceneType::SettingUI);
  Settle();
  EXPECT_EQ(nav().CurrentScene(), Scenes::Music_);
  // The navigation counts the repeated request as a move, so previous and current are now the same
  // screen. The stack did not reopen anything, which is why the songs panel stays although the
  // settings panel was named.
  EXPECT_EQ(nav().BeforeScene(), Scenes::Music_);
  EXPECT_EQ(focusReports, 0);
  EXPECT_TRUE(PanelShown(GroupHomeSceneType::SongList)) << "no data handed over";
}

TEST_F(NavigationTest, OpensAreReportedAndTheResultScreenAsksForAnInterstitialAtTheRequest) {
  nav().OpenPopup(Scenes::Shop);
  EXPECT_EQ(OpenSceneEvents(), (Strings{"Shop"}));
  Settle();
  nav().CloseScene();
  nav().OpenScene(Scenes::Finish);
  EXPECT_EQ(interstitials, 1);
  // The result screen is reported as "Others", while the shop keeps its own name.
  EXPECT_EQ(OpenSceneEvents(), (Strings{"Shop", "Others"}));
  Settle();
  // Even when the stack refuses the open of the current screen.
  nav().OpenScene(Scenes::Finish);
  EXPECT_EQ(interstitials, 2);
  nav().OpenScene(Scenes::OnManager);
  EXPECT_EQ(interstitials, 2);
  // The home screen with user action 0 is not reported.
  nav().OpenScene(Scenes::Music_, GroupHomeSceneType::SongList);
  Settle();
  // Three entries follow the shop: Finish, Finish again although the stack refused it, and
  // OnManager. The home screen adds none.
  EXPECT_EQ(OpenSceneEvents(), (Strings{"Shop", "Others", "Others", "Others"}));
}

TEST_F(NavigationTest, TheMenuBarsFollowTheScreenInFocusOnceTheMenuHasRegistered) {
  FakeMenu menu;
  nav().OpenScene(Scenes::Music_, GroupHomeSceneType::SongList);
  Settle();
  EXPECT_EQ(nav().LastOpenSceneName(), "Music_");
  EXPECT_TRUE(menu.requests.empty());
  // The report that came before the menu is applied when it registers.
  nav().RegisterMenu(&menu);
  StepFrames(6);
  // The number after "toggle:" is the screen's enum value, so 3 stands for Music_ here, and 14 and
  // 13 further down for Finish and OnManager.
  EXPECT_EQ(menu.requests, (Strings{"state:3", "toggle:3"}));

  menu.requests.clear();
  nav().OpenPopup(Scenes::Shop);
  Settle();
  EXPECT_EQ(nav().LastOpenSceneName(), "Shop");
  EXPECT_TRUE(menu.requests.empty()) << "a popup leaves the bars";
  nav().CloseScene();
  Settle();
  EXPECT_EQ(nav().LastOpenSceneName(), "Music_");
  // Closing the popup brings the focus back to the home screen, which sends the same pair of
  // requests again.
  EXPECT_EQ(menu.requests, (Strings{"state:3", "toggle:3"}));

  menu.requests.clear();
  nav().OpenScene(Scenes::Finish);
  Settle();
  nav().OpenScene(Scenes::OnManager);
  Settle();
  EXPECT_EQ(menu.requests, (Strings{"state:4", "toggle:14", "state:0", "toggle:13"}));
  // The menu is a local object that the navigation knows by pointer, so it is taken out before it
  // goes out of scope.
  nav().UnregisterMenu(&menu);
  EXPECT_EQ(nav().MainMenu(), nullptr);
}

TEST_F(NavigationTest, TheHomeScreenOpensThePanelItsDataNames) {
  nav().OpenScene(Scenes::Music_, GroupHomeSceneType::SongList);
  Settle();
  EXPECT_TRUE(PanelShown(GroupHomeSceneType::SongList));
  EXPECT_FALSE(PanelShown(GroupHomeSceneType::BattleHome));
  EXPECT_FALSE(PanelShown(GroupHomeSceneType::SettingUI));
  auto& home = GroupHomeSceneManager::Instance();
  EXPECT_EQ(home.currentPanel, GroupHomeSceneType::SongList);
  // The battle panel was visible from the start but was never opened through the manager, so there
  // is no previous panel.
  EXPECT_EQ(home.lastPanel, GroupHomeSceneType::None);
  EXPECT_EQ(nav().currentGroupHomeUI, GroupHomeSceneType::SongList);
  EXPECT_EQ(dailyChecks, 1) << "when the home screen first starts";

  // The back key on the home screen asks to exit.
  engine().input().PushKey(platform::Key::Escape, true);
  StepFrames(1);
  engine().input().PushKey(platform::Key::Escape, false);
  Settle();
  EXPECT_EQ(stack().PopUpStack(), (Strings{"ExitGame"}));
}

TEST_F(NavigationTest, APanelSwitchByButtonIsDelayedAndIgnoresRepeats) {
  nav().OpenScene(Scenes::Music_, GroupHomeSceneType::SongList);
  Settle();
  auto& home = GroupHomeSceneManager::Instance();
  // Opening the home screen may already have left events, so only those after this point are
  // compared.
  const size_t eventsBefore = OpenSceneEvents().size();
  home.OpenPanelAnim(GroupHomeSceneType::SongList);
  EXPECT_EQ(buttonSounds, 0) << "the panel already shown";
  EXPECT_TRUE(panelChanges.empty());

  home.OpenPanelAnim(GroupHomeSceneType::SettingUI);
  // The first switch is still waiting, so this second request is dropped: one sound, one change
  // report, and the settings panel is the one that appears.
  home.OpenPanelAnim(GroupHomeSceneType::BattleHome);
  EXPECT_EQ(buttonSounds, 1);
  EXPECT_EQ(panelChanges, (Strings{"SettingUI"}));
  EXPECT_TRUE(PanelShown(GroupHomeSceneType::SongList));
  // Nine frames of 1/60 s make up the delay. The change was reported at the request, but the
  // panels swap only now, and canChangeScene is true again for the next switch.
  StepFrames(9);  // 0.15 s
  EXPECT_TRUE(PanelShown(GroupHomeSceneType::SettingUI));
  EXPECT_FALSE(PanelShown(GroupHomeSceneType::SongList));
  EXPECT_FALSE(PanelShown(GroupHomeSceneType::BattleHome));
  EXPECT_EQ(home.lastPanel, GroupHomeSceneType::SongList);
  EXPECT_TRUE(home.canChangeScene);
  home.OpenPanelAnim(GroupHomeSceneType::BattleHome);
  StepFrames(9);
  EXPECT_TRUE(PanelShown(GroupHomeSceneType::BattleHome));
  // Panels report under their names; "SongList" is one the engine analytics leave out.
  const Strings events = OpenSceneEvents();
  // The two entries are the settings and battle panels, both reported as "Others"; the dropped
  // request left none.
  EXPECT_EQ(Strings(events.begin() + static_cast<long>(eventsBefore), events.end()), (Strings{"Others", "Others"}));
}

TEST_F(NavigationTest, TheRatingPromptOpensOnceAtTheThreshold) {
  auto& prefs = engine().preferences();
  // The configured condition (6 by default) counts finished games.
  for (int i = 1; i <= 5; ++i) nav().CheckShowRatingInGame();
  // Five calls stay below the threshold of 6, so nothing is shown yet; the sixth call opens the
  // prompt and stores the flag in the preferences.
  EXPECT_EQ(nav().ratingCondition, 6);
  EXPECT_FALSE(nav().isShow);
  nav().CheckShowRatingInGame();
  Settle();
  EXPECT_TRUE(nav().isShow);
  EXPECT_EQ(stack().PopUpStack(), (Strings{"Rate2"}));
  EXPECT_EQ(prefs.GetInt(SceneManager::PLAYERPREF_SHOWRATING, 0), 1);
  nav().CloseScene();
  Settle();
  nav().CheckShowRatingInGame();
  Settle();
  EXPECT_TRUE(stack().PopUpStack().empty()) << "shown once";
  // The seventh call no longer counts: once the prompt has been shown, the counter stays at 6.
  EXPECT_EQ(nav().countingEndGame, 6);

  // A later run remembers it.
  RestartEngine();
  // The restart keeps the data folder, so the new engine's preferences hold the stored flag, and
  // Initialize reads it back. The stack is created anew first, as in the set-up.
  SSSceneManager::Create<SSSceneManager>();
  SceneManager::Instance().Initialize(engine().preferences());
  EXPECT_TRUE(SceneManager::Instance().isShow);
}

}  // namespace
