/*
 * Drives the menu overlay by bus messages, profile changes and direct calls, then reads its
 * labels, nodes, animations and music. Profile and music changes are given some frames to reach
 * the overlay, while countdown messages and background swaps are checked at once and so must take
 * effect within the call.
 */
#include <gtest/gtest.h>

#include "app/audio/AudioBackground.h"
#include "app/audio/GameSounds.h"
#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "panels_fixture.h"
#include "platform/render/Label.h"
#include "platform/ui/Animation.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/lives/LivesManager.h"
#include "profile/profile/ProfileHelper.h"

namespace {

using namespace panels_test;
using Vellora::Utils::Message;
using Vellora::Utils::MessageBus;
using Vellora::Utils::MessageBusType;
using Vellora::Utils::ProfileHelper;

class MenuOverlayTest : public HomeFixture {
 protected:
  // Sends the seconds left just as a running recharge would, without touching the number of lives.
  void Countdown(int32_t seconds) {
    MessageBus::Instance().DispatchMessage(std::make_shared<Message>(MessageBusType::TimeLifeCountDown, seconds));
  }
  bool Shown(platform::Node* node) { return node && node->activeSelf(); }
  // True while the warning clip plays, which the tests take as the sign of few lives.
  bool Pulsing() {
    return Menu().lifeAnims[MainMenuController::IndexAnimationWarning]->IsPlaying(
        MainMenuController::WARNING_ANIMATION_NAME);
  }
};

TEST_F(MenuOverlayTest, TheCountdownReadsMinutesAndSecondsAlsoPastAnHour) {
  struct Case {
    int32_t seconds;
    const char* text;  // nullptr: hidden
  };
  // Minutes are not folded into hours: 4512 is 75 * 60 + 12 and reads 75:12, and 6000 reads
  // 100:00. Zero and negative values hide the countdown.
  const Case cases[] = {{299, "04:59"}, {60, "01:00"}, {3599, "59:59"}, {3600, "60:00"},
                        {4512, "75:12"}, {6000, "100:00"}, {0, nullptr}, {-3, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    Countdown(c.seconds);
    EXPECT_EQ(Shown(Menu().goLifeCountdown), c.text != nullptr);
    if (c.text) {
      EXPECT_EQ(Menu().lbLifeCountdown->text(), c.text);
    }
    // CountdownText is also checked by itself and must give an empty string where the countdown is
    // hidden.
    EXPECT_EQ(Menu().CountdownText(c.seconds), c.text ? c.text : "");
  }
}

TEST_F(MenuOverlayTest, LivesFullShowInTheCountdownsPlace) {
  // The rest holds only for a profile with all its lives, so the test stops here otherwise.
  ASSERT_EQ(ProfileHelper::Instance().CurrentLife(), ProfileHelper::Instance().MaxLife());
  EXPECT_TRUE(Shown(Menu().goLifeFull));
  EXPECT_FALSE(Shown(Menu().goLifeCountdown));
  EXPECT_EQ(Menu().goLifeFull->Find("Caption")->GetComponent<platform::Label>()->text(), Text("menu_lives_full"));
  // The message alone swaps the two, even though the lives are still full.
  Countdown(120);
  EXPECT_FALSE(Shown(Menu().goLifeFull));
}

TEST_F(MenuOverlayTest, LivesDiamondsAndStarsFollowTheBus) {
  ProfileHelper& profile = ProfileHelper::Instance();
  // Sets the warning level: 3 lives must pulse, while max - 1 and 5 must not.
  Menu().minMetricLife = 3;
  const int max = profile.MaxLife();

  // A life lost starts the recharge: the lives manager counts down and the overlay shows it.
  profile.SetCurrentLife(max - 1);
  Frames(3);
  EXPECT_EQ(Menu().lbLife->text(), std::to_string(max - 1));
  EXPECT_TRUE(Shown(Menu().goLifeCountdown));
  EXPECT_FALSE(Shown(Menu().goLifeFull));
  const std::string first = Menu().lbLifeCountdown->text();
  EXPECT_EQ(first, "04:59");
  // At sixty frames a second, 65 frames are just over one second, so the text drops by exactly
  // one, from 04:59 to 04:58.
  Frames(65);
  EXPECT_EQ(Menu().lbLifeCountdown->text(), "04:58");
  EXPECT_FALSE(Pulsing());

  profile.SetCurrentLife(3);
  Frames(3);
  EXPECT_EQ(Menu().lbLife->text(), "3");
  EXPECT_TRUE(Pulsing());
  // Going up from 3 to 5 plays the add clip and takes the count above the warning level. The pulse
  // is checked only 60 frames later, when it must have ended.
  profile.SetCurrentLife(5);
  Frames(3);
  EXPECT_TRUE(Menu().lifeAnims[MainMenuController::IndexAnimationAdd]->currentClip() ==
              MainMenuController::ADD_ANIMATION_NAME);
  Frames(60);
  EXPECT_FALSE(Pulsing());

  profile.SetCurrentDiamond(1234);
  Frames(3);
  EXPECT_EQ(Menu().lbDiamond->text(), "1234");

  Vellora::Utils::HighScoreManager& scores = Vellora::Utils::HighScoreManager::Instance();
  ASSERT_TRUE(scores.UpdateHighScore("kr_ode_to_joy", 2, Vellora::Utils::ScoreType::Star));
  // The label is compared with the profile's total and with 2, which also shows that no other song
  // had stars before.
  scores.RefreshMetric();
  Frames(3);
  EXPECT_EQ(Menu().lbStar->text(), std::to_string(profile.TotalStars()));
  EXPECT_EQ(Menu().lbStar->text(), "2");
}

TEST_F(MenuOverlayTest, TheVideoButtonEarnsDiamonds) {
  // Read before the tap, as the reward is checked as a sum: 10 diamonds and a reward of 5 would
  // have to show 15.
  const int before = ProfileHelper::Instance().CurrentDiamond();
  Frames(120);  // the network has a video loaded a moment after start-up
  Tap("Menu", *Menu().btnVideo);
  // Waits for the label to change instead of a set number of frames, then checks the exact amount.
  ASSERT_TRUE(Until([&] { return Menu().lbDiamond->text() != std::to_string(before); }, 900));
  EXPECT_EQ(Menu().lbDiamond->text(),
            std::to_string(before + GameManager::Instance().GameConfigs().videoAdsReward));
}

TEST_F(MenuOverlayTest, StartingASongBeatsTheHeartUnlessThePlayIsFree) {
  platform::Animation& heart = *Menu().lifeAnims[MainMenuController::IndexAnimationAdd];
  auto play = [] { MessageBus::Annouce(std::make_shared<Message>(MessageBusType::PlaySongAction)); };
  // The same message is sent twice. The first play is marked free and must leave the heart alone;
  // the second comes after ReduceLife and must play the clip.
  Vellora::Utils::LivesManager::Instance().SetNextPlayFree();
  play();
  Frames(3);
  EXPECT_NE(heart.currentClip(), "minuslifewhenplaysong");
  Vellora::Utils::LivesManager::Instance().ReduceLife();
  play();
  Frames(3);
  EXPECT_EQ(heart.currentClip(), "minuslifewhenplaysong");
}

TEST_F(MenuOverlayTest, TheMenuMusicStartsWithTheOverlayAndReturnsAfterARun) {
  ASSERT_TRUE(Audio().IsMusicPlaying());
  // Searches within the clip name, so a folder or an extension around it does no harm.
  EXPECT_NE(Audio().MusicClip().find(Vellora::Utils::GameSounds::kMenuMusic), std::string::npos);
  EXPECT_TRUE(Audio().MusicLoops());

  // A run: the music fades out and the overlay goes away.
  Vellora::Utils::AudioBackground::Instance().StopBackgroundMusic();
  Menu().SetMenuState(MainMenuState::HideAll);
  // Leaves time for the fade and for the overlay to go; both must be over before the return is
  // tested.
  Frames(90);
  ASSERT_FALSE(Audio().IsMusicPlaying());
  ASSERT_FALSE(Menu().node().activeSelf());

  Menu().SetMenuState(MainMenuState::ShowBGAndTop);
  // The music must still be silent after 180 frames and playing after 75 more, so its return falls
  // between 3 and 4.25 seconds at sixty frames a second.
  Frames(3 * 60);
  EXPECT_FALSE(Audio().IsMusicPlaying());  // the result has its moment
  Frames(75);
  EXPECT_TRUE(Audio().IsMusicPlaying());
}

// Exactly one of the two backgrounds is active at each step. No frame runs between a call and its
// checks, and hiding the result brings the home one back.
TEST_F(MenuOverlayTest, TheResultBackgroundTakesTheHomeOnesPlace) {
  MainMenuController& menu = Menu();
  EXPECT_TRUE(Shown(menu.mainBackground));
  EXPECT_FALSE(Shown(menu.resultBackground));
  menu.ShowResultBackground();
  EXPECT_FALSE(Shown(menu.mainBackground));
  EXPECT_TRUE(Shown(menu.resultBackground));
  menu.HideResultBackground();
  EXPECT_TRUE(Shown(menu.mainBackground));
  EXPECT_FALSE(Shown(menu.resultBackground));
}

}  // namespace
