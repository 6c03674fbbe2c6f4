// The continue popup: its price, paying, the shop when short, the countdown, the back key and the
// rewarded video through the ad front.
#include "app/ads/AdHelper.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEventSystem.h"
#include "app/analytics/LocalAnalytics.h"
#include "app/bus/MessageBus.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "play_fixture.h"
#include "profile/progress/LevelUpProgress.h"

namespace play_test {
namespace {

using Uni::Continue;
using Uni::DeadStatus;
using Uni::Static;

// Fails a run and drives the continue popup that comes over it, through its buttons and keys or by
// calling it directly. The tests read the fixture's record of opened screens, where an entry under
// Finish means that the result screen was opened.
class ContinuePopupTest : public PlayFixture {
 protected:
  // A run of 30 notes whose tile to hit has just scrolled off, with the popup on screen.
  OnManager& FailAndWait(int diamonds = 0, int hitsFirst = 2) {
    StartGame(diamonds);
    OnManager& m = Play(AddSong("cont", 120, Taps(30, 500)));
    for (int i = 0; i < hitsFirst; ++i) HitNext(m);
    FailAgain(m);
    return m;
  }
  // Presses nothing: the run dies when its next tile goes by. Waiting for the popup alone is not
  // enough, since it can be frontmost while the stack is still busy opening it.
  void FailAgain(OnManager& m) {
    EXPECT_TRUE(Until([&m] { return m.state().dead; }));
    EXPECT_TRUE(Until([this] { return Frontmost() == "Continue" && !stack().IsBusy(); }));
  }
  bool BackInRun() { return Frontmost() == "OnManager" && !stack().IsBusy(); }
  // Taps a node of the popup where its camera shows it.
  void TapPopup(const std::string& path) {
    // Goes through the camera and a real press, so a button that is covered or misplaced fails
    // here where a direct call would pass. A failed assert leaves this helper, not the calling
    // test.
    platform::Node* root = stack().GetScene("Continue");
    ASSERT_NE(root, nullptr);
    platform::Node* target = root->Find(path);
    ASSERT_NE(target, nullptr) << path;
    platform::Camera* camera = root->GetComponentInChildren<platform::Camera>(true);
    Tap(5, camera->WorldToScreenPoint(target->position()).xy());
  }
  int Events(const std::string& name) {
    int n = 0;
    for (const auto& e : Vellora::Utils::LocalEngineAnalytics::Instance().Events()) n += e.name == name;
    return n;
  }
};

TEST_F(ContinuePopupTest, ThePriceIsFiveTimesTheContinuesOfferedInTheRun) {
  OnManager& m = FailAndWait(100);
  Continue* popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->gamePlay, &m);
  EXPECT_EQ(popup->priceToContinue, 5);
  EXPECT_EQ(popup->lbPriceToContinue->text(), "x 5");
  // 30 notes: 10 for the first star, 2 hit so far.
  EXPECT_EQ(m.state().scoreToNextStar, 8);
  EXPECT_EQ(popup->lbSupportiveMessage->text(), "Only 8 more tiles to the next star!");
  int shown = 0;
  for (platform::Node* s : popup->starView->recordItem) shown += s->activeSelf();
  EXPECT_EQ(shown, 1);

  TapPopup("Motion/Card/ContinueGame");
  ASSERT_TRUE(Until([this] { return BackInRun(); }));
  EXPECT_EQ(Diamonds(), 95);
  EXPECT_EQ(Vellora::Utils::LevelUpProgress::Instance().paid4Continue, 5);
  EXPECT_EQ(Events("Click"), 1);
  HitNext(m);

