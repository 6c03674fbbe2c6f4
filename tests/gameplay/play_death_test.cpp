// Failing: the view goes back to the failed tile, it blinks, the continue is offered or the run
// finishes; the finish after the last note; the star celebration's backgrounds.
#include "gameplay/play/OnSNote.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Sprite.h"
#include "play_fixture.h"
#include "run_state_access.h"

namespace play_test {
namespace {

using Uni::DeadStatus;
using Uni::Static;

class PlayDeathTest : public PlayFixture {
 protected:
  // Lets the tile to be hit scroll off; returns it.
  OnSNote* LetTilePass(OnManager& m) {
    OnSNote* tile = m.state().noteToTouch;
    EXPECT_TRUE(Until([&m] { return m.state().dead; }));
    return tile;
  }
  bool PopupShown() { return Frontmost() == "Continue" && !stack().IsBusy(); }
};

TEST_F(PlayDeathTest, ATileThatScrollsOffGoesBackToTheLineBlinksAndStaysInSight) {
  StartGame();
  WriteSilence(assets_ / "streaming" / "passed.mp3", 30);
  OnManager& m = Play(AddSong("passed", 120, Taps(12, 500), ""));
  HitNext(m);
  HitNext(m);
  OnSNote* tile = LetTilePass(m);
  ASSERT_EQ(tile, m.state().noteToTouch);
  EXPECT_FALSE(m.state().missedTap);
  EXPECT_EQ(m.state().deadStatus, DeadStatus::MOVING);
  EXPECT_EQ(m.state().blinkNote, &tile->node());
  // The music stops and waits at the tile's time.
  EXPECT_FALSE(m.MusicPlaying());
  EXPECT_EQ(Music().PositionMs(m.state().musicID), static_cast<int>(tile->time));

  // Half a second back down to the tile, then a second of blinking; the first frame hides it.
  Frames(1);
  EXPECT_FALSE(tile->node().activeSelf());
  Seconds(0.25);
  EXPECT_EQ(m.state().deadStatus, DeadStatus::MOVING);
  Seconds(0.3);
  EXPECT_EQ(m.state().deadStatus, DeadStatus::BLINKING);
  EXPECT_FLOAT_EQ(tile->Bottom(), m.TouchLineY());
  int toggles = 0;
  bool shown = tile->node().activeSelf();
  while (m.state().deadStatus == DeadStatus::BLINKING) {
    Frames(1);
    if (tile->node().activeSelf() != shown) {
      ++toggles;
      shown = !shown;
    }
  }
  EXPECT_GE(toggles, 4);
  EXPECT_TRUE(tile->node().activeSelf());
  ASSERT_TRUE(Until([this] { return PopupShown(); }));
  EXPECT_EQ(Static::Instance().countContinuePopup, 1);
  EXPECT_EQ(m.camUI2D->depth(), OnManager::kPlayingCameraDepth);
  // Nothing moves while the popup is up.
  const float camY = m.noteCamera->node().localPosition().y;
  Seconds(1);
  EXPECT_FLOAT_EQ(m.noteCamera->node().localPosition().y, camY);
}

TEST_F(PlayDeathTest, APaidContinueAndAHitResumeTheMusicFromTheTile) {
  StartGame(20);
  WriteSilence(assets_ / "streaming" / "resume.mp3", 30);
  OnManager& m = Play(AddSong("resume", 120, Taps(12, 500), ""));
  for (int i = 0; i < 3; ++i) HitNext(m);
  OnSNote* tile = LetTilePass(m);
  ASSERT_TRUE(Until([this] { return PopupShown(); }));
  Popup()->ContinueGame();
  ASSERT_TRUE(Until([this] { return Frontmost() == "OnManager" && !stack().IsBusy(); }));
  EXPECT_EQ(Diamonds(), 15);
  EXPECT_EQ(m.state().deadStatus, DeadStatus::REVIVED);
  EXPECT_TRUE(m.state().dead);
  Seconds(0.5);
  EXPECT_FALSE(m.MusicPlaying());
  EXPECT_FLOAT_EQ(tile->Bottom(), m.TouchLineY());

  Tap(1, OnTile(m, *tile));
  EXPECT_FALSE(m.state().dead);
  EXPECT_FALSE(m.state().paused);
  EXPECT_TRUE(tile->touched);
  EXPECT_TRUE(m.MusicPlaying());
  EXPECT_NEAR(Music().PositionMs(m.state().musicID), tile->time, 40);
  // And the run goes on.
  const float camY = m.noteCamera->node().localPosition().y;
  Frames(10);
  EXPECT_GT(m.noteCamera->node().localPosition().y, camY);
  HitNext(m);
  EXPECT_EQ(m.state().nTiles, 5);
}

TEST_F(PlayDeathTest, AWrongTapMarksItsLaneBlinksAndGoesWhenThePopupOpens) {
  StartGame();
  OnManager& m = Play(AddSong("marker", 120, Taps(12, 700)));
  HitNext(m);
  OnSNote* tile = m.state().noteToTouch;
  ASSERT_TRUE(ScrollToLine(m, *tile));
  const int wrong = (LaneOf(*tile) + 2) % 4;
  Down(1, FieldPoint(m, {OnManager::LaneCenterX(wrong), tile->Bottom() + 250}));
  ASSERT_TRUE(m.state().dead);
  EXPECT_EQ(m.state().blinkNote, &m.deadNote->node());
  EXPECT_FLOAT_EQ(m.deadNote->node().localPosition().x, OnManager::LaneCenterX(wrong));
  // A wrong tap can come from above the line: the view scrolls to put the tile on it.
  ASSERT_TRUE(Until([&m] { return m.state().deadStatus == DeadStatus::BLINKING; }));
  EXPECT_FLOAT_EQ(tile->Bottom(), m.TouchLineY());
  ASSERT_TRUE(Until([&m] { return m.state().deadStatus == DeadStatus::IDLE; }));
  EXPECT_FALSE(m.deadNote->node().activeSelf());
  EXPECT_TRUE(tile->node().activeSelf());
  EXPECT_TRUE(Until([this] { return PopupShown(); }));
}

TEST_F(PlayDeathTest, TheMarkerTakesTheHeightOfTheTileBesideIt) {
  StartGame();
  OnManager& m = Play(AddSong("tall", 120, {{0, 1500}, {4000, 100}}));
  OnSNote* tile = m.state().noteToTouch;
  ASSERT_FLOAT_EQ(tile->height, 3000);
  ASSERT_TRUE(ScrollToLine(m, *tile));
  const int wrong = (LaneOf(*tile) + 1) % 4;
  Down(1, FieldPoint(m, {OnManager::LaneCenterX(wrong), tile->Bottom() + 100}));
  ASSERT_TRUE(m.state().dead);
  EXPECT_FLOAT_EQ(m.state().blinkHeight, 3000);
  EXPECT_FLOAT_EQ(m.deadNote->node().localScale().y, 3000.f / 486);
  EXPECT_FLOAT_EQ(m.deadNote->node().localPosition().y, tile->Bottom() + 1500);
}

TEST_F(PlayDeathTest, AFailureAfterTheLastContinueFinishesTheRun) {
  StartGame(100);
  OnManager& m = Play(AddSong("limit", 120, Taps(30, 500)));
  for (int continues = 0; continues < OnManager::kContinueLimit; ++continues) {
    LetTilePass(m);
    ASSERT_TRUE(Until([this] { return PopupShown(); })) << continues;
    Popup()->ContinueGame();
    ASSERT_TRUE(Until([this] { return Frontmost() == "OnManager" && !stack().IsBusy(); }));
    HitNext(m);
    ASSERT_FALSE(m.state().dead);
  }
  EXPECT_EQ(Diamonds(), 100 - 5 - 10);
  LetTilePass(m);
  ASSERT_TRUE(Until([this] { return !opens["Finish"].empty(); }, 300));
  EXPECT_EQ(std::any_cast<OnManager*>(opens["Finish"].back()), &m);
  EXPECT_EQ(Static::Instance().countContinuePopup, 0);
  EXPECT_EQ(opens["Finish"].size(), 1u);
}

TEST_F(PlayDeathTest, TheRunFinishesFiveSecondsAfterItsLastNoteIsOver) {
  StartGame();
  // Four notes: all on the field at once, so the countdown is set with the run; it runs from the
  // end of the last note (after the lead-in), so a tile placed long before its time is played.
  OnManager& m = Play(AddSong("short", 120, Taps(4, 300)));
  EXPECT_TRUE(m.state().finished);
  const auto& last = m.state().song->notes.back();
  const double started = game().time().time() - kStep + m.state().waitDuration + (last.timeMs + last.durationMs) / 1000;
  HitNext(m);
  // The music still starts when the lead-in ends.
  EXPECT_TRUE(m.MusicPlaying());
  // Hit tiles that are gone do not hold the finish back.
  while (m.state().noteToTouch) HitNext(m);
  ASSERT_TRUE(Until([this] { return !opens["Finish"].empty(); }, 400));
  // The result screen takes its data a frame or two after the request.
  EXPECT_NEAR(game().time().time() - started, 5.0, 0.06);
  EXPECT_EQ(std::any_cast<OnManager*>(opens["Finish"][0]), &m);
  EXPECT_FALSE(m.MusicPlaying());
  Seconds(2);
  EXPECT_EQ(opens["Finish"].size(), 1u);
}

TEST_F(PlayDeathTest, AFailureWithoutATileToTouchFinishesASecondLater) {
  StartGame();
  OnManager& m = Play(AddSong("notile", 120, Taps(20, 500)));
  Uni::RunStateAccess::Of(m).noteToTouch = nullptr;
  Uni::RunStateAccess::Of(m).missedTap = false;
  m.GoDead();
  EXPECT_TRUE(m.state().dead);
  Seconds(0.9);
  EXPECT_TRUE(opens["Finish"].empty());
  Seconds(0.2);
  EXPECT_EQ(opens["Finish"].size(), 1u);
}

TEST_F(PlayDeathTest, TheSecondStarSwapsTheBackgroundFourSecondsLater) {
  StartGame();
  OnManager& m = Play(AddSong("backdrop", 120, Taps(60, 250)));
  for (int i = 0; i < 20; ++i) HitNext(m);
  ASSERT_EQ(m.state().nStars, 1);
  EXPECT_TRUE(m.sprStar1->node().activeSelf());
  EXPECT_TRUE(m.particleBubble->isPlaying());
  EXPECT_TRUE(m.star[0]->activeSelf());
  for (int i = 0; i < 20; ++i) HitNext(m);
  ASSERT_EQ(m.state().nStars, 2);
  EXPECT_TRUE(m.sprStar2->node().activeSelf());
  EXPECT_TRUE(m.sprStar1->node().activeSelf());
  EXPECT_TRUE(m.particleSnow->isPlaying());
  EXPECT_EQ(m.particleBubble->settings().maxParticles, 40);
  // Tiles come every 250 ms: keep hitting while the celebration runs.
  const double until = game().time().time() + 4.1;
  while (game().time().time() < until) HitNext(m);
  EXPECT_FALSE(m.sprStar1->node().activeSelf());
  EXPECT_FALSE(m.sprMain->node().activeSelf());
  EXPECT_TRUE(m.sprStar2->node().activeSelf());
}

}  // namespace
}  // namespace play_test
