/*
 * Runs the daily reward popup from the automatic check at home to the claim, against a fixed clock
 * and an optional stored claim. Start wires the popup, the port that opens it and the daily check,
 * and then boots to home, so a test begins with the popup on screen. Claims go through its
 * buttons, the back key or a rewarded video, and are judged by the change in diamonds and lives
 * and by whether the popup closed. The video tests add the ad front and a network whose fill they
 * choose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <string>
#include <vector>

#include "app/ads/AdHelper.h"
#include "app/ports/UiPort.h"
#include "platform/render/Label.h"
#include "platform/ui/Button.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "platform/storage/Preferences.h"
#include "profile/daily/DailyRewardManager.h"
#include "profile/profile/ProfileHelper.h"
#include "startup_fixture.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/navigation/SceneManager.h"
#include "ui/popups/reward/DailyRewardPopUp.h"

namespace {

using namespace Vellora::KeyRush;
using startup_test::StartupFixture;
using Vellora::Utils::DailyRewardManager;
using Vellora::Utils::ProfileHelper;

class RewardPopupTest : public StartupFixture {
 protected:
  // The game as the program wires it: the popup registered, the screen port opening it, and the
  // daily check when the home screen starts. `lastClaim` is the stored claim, if any.
  void Start(const char* lastClaim = nullptr) {
    // The clock and the stored claim are set before Boot, so that the start-up and the daily check
    // see the same fixed day.
    game().clock().SetNow(*platform::WallClock::ParseLocal("2026-03-13 12:00:00"));
    if (lastClaim) game().preferences().SetString(DailyRewardManager::KEY_DAILY_REWARD, lastClaim);
    Boot();
    RegisterRewardPopup(game().scene());
    UiPort::Instance().openPopup = [this](const std::string& name, std::any data) {
      opened.push_back(name);
      if (name == DailyRewardPopUp::kSceneName)
        SceneManager::Instance().OpenPopup(ProjectConstants::Scenes::Reward_, std::move(data));
    };
    // The check runs when home starts, so the popup, the port and this hook must be in place
    // before BootToHome; otherwise nothing would open and the wait below would run out.
    NavigationHooks::Instance().checkDailyReward = [] { DailyRewardManager::Instance().CheckToday(); };
    ASSERT_TRUE(BootToHome());
    ASSERT_TRUE(Until([this] { return Shown(); }));
    Frames(30);  // the pop-in
  }
  // Being on top of the stack is not enough: the scene must also be shown and the stack idle, or a
  // tap could come in the middle of a transition.
  bool Shown() {
    return !stack().PopUpStack().empty() && stack().PopUpStack().back() == DailyRewardPopUp::kSceneName &&
           stack().IsShown(DailyRewardPopUp::kSceneName) && !stack().IsBusy();
  }
  bool Closed() { return stack().PopUpStack().empty() && !stack().IsBusy(); }
  DailyRewardPopUp& Popup() {
    return *stack().GetScene(DailyRewardPopUp::kSceneName)->GetComponent<DailyRewardPopUp>();
  }
  void TapButton(platform::Button* b) { Tap(DailyRewardPopUp::kSceneName, b->node()); }
  int Diamonds() { return ProfileHelper::Instance().CurrentDiamond(); }
  int Lives() { return ProfileHelper::Instance().CurrentLife(); }

  // Names of the popups asked for through the port, in order. Names other than the daily reward's
  // are recorded but not opened.
  std::vector<std::string> opened;
};

TEST_F(RewardPopupTest, OpensByItselfOnFirstLaunchWithTodayAndTomorrow) {
  Start();
  DailyRewardPopUp& popup = Popup();
  EXPECT_EQ(popup.lbDiamondsToday->text(), "+20");
  EXPECT_FALSE(popup.goLivesToday->activeSelf());
  EXPECT_TRUE(popup.goTomorrow->activeSelf());
  EXPECT_EQ(popup.lbDiamondsTomorrow->text(), "+40");
  EXPECT_FALSE(popup.goLivesTomorrow->activeSelf());
  EXPECT_EQ(popup.lbTomorrowDay->text(), "Day 2");
  // The week: day 1 picked out, nothing taken yet, lives only on the days that give them.
  const char* diamonds[7] = {"+20", "+40", "+60", "+80", "+100", "+120", "+140"};
  // The index counts from 0, so i == 0 is day 1 and i >= 3 means days 4 to 7. Diamonds grow by 20
  // a day: day n shows 20 times n.
  for (int i = 0; i < 7; ++i) {
    const auto& day = popup.days[static_cast<size_t>(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(day.highlight->activeSelf(), i == 0);
    EXPECT_FALSE(day.claimed->activeSelf());
    EXPECT_EQ(day.lbDiamonds->text(), diamonds[i]);
    EXPECT_EQ(day.goLives->activeSelf(), i >= 3);
  }
  EXPECT_EQ(popup.days[6].lbLives->text(), "+5");
}

TEST_F(RewardPopupTest, ClaimPaysClosesAndDoesNotComeBackToday) {
  Start();
  const int diamonds = Diamonds();
  TapButton(Popup().btnClaim);
  ASSERT_TRUE(Until([this] { return Closed(); }));
  EXPECT_EQ(Diamonds(), diamonds + 20);
  EXPECT_FALSE(DailyRewardManager::Instance().Claimable());
  // Leaves time for a second opening to show itself; the single entry in opened then proves that
  // none was asked for.
  Frames(60);
  EXPECT_TRUE(stack().PopUpStack().empty());
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(RewardPopupTest, BackKeyClaimsOnce) {
  Start();
  const int diamonds = Diamonds();
  // Press and release fall in different frames, so the game sees the key go down before it comes
  // up.
  game().input().PushKey(platform::Key::Escape, true);
  Frames(1);
  game().input().PushKey(platform::Key::Escape, false);
  Frames(1);
  // A second press while it closes takes nothing more and closes nothing else.
  Popup().OnKeyBack();
  ASSERT_TRUE(Until([this] { return Closed(); }));
  EXPECT_EQ(Diamonds(), diamonds + 20);
  // The back key must end at the popup: had it reached the screen beneath, home might have been
  // left.
  EXPECT_EQ(stack().CurrentScreen(), "Music_");
}

TEST_F(RewardPopupTest, FourthDayShowsTheDaysTakenAndItsLives) {
  // The stored text is the time of the last claim, an underscore and the index of the day taken,
  // counted from 0. Index 2 claimed yesterday makes today index 3, the fourth day: 80 diamonds and
  // 3 lives, with the three days before it marked as claimed.
  Start("2026-03-12 10:00:00_2");
  DailyRewardPopUp& popup = Popup();
  EXPECT_EQ(popup.lbDiamondsToday->text(), "+80");
  EXPECT_TRUE(popup.goLivesToday->activeSelf());
  EXPECT_EQ(popup.lbLivesToday->text(), "+3");
  EXPECT_EQ(popup.lbTomorrowDay->text(), "Day 5");
  EXPECT_TRUE(popup.goLivesTomorrow->activeSelf());
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(popup.days[static_cast<size_t>(i)].claimed->activeSelf(), i < 3);
    EXPECT_EQ(popup.days[static_cast<size_t>(i)].highlight->activeSelf(), i == 3);
  }
  const int lives = Lives();
  TapButton(popup.btnClaim);
  ASSERT_TRUE(Until([this] { return Closed(); }));
  EXPECT_EQ(Lives(), lives + 3);
}

TEST_F(RewardPopupTest, LastDayHasNoTomorrow) {
  // Index 5 was taken yesterday, so today is index 6, the seventh and last day, with no later day
  // in the week to announce.
  Start("2026-03-12 10:00:00_5");
  EXPECT_EQ(Popup().lbDiamondsToday->text(), "+140");
  EXPECT_FALSE(Popup().goTomorrow->activeSelf());
}

class RewardPopupVideoTest : public RewardPopupTest {
 protected:
  void StartWithAds(platform::AdFill fill) {
    Start();
    Vellora::Utils::AdHelper::Create();
    // The network is looked up after the ad front has been created, and the fill is set before the
    // frames in which it loads its video.
    platform::LocalAdNetwork::Current()->SetFill(fill);
    Frames(120);  // the network starts and loads its video
  }
  platform::LocalAdNetwork& network() { return *platform::LocalAdNetwork::Current(); }
};

TEST_F(RewardPopupVideoTest, WatchedVideoPaysDoubleDiamondsOnce) {
  StartWithAds(platform::AdFill::Always);
  const int diamonds = Diamonds();
  const int lives = Lives();
  TapButton(Popup().btnClaimX2);
  ASSERT_TRUE(Until([this] { return network().CurrentAd() != nullptr; }));
  EXPECT_TRUE(Shown());  // the popup waits behind the video
  EXPECT_EQ(Diamonds(), diamonds);
  // Lets the video play to its end at 60 frames a second, with 10 frames to spare: a length of 5
  // seconds would give 310 frames.
  Frames(static_cast<int>(network().settings().rewardedSeconds * 60) + 10);
  platform::LocalAdView* ad = network().CurrentAd();
  ASSERT_NE(ad, nullptr);
  // The ad draws through a camera of its own, so the close button's place is projected with that
  // camera and touched by screen position instead of through Tap.
  platform::Vec3 p = ad->camera()->WorldToScreenPoint(ad->closeButton()->node().position());
  game().input().PushTouch(0, {p.x, p.y}, platform::TouchPhase::Began);
  Frames(1);
  game().input().PushTouch(0, {p.x, p.y}, platform::TouchPhase::Ended);
  ASSERT_TRUE(Until([this] { return Closed(); }));
  // Twice the 20 of day 1. A payment by the ad front on top would push the sum past 40.
  EXPECT_EQ(Diamonds(), diamonds + 40);  // the ad front adds nothing of its own for this video
  EXPECT_EQ(Lives(), lives);
  // Claiming again through the manager, past the closed popup, must pay nothing, since today's
  // reward is taken.
  DailyRewardManager::Instance().ClaimX2Today();
  EXPECT_EQ(Diamonds(), diamonds + 40);
}

TEST_F(RewardPopupVideoTest, NoVideoLeavesThePopupOpenAndNothingClaimed) {
  StartWithAds(platform::AdFill::Never);
  const int diamonds = Diamonds();
  TapButton(Popup().btnClaimX2);
  Frames(60 * 12);  // past the ad front's wait for a video
  EXPECT_EQ(Diamonds(), diamonds);
  EXPECT_TRUE(DailyRewardManager::Instance().Claimable());
  // The popup can still be on top although a notice was asked for, because the port set up in
  // Start records that name without opening it.
  EXPECT_TRUE(Shown());
  // The player is told there is no video, and can still claim the plain reward.
  EXPECT_NE(std::find(opened.begin(), opened.end(), "Notice"), opened.end());
  // The failed attempt must not use up the day: the plain claim still pays its 20, not 40.
  TapButton(Popup().btnClaim);
  ASSERT_TRUE(Until([this] { return Closed(); }));
  EXPECT_EQ(Diamonds(), diamonds + 20);
}

}  // namespace
