// Keys after a popup or an ad, in the whole game: the focus comes back to the screen the player was
// on and never lands on something that spends or starts a video, so Enter cannot do either unasked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "app/data/GameManager.h"
#include "frontend/headless/HeadlessFrontend.h"
#include "gameplay/play/Continue.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/result/Result.h"
#include "gameplay/screens/GameplayScreens.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/Selectable.h"
#include "profile/profile/ProfileHelper.h"
#include "support/EngineFixture.h"
#include "whole_game_run.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSSceneManager.h"
#include "ui/startup/GameBoot.h"

namespace {

using namespace Vellora::KeyRush;
using platform::Key;
using Scenes = ProjectConstants::Scenes;

class FocusAfterAdsTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    frontend_ = std::make_unique<platform::HeadlessFrontend>(engine(), platform::HeadlessOptions{540, 960});
    ASSERT_TRUE(frontend_->Open());
    Uni::RegisterGameplayScreens(engine());
    RegisterResultScreen(engine().scene());
    GameBoot(engine(), {.offline = true, .services = {.adFill = platform::AdFill::Always, .autoCloseAds = true}});
    ASSERT_TRUE(Until([this] { return stack().CurrentScreen() == "Music_" && !stack().IsBusy(); }, 900));
    Frames(120);  // the bars slide in, a video is loaded, the daily reward asks to be claimed
  }
  void TearDown() override {
    frontend_.reset();
    EngineFixture::TearDown();
  }

  SSSceneManager& stack() { return SSSceneManager::Instance(); }
  platform::FocusNavigator& nav() { return platform::FocusNavigator::Instance(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) frontend_->Step();
  }
  bool Until(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && !done(); ++i) frontend_->Step();
    return done();
  }
  std::string FrontPopup() { return stack().PopUpStack().empty() ? "" : stack().PopUpStack().back(); }
  void Press(Key key) {
    engine().input().PushKey(key, true);
    Frames(1);
    engine().input().PushKey(key, false);
    Frames(1);
  }
  std::string Focused() { return nav().focused() ? nav().focused()->node().name() : ""; }
  // Tab until `name` has the focus; false when a round of every candidate does not reach it.
  bool TabTo(const std::string& name) {
    for (size_t i = 0; i <= nav().Candidates().size() + 1 && Focused() != name; ++i) Press(Key::Tab);
    return Focused() == name;
  }
  bool Under(const platform::Node& node, const platform::Node* root) {
    for (const platform::Node* n = &node; n; n = n->parent())
      if (n == root) return true;
    return false;
  }
  // Enter on what has the focus now starts no video and spends no diamonds.
  void ExpectEnterStartsNoVideo() {
    ASSERT_NE(nav().focused(), nullptr);
    EXPECT_FALSE(nav().focused()->paid()) << Focused();
    const int diamonds = Vellora::Utils::ProfileHelper::Instance().CurrentDiamond();
    Press(Key::Return);
    Frames(30);
    EXPECT_EQ(SSSceneManager::AdOnScreen(), nullptr) << "Enter on " << Focused() << " started a video";
    EXPECT_GE(Vellora::Utils::ProfileHelper::Instance().CurrentDiamond(), diamonds) << "Enter on " << Focused() << " spent";
  }

  std::unique_ptr<platform::HeadlessFrontend> frontend_;
};

TEST_F(FocusAfterAdsTest, AfterClaimingTheDailyRewardByKeysTheFocusIsOnNothingThatStartsAVideo) {
  ASSERT_EQ(FrontPopup(), "Reward_");
  ASSERT_TRUE(TabTo("btnClaim"));
  Press(Key::Return);
  ASSERT_TRUE(Until([this] { return FrontPopup().empty() && !stack().IsBusy(); }));
  Frames(30);
  ASSERT_NE(nav().focused(), nullptr);
  EXPECT_NE(Focused(), "btnVideo") << "the menu bar's video button";
  EXPECT_FALSE(Under(nav().focused()->node(), stack().GetScene("Reward_")));
  ExpectEnterStartsNoVideo();
}

// Closed with Escape before any key had the focus: the first Tab shows it on the home screen, and
// not on the menu bar's video button, the first in reading order.
TEST_F(FocusAfterAdsTest, AfterTheDailyRewardClosedTheFirstTabAndEnterStartNoVideo) {
  ASSERT_EQ(FrontPopup(), "Reward_");
  Press(Key::Escape);
  ASSERT_TRUE(Until([this] { return FrontPopup().empty() && !stack().IsBusy(); }));
  Frames(30);
  Press(Key::Tab);
  EXPECT_NE(Focused(), "btnVideo");
  ExpectEnterStartsNoVideo();
}

TEST_F(FocusAfterAdsTest, AfterAVideoOnTheResultScreenTheFocusIsWhereItWas) {
  for (int i = 0; i < 4 && !stack().PopUpStack().empty(); ++i) {
    stack().Close(true, {});
    Frames(20);
  }
  // A run nobody plays: the first tile falls past, the offer is declined, the result shows.
  Uni::OnManager* run =
      whole_game::OpenRun(engine(), GameManager::Instance().StoreData()->listNormalSongs.front(), [this] { Frames(1); });
  ASSERT_NE(run, nullptr);
  whole_game::StartByLanes(*run, [this] { Frames(1); });
  ASSERT_TRUE(run->state().started);
  const std::string continueName = ProjectConstants::ExtentionHelpers::GetName(Scenes::Continue);
  ASSERT_TRUE(Until([&] { return FrontPopup() == continueName && !stack().IsBusy(); }, 1200));
  stack().GetScene(continueName)->GetComponentInChildren<Uni::Continue>(true)->FinishGame();
  const std::string finish = ProjectConstants::ExtentionHelpers::GetName(Scenes::Finish);
  ASSERT_TRUE(Until([&] { return stack().CurrentScreen() == finish && !stack().IsBusy() && FrontPopup().empty(); }));
  Frames(120);  // the score counts up, the buttons come in

  // The diamonds video, chosen by keys and watched to its end.
  const platform::Node* result = stack().GetScene(finish);
  ASSERT_TRUE(TabTo("btnFreeDiamonds"));
  const int diamonds = Vellora::Utils::ProfileHelper::Instance().CurrentDiamond();
  Press(Key::Return);
  ASSERT_TRUE(Until([] { return SSSceneManager::AdOnScreen() != nullptr; }));
  ASSERT_TRUE(Until([] { return SSSceneManager::AdOnScreen() == nullptr; }, 60 * 60));
  ASSERT_TRUE(Until([this] { return FrontPopup().empty() && !stack().IsBusy(); }));
  Frames(30);
  EXPECT_GT(Vellora::Utils::ProfileHelper::Instance().CurrentDiamond(), diamonds) << "the video paid";
  ASSERT_NE(nav().focused(), nullptr);
  EXPECT_EQ(Focused(), "btnFreeDiamonds");
  EXPECT_TRUE(Under(nav().focused()->node(), result)) << Focused() << " is not on the result screen";

}

}  // namespace
