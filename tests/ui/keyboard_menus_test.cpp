// Menus by keys: the focus order of the home screen and a popup, Enter pressing what has focus,
// and the back key's order: home panels back to the songs first, an ad over everything first.
#include <gtest/gtest.h>

#include "app/ads/AdHelper.h"
#include "app/data/Localization.h"
#include "platform/render/Label.h"
#include "panels_fixture.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/Selectable.h"

namespace panels_test {
namespace {

using platform::Key;

// Drives the menus with key events alone and reads the result from the focus navigator, the
// current panel and the popup in front.
class KeyboardMenusTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    // Popups left from start-up would take the back key and the focus, so each test begins with
    // none open.
    CloseAllPopups();
  }
  // Shift is down before the key and released after it, so the key is seen as a combination. Down
  // and up fall in different frames, which makes each call one separate press.
  void Press(Key key, bool shift = false) {
    if (shift) game().input().PushKey(Key::Shift, true);
    game().input().PushKey(key, true);
    Frames(1);
    game().input().PushKey(key, false);
    if (shift) game().input().PushKey(Key::Shift, false);
    Frames(1);
  }
  platform::FocusNavigator& Nav() { return platform::FocusNavigator::Instance(); }
  // Names of the nodes that can take focus, in the order the navigator visits them.
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (platform::Selectable* s : Nav().Candidates()) names.push_back(s->node().name());
    return names;
  }
  GroupHomeSceneType Panel() { return GroupHomeSceneManager::Instance().currentPanel; }
};

TEST_F(KeyboardMenusTest, ThePopupInFrontTakesTheKeysInReadingOrderAndEnterPressesTheFocus) {
  BackKey();
  ASSERT_EQ(FrontPopup(), "ExitGame");
  const std::vector<std::string> order = Order();
  ASSERT_GE(order.size(), 2u);
  // Only the last two places are fixed, so the popup may have other controls before its two
  // buttons.
  EXPECT_EQ(order[order.size() - 2], "btnStay");
  EXPECT_EQ(order.back(), "btnQuit");
  platform::Node* popup = stack().GetScene("ExitGame");
  for (platform::Selectable* s : Nav().Candidates()) {
    const platform::Node* n = &s->node();
    while (n && n != popup) n = n->parent();
    // The walk up the parents ends at the popup or at null, and null means the control lies
    // outside the popup.
    EXPECT_EQ(n, popup) << s->node().name() << ": only the popup's own buttons";
  }
  // The focus goes from nothing to the first control, back over the start to btnQuit, then up to
  // btnStay. Return therefore presses Stay, which closes the popup without a request to quit.
  Press(Key::Tab);
  EXPECT_EQ(Nav().focused()->node().name(), order.front());
  Press(Key::Tab, true);
  EXPECT_EQ(Nav().focused()->node().name(), "btnQuit") << "Shift+Tab wraps back to the last";
  Press(Key::Up);
  EXPECT_EQ(Nav().focused()->node().name(), "btnStay");
  EXPECT_TRUE(Nav().ringShown());
  Press(Key::Return);
  Frames(30);
  EXPECT_EQ(FrontPopup(), "");
  EXPECT_FALSE(game().quitRequested());

  // Back on the home screen: the songs list and the menu bar's panel buttons take the keys.
  const std::vector<std::string> home = Order();
  EXPECT_NE(std::find(home.begin(), home.end(), "SettingUI"), home.end()) << ::testing::PrintToString(home);
}

TEST_F(KeyboardMenusTest, BackOnTheSettingsOrBattlePanelGoesToTheSongsFirst) {
  for (GroupHomeSceneType panel : {GroupHomeSceneType::SettingUI, GroupHomeSceneType::BattleHome}) {
    ShowPanel(panel);
    ASSERT_EQ(Panel(), panel);
    BackKey();
    Frames(20);
    EXPECT_EQ(Panel(), GroupHomeSceneType::SongList);
    EXPECT_EQ(FrontPopup(), "") << "no question yet";
  }
  // With the songs already showing, the same key now has no panel to leave and asks about exiting.
  BackKey();
  EXPECT_EQ(FrontPopup(), "ExitGame");
}

TEST_F(KeyboardMenusTest, BackDuringAnAdIsTheAdsAlone) {
  // The ad options are given at boot, so the test needs a fresh engine booted with them. Ads are
  // always available and do not close by themselves, which leaves closing to the back key.
  RestartEngine();
  GameBoot(game(), {.offline = true, .services = {.adFill = platform::AdFill::Always, .autoCloseAds = false}});
  ASSERT_TRUE(BootToHome());
  CloseAllPopups();
  Frames(120);  // a video is loaded a moment after start-up
  bool watched = false;
  Vellora::Utils::AdHelper::Instance()->ShowRewardVideo(Vellora::Utils::RewardType::Ruby, [&] { watched = true; });
  ASSERT_TRUE(Until([] { return SSSceneManager::AdOnScreen() != nullptr; }));
  BackKey();
  EXPECT_NE(SSSceneManager::AdOnScreen(), nullptr) << "a video not yet closable stays";
  // Whatever popup lies under the ad is remembered, because the same one must still be in front
  // once the ad has gone.
  const std::string under = FrontPopup();
  EXPECT_NE(under, "ExitGame");
  ASSERT_TRUE(Until([&] {
    auto* ad = game().scene().FindComponent<platform::LocalAdView>();
    return ad && ad->closable();
  }, 60 * 8));
  // The same key as before, but the ad now reports itself closable, so this time it goes.
  BackKey();
  EXPECT_EQ(SSSceneManager::AdOnScreen(), nullptr);
  Frames(30);
  EXPECT_EQ(FrontPopup(), under) << "the exit question never opens behind an ad, nor does the back key go under it";
  // Closing the ad by key once it is closable still runs the reward callback.
  EXPECT_TRUE(watched);
}

TEST_F(KeyboardMenusTest, AnAdSpeaksThePlayersLanguage) {
  RestartEngine();
  GameBoot(game(), {.offline = true, .services = {.adFill = platform::AdFill::Always, .autoCloseAds = false}});
  ASSERT_TRUE(BootToHome());
  CloseAllPopups();
  Frames(120);
  // The language is chosen before the ad is shown, so the ad's texts are made in it.
  Vellora::Utils::Localization::Instance().SelectLanguage("Russian");
  Vellora::Utils::AdHelper::Instance()->ShowRewardVideo(Vellora::Utils::RewardType::Ruby, [] {});
  ASSERT_TRUE(Until([] { return SSSceneManager::AdOnScreen() != nullptr; }));
  auto* ad = game().scene().FindComponent<platform::LocalAdView>();
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(ad->node().Find("Panel/Title")->GetComponent<platform::Label>()->text(), "Реклама");
  EXPECT_EQ(ad->captionLabel()->text(), "Досмотрите до конца, чтобы получить награду");
}

}  // namespace
}  // namespace panels_test
