/*
 * Checks the menu overlay and the home panels beneath it: the life countdown and its warning
 * pulse, the panel buttons, the sliding bars and the HD switch. SetUp boots to home and lets the
 * bars settle, so that taps meet nodes at rest. Some tests feed the menu directly, by bus message
 * or handler call, while others tap its buttons; effects that come with a delay are read after a
 * number of frames chosen to lie before or after it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/analytics/LocalAnalytics.h"
#include "app/bus/MessageBus.h"
#include "platform/render/Label.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TweenPosition.h"
#include "profile/profile/ProfileHelper.h"
#include "startup_fixture.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/navigation/SceneManager.h"
#include "ui/screens/HomePanels.h"
#include "ui/screens/MainMenuController.h"

namespace {

using namespace Vellora::KeyRush;
using startup_test::StartupFixture;
using Vellora::Utils::Message;
using Vellora::Utils::MessageBus;
using Vellora::Utils::MessageBusType;
using Vellora::Utils::ProfileHelper;

class ScreensMenuTest : public StartupFixture {
 protected:
  void SetUp() override {
    StartupFixture::SetUp();
    Boot();
    ASSERT_TRUE(BootToHome());
    Frames(30);  // the bars slide in
  }
  MainMenuController& Menu() { return *stack().GetScene("Menu")->GetComponent<MainMenuController>(); }
  GroupHomeSceneManager& Home() { return GroupHomeSceneManager::Instance(); }
  // Sent over the bus as the countdown's own message. The tests read the label with no frame in
  // between, so the menu has to react during the dispatch.
  void Countdown(int32_t seconds) {
    MessageBus::Instance().DispatchMessage(std::make_shared<Message>(MessageBusType::TimeLifeCountDown, seconds));
  }
  // The profile is changed first and the handler called after it with no message, so the menu has
  // to take the number from the profile.
  void SetLives(int lives) {
    ProfileHelper::Instance().SetCurrentLife(lives);
    Menu().OnUserLifeChanged(nullptr);
  }
  // lifeAnims[1] carries the warning pulse, while lifeAnims[0] carries the pop for an added life.
  bool Pulsing() { return Menu().lifeAnims[1]->IsPlaying(MainMenuController::WARNING_ANIMATION_NAME); }
  platform::Node& PanelNode(const char* name) { return *stack().GetScene("Music_")->Find(name); }
};

TEST_F(ScreensMenuTest, TheLifeCountdownReadsMinutesAndSecondsAndHidesAtZero) {
  struct Case {
    int32_t seconds;
    bool shown;
    const char* text;
  };
  // Minutes and seconds both take two digits: 299 is 4 times 60 plus 59, so 04:59. The order
  // matters as well: 3599 follows 0, which shows that a hidden countdown comes back, and a
  // negative value hides it again.
  const Case cases[] = {{299, true, "04:59"}, {60, true, "01:00"}, {1, true, "00:01"}, {0, false, nullptr},
                        {3599, true, "59:59"}, {-5, false, nullptr}};
  for (const Case& c : cases) {
    Countdown(c.seconds);
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(Menu().goLifeCountdown->activeSelf(), c.shown);
    if (c.text) {
      EXPECT_EQ(Menu().lbLifeCountdown->text(), c.text);
    }
  }
}

TEST_F(ScreensMenuTest, LowLivesPulseUntilTheyRiseAgain) {
  // Fixes the threshold so the test does not rest on the scene's own value. The limit itself
  // counts as low: 3 pulses, 4 and 5 do not.
  Menu().minMetricLife = 3;
  SetLives(5);
  EXPECT_FALSE(Pulsing());
  SetLives(3);
  EXPECT_TRUE(Pulsing());
  EXPECT_EQ(Menu().lbLife->text(), "3");
  Frames(30);
  EXPECT_TRUE(Pulsing());  // it loops
  SetLives(4);
  Frames(60);  // the beat in progress ends, and no other follows
  EXPECT_FALSE(Pulsing());
  // Rising lives make the heart pop.
  EXPECT_TRUE(Menu().lifeAnims[0]->IsPlaying(MainMenuController::ADD_ANIMATION_NAME) ||
              Menu().lifeAnims[0]->currentClip() == MainMenuController::ADD_ANIMATION_NAME);
}

TEST_F(ScreensMenuTest, PanelButtonsSwitchTheHomePanelAfterTheirDelayAndTheShownOneDoesNothing) {
  int changes = 0;
  Home().onPanelChange.Add([&changes](GroupHomeSceneType) { ++changes; });
  Tap("Menu", Menu().btns[1]->node());  // the song list is already shown
  Frames(10);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Home().currentPanel, GroupHomeSceneType::SongList);

  Tap("Menu", Menu().btns[2]->node());
  // The change is announced at the tap itself, while the panel switches after the delay. Ten
  // frames, about 0.17 s at 60 a second, are enough to pass its 0.12 s.
  EXPECT_EQ(changes, 1);
  Frames(10);  // 0.12 s
  EXPECT_EQ(Home().currentPanel, GroupHomeSceneType::SettingUI);
  EXPECT_TRUE(PanelNode("SettingUI").activeSelf());
  EXPECT_FALSE(PanelNode("SongList").activeSelf());
  EXPECT_TRUE(Menu().btns[2]->isOn());
  EXPECT_FALSE(Menu().btns[1]->isOn());

  Tap("Menu", Menu().btns[0]->node());
  Frames(10);
  EXPECT_EQ(Home().currentPanel, GroupHomeSceneType::BattleHome);
  BattleHomeController& battle = *PanelNode("BattleHome").GetComponent<BattleHomeController>();
  ASSERT_TRUE(battle.lastSongPlayed);
  EXPECT_EQ(battle.lbLastSongName->text(), battle.lastSongPlayed->name);
  // Exactly one of the two play buttons shows, whichever the last song calls for.
  EXPECT_NE(battle.btnPlayFree->activeSelf(), battle.btnPlayAds->activeSelf());
}

TEST_F(ScreensMenuTest, HideAllSlidesTheBarsOutAndSwitchesTheOverlayOffASecondLater) {
  MainMenuController& menu = Menu();
  menu.SetMenuState(MainMenuState::HideAll);
  // Both checks come before any frame has run, so they tell where the bars are heading and not
  // where they stand.
  EXPECT_FALSE(menu.IsTopBarIn());
  EXPECT_FALSE(menu.IsBottomBarIn());
  // The overlay is checked on both sides of the second: still on after 30 frames, off after 65.
  Frames(30);
  EXPECT_TRUE(menu.node().activeSelf());
  Frames(35);
  EXPECT_FALSE(menu.node().activeSelf());

  menu.SetMenuState(MainMenuState::ShowBGAndTop);
  EXPECT_TRUE(menu.node().activeSelf());
  EXPECT_TRUE(menu.IsTopBarIn());
  EXPECT_FALSE(menu.IsBottomBarIn());
  EXPECT_TRUE(menu.liveBG->activeSelf());

  // A state asked for within the second keeps the overlay on.
  menu.SetMenuState(MainMenuState::HideAll);
  Frames(20);
  menu.SetMenuState(MainMenuState::ShowAll);
  // The checks come 110 frames after HideAll, well past the 60 at which it would have switched the
  // overlay off, so a switch-off still pending would show here.
  Frames(90);
  EXPECT_TRUE(menu.node().activeSelf());
  EXPECT_TRUE(menu.IsTopBarIn() && menu.IsBottomBarIn());
  // Once the slide is over the bar is back where it stands.
  EXPECT_EQ(menu.topBar->localPosition(), menu.tweenTopBar->to());
}

TEST_F(ScreensMenuTest, TheHdSwitchFlipsTheOptionAndReportsIt) {
  Tap("Menu", Menu().btns[2]->node());
  Frames(40);  // the settings panel slides in
  SettingSceneController& settings = *PanelNode("SettingUI").GetComponent<SettingSceneController>();
  const bool before = GameManager::Instance().option().HDGraphicOn();
  EXPECT_EQ(settings.hdOn->activeSelf(), before);
  // The tap goes to the parent, because the on and off marks take turns being active and neither
  // could be relied on to receive it.
  Tap("Music_", *settings.hdOn->parent());
  EXPECT_EQ(GameManager::Instance().option().HDGraphicOn(), !before);
  EXPECT_EQ(settings.hdOn->activeSelf(), !before);
  EXPECT_EQ(settings.hdOff->activeSelf(), before);
  const auto& events = Vellora::Utils::LocalEngineAnalytics::Instance().Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "Click");
  ASSERT_TRUE(events.back().parameters);
  // The report names the state after the press: if HD was on before, the text is "HD: False".
  EXPECT_EQ(events.back().parameters->Entries()[0].second,
            Vellora::Utils::AnalyticsValue(std::string("HD: ") + (before ? "False" : "True")));
}

}  // namespace