  FailAgain(m);
  // The second offer of this run: 2 x 5. The first was paid with 5 of the 100 diamonds.
  EXPECT_EQ(Popup()->priceToContinue, 10);
  EXPECT_EQ(Popup()->lbPriceToContinue->text(), "x 10");
  // A diamond change while it shows recomputes from the counter as it is then.
  Static::Instance().countContinuePopup = 3;
  Vellora::Utils::ProfileHelper::Instance().SetCurrentDiamond(200);
  Frames(3);
  // 3 x 5, although the popup opened at 10: the label follows the counter and not the price it
  // started with.
  EXPECT_EQ(Popup()->lbPriceToContinue->text(), "x 15");
}

TEST_F(ContinuePopupTest, ExactlyThePriceContinuesAndOneFewerOpensTheShop) {
  OnManager& m = FailAndWait(4);
  Continue* popup = Popup();
  popup->ContinueGame();
  // The price is 5 and there are 4 diamonds, so the shop comes over the popup. Nothing is taken
  // and the run stays undecided, neither revived nor finished.
  ASSERT_TRUE(Until([this] { return Frontmost() == "Shop" && !stack().IsBusy(); }));
  EXPECT_EQ(Diamonds(), 4);
  EXPECT_TRUE(popup->countdown->IsPaused());
  EXPECT_EQ(m.state().deadStatus, DeadStatus::IDLE);
  // The countdown stays paused: no giving up behind the shop's back.
  Seconds(6);
  EXPECT_TRUE(opens["Finish"].empty());

  // Back from the shop with one diamond more: exactly the price.
  stack().Close();
  ASSERT_TRUE(Until([this] { return Frontmost() == "Continue" && !stack().IsBusy(); }));
  Vellora::Utils::ProfileHelper::Instance().SetCurrentDiamond(5);
  // The same popup takes the payment once the shop is closed, and 5 - 5 leaves 0.
  popup->ContinueGame();
  ASSERT_TRUE(Until([this] { return BackInRun(); }));
  EXPECT_EQ(Diamonds(), 0);
  EXPECT_EQ(m.state().deadStatus, DeadStatus::REVIVED);
}

TEST_F(ContinuePopupTest, TheCountdownRunsFiveSecondsThenGivesUpToTheResult) {
  OnManager& m = FailAndWait();
  Continue* popup = Popup();
  std::vector<std::string> labels{popup->countdown->lbCountdown->text()};
  const double opened = game().time().time();
  // Stops after seven seconds, so a countdown that stalls fails the checks below and does not hang
  // the test.
  while (opens["Finish"].empty() && game().time().time() - opened < 7) {
    Frames(1);
    if (popup->countdown->lbCountdown->text() != labels.back()) labels.push_back(popup->countdown->lbCountdown->text());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
  // Measured from the moment the popup has settled: the time its opening takes is not charged to
  // the player.
  EXPECT_NEAR(game().time().time() - opened, 5.0, 0.2);
  ASSERT_EQ(opens["Finish"].size(), 1u);
  EXPECT_EQ(std::any_cast<OnManager*>(opens["Finish"][0]), &m);
  // Nothing was tapped on the popup: running out of time logs a Click event as a tapped choice
  // does.
  EXPECT_EQ(Events("Click"), 1);
  ASSERT_TRUE(Until([this] { return Frontmost() == "Finish"; }));
  Seconds(6);
  // Six more seconds would let a second countdown run out; the result must still have been opened
  // once.
  EXPECT_EQ(opens["Finish"].size(), 1u);
}

TEST_F(ContinuePopupTest, TheBackKeyAndTheGiveUpButtonFinish) {
  OnManager& m = FailAndWait();
  for (const bool key : {true, false}) {
    SCOPED_TRACE(key ? "back key" : "button");
    if (!key) {
      // Played again from the result screen: a run of its own, with its first continue.
      Play(Song("cont"));
      // A new run starts with the counter at 0, so its first offer costs 5 again although the
      // round before had one.
      EXPECT_EQ(Static::Instance().countContinuePopup, 0);
      FailAgain(m);
      EXPECT_EQ(Popup()->priceToContinue, 5);
    }
    // Otherwise the result opened in the first round would satisfy the wait below at once.
    for (auto& entry : opens) entry.second.clear();
    if (key) {
      PressKey(platform::Key::Escape);
      ReleaseKey(platform::Key::Escape);
    } else {
      TapPopup("Motion/Card/FinishGame");
    }
    ASSERT_TRUE(Until([this] { return !opens["Finish"].empty(); }, 60));
    EXPECT_EQ(std::any_cast<OnManager*>(opens["Finish"][0]), &m);
    // A late payment does not bring the run back.
    Popup()->ContinueGame();
    Seconds(1);
    EXPECT_EQ(opens["Finish"].size(), 1u);
    EXPECT_EQ(Frontmost(), "Finish");
  }
}

TEST_F(ContinuePopupTest, LeavingARunLeavesNoContinueUsedForTheNext) {
  OnManager& m = FailAndWait(50);
  Popup()->ContinueGame();
  ASSERT_TRUE(Until([this] { return BackInRun(); }));
  m.BackHome();
  ASSERT_TRUE(Until([this] { return Frontmost() == "Music_" && !stack().IsBusy(); }));
  Play(Song("cont"));
  FailAgain(m);
  // One continue was used in the run left by BackHome; had it been kept, this would be 10.
  EXPECT_EQ(Popup()->priceToContinue, 5);
}

TEST_F(ContinuePopupTest, AWatchedVideoRevivesTheRunWithoutDiamonds) {
  StartGame(0);
  Vellora::Utils::AdHelper::Create();
  platform::LocalAdNetwork::Current()->settings().rewardedSeconds = 1;
  // Nobody closes the ad in this test, so it must close itself for the run to go on.
  platform::LocalAdNetwork::Current()->settings().autoClose = true;
  OnManager& m = Play(AddSong("video", 120, Taps(30, 500)));
  Seconds(1);
  FailAgain(m);
  Continue* popup = Popup();
  TapPopup("Motion/Card/WatchRewardVideo");
  EXPECT_TRUE(popup->countdown->IsPaused());
  EXPECT_TRUE(platform::LocalAdNetwork::Current()->IsShowingAd());
  ASSERT_TRUE(Until([this] { return BackInRun(); }, 600));
  EXPECT_EQ(m.state().deadStatus, DeadStatus::REVIVED);
  EXPECT_EQ(Diamonds(), 0);
  EXPECT_TRUE(opens["Finish"].empty());
  HitNext(m);
  EXPECT_FALSE(m.state().dead);
}

TEST_F(ContinuePopupTest, AVideoThatDoesNotComeLeavesTheCountdownPaused) {
  StartGame(0);
  Vellora::Utils::AdHelper::Create();
  platform::LocalAdNetwork::Current()->SetFill(platform::AdFill::Never);
  OnManager& m = Play(AddSong("novideo", 120, Taps(30, 500)));
  Seconds(1);
  FailAgain(m);
  Continue* popup = Popup();
  popup->WatchRewardVideo();
  ASSERT_TRUE(Until([this] { return !portPopups.empty(); }, 900));
  EXPECT_EQ(portPopups[0].name, "Notice");
  // Longer than the five-second countdown, so one that had resumed after the notice would have
  // finished the run.
  Seconds(6);
  EXPECT_TRUE(popup->countdown->IsPaused());
  EXPECT_EQ(Frontmost(), "Continue");
  EXPECT_TRUE(opens["Finish"].empty());
  EXPECT_EQ(m.state().deadStatus, DeadStatus::IDLE);
}

TEST_F(ContinuePopupTest, WithoutAnAdFrontTheVideoButtonOnlyPausesTheCountdown) {
  OnManager& m = FailAndWait();
  // This test creates no AdHelper, so no reward is expected, yet the press still stops the
  // countdown and the popup stays open.
  Popup()->WatchRewardVideo();
  EXPECT_TRUE(Popup()->countdown->IsPaused());
  Seconds(6);
  EXPECT_EQ(Frontmost(), "Continue");
  EXPECT_EQ(m.state().deadStatus, DeadStatus::IDLE);
}

TEST_F(ContinuePopupTest, KeysPressedWhileTheRunFailsNeitherLeaveItNorSpend) {
  StartGame(100);
  platform::FocusNavigator& nav = platform::FocusNavigator::Instance();
  nav.SetScopeProvider([this] { return stack().FrontmostRoots(); });
  OnManager& m = Play(AddSong("mash", 120, Taps(30, 500)));
  HitNext(m);
  // Waits for the death and not for the popup, so that the keys below land in the miss animation.
  ASSERT_TRUE(Until([&m] { return m.state().dead; }));
  // Escape and Space mashed in the miss animation, and one more as the popup comes.
  for (platform::Key key : {platform::Key::Escape, platform::Key::Space, platform::Key::Space, platform::Key::Escape}) {
    PressKey(key);
    ReleaseKey(key);
  }
  EXPECT_EQ(stack().CurrentScreen(), "OnManager");
  EXPECT_TRUE(Until([this] { return Frontmost() == "Continue"; }));
  // The popup is in front but may still be opening. A Space taken now could press a button before
  // the player has seen the choice.
  PressKey(platform::Key::Space);
  ReleaseKey(platform::Key::Space);
  ASSERT_TRUE(Until([this] { return Frontmost() == "Continue" && !stack().IsBusy(); }));
  Frames(1);
  // Shown at last: the focus is on the one choice that costs nothing, and nothing was pressed.
  ASSERT_NE(nav.focused(), nullptr);
  // With FinishGame focused, a stray Space cannot spend diamonds or start a video.
  EXPECT_EQ(nav.focused()->node().name(), "FinishGame");
  EXPECT_EQ(Diamonds(), 100);
  EXPECT_TRUE(opens["Finish"].empty());
  EXPECT_TRUE(opens["Music_"].empty());
  // The paid buttons are still in reach by the arrows.
  PressKey(platform::Key::Up);
  ReleaseKey(platform::Key::Up);
  EXPECT_EQ(nav.focused()->node().name(), "WatchRewardVideo");
}

TEST_F(ContinuePopupTest, TheSongsEndNeverComesBehindTheOffer) {
  StartGame(100);
  // Four notes: all on the field at once, so the song's finish countdown runs from the start.
  OnManager& m = Play(AddSong("end", 120, Taps(4, 300)));
  ASSERT_TRUE(m.state().finished);
  HitNext(m);
  FailAgain(m);
  // Longer than the finish countdown had left: the offer still stands, and paying is honoured.
  Seconds(4.5);
  EXPECT_TRUE(opens["Finish"].empty());
  TapPopup("Motion/Card/ContinueGame");
  ASSERT_TRUE(Until([this] { return BackInRun(); }));
  EXPECT_EQ(Diamonds(), 95);
  EXPECT_TRUE(opens["Finish"].empty());
  while (m.state().noteToTouch) HitNext(m);
  // Hitting the tiles that were left brings the finish that was held back, and it comes once.
  ASSERT_TRUE(Until([this] { return !opens["Finish"].empty(); }, 600));
  EXPECT_EQ(opens["Finish"].size(), 1u);
}

TEST_F(ContinuePopupTest, EveryPointOfEachButtonTakesItsOwnPresses) {
  FailAndWait();
  platform::Node* root = stack().GetScene("Continue");
  ASSERT_NE(root, nullptr);
  platform::Camera* camera = root->GetComponentInChildren<platform::Camera>(true);
  std::vector<platform::Selectable*> buttons;
  root->GetComponentsInChildren(buttons);
  ASSERT_GE(buttons.size(), 3u);
  for (platform::Selectable* b : buttons) {
    SCOPED_TRACE(b->node().name());
    auto* box = b->node().GetComponent<platform::BoxCollider2D>();
    ASSERT_NE(box, nullptr);
    // The bounds are in world space, so each point goes through the popup's camera before the
    // raycast, which takes a screen position.
    const platform::Rect r = box->bounds();
    // The corners, a hair inside, and the middle.
    for (platform::Vec2 at : {platform::Vec2{r.x + 1, r.y + 1}, platform::Vec2{r.x + r.width - 1, r.y + 1},
                              platform::Vec2{r.x + 1, r.y + r.height - 1},
                              platform::Vec2{r.x + r.width - 1, r.y + r.height - 1},
                              platform::Vec2{r.x + r.width / 2, r.y + r.height / 2}}) {
      const platform::Vec2 screen = camera->WorldToScreenPoint({at.x, at.y, 0}).xy();
      const platform::UIEventSystem::Hit hit = platform::UIEventSystem::Instance().Raycast(screen);
      ASSERT_NE(hit.collider, nullptr);
      // The press target is looked up from the collider that was hit, as the button may be reached
      // through another node. A neighbour overlapping a corner would show up here as a different
      // button.
      EXPECT_EQ(platform::FindPressTarget(&hit.collider->node()), b) << at.x << "," << at.y;
    }
  }
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

TEST_F(ContinuePopupTest, ItsButtonsAndTheStartTileFollowALanguageChosenMeanwhile) {
  StartGame();
  OnManager& m = Open(AddSong("lang", 120, Taps(30, 500)));
  // Chosen after the screens were made, as the settings panel does it.
  Vellora::Utils::Localization::Instance().SelectLanguage("Russian");
  Vellora::Utils::MessageBus::Annouce(std::make_shared<Vellora::Utils::Message>(
      Vellora::Utils::MessageBusType::LanguageChanged, std::string("Russian")));
  Frames(2);
  // Open leaves the run waiting at its start tile, so this caption was made before the language
  // changed and has to be refreshed in place.
  EXPECT_EQ(m.startNote->Find("Caption")->GetComponent<platform::Label>()->text(), "СТАРТ");
  TapStart(m);
  HitNext(m);
  FailAgain(m);
  platform::Node* root = stack().GetScene("Continue");
  auto caption = [root](const char* path) { return root->Find(path)->GetComponent<platform::Label>()->text(); };
  // One caption is compared with the lookup and the next with a literal; the literal also catches
  // a lookup that stayed in the old language.
  EXPECT_EQ(caption("Motion/Card/ContinueGame/Caption"), Text("pu_continue_btn_diamond"));
  EXPECT_EQ(caption("Motion/Card/FinishGame/Caption"), "Нет, спасибо");
}

}  // namespace
}  // namespace play_test
