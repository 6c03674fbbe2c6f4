// The run as readers outside the play screen see it: a copy that follows the run through its
// start, a pause (shown only once its popup is up), and a failed tap.
#include "gameplay/play/RunSnapshot.h"
#include "platform/core/Engine.h"
#include "play_fixture.h"

namespace play_test {
namespace {

class RunSnapshotTest : public PlayFixture {};

TEST_F(RunSnapshotTest, FollowsTheRunThroughItsStartAndAPauseShownOnlyWithItsPopup) {
  EXPECT_FALSE(Uni::SnapshotOf(nullptr).present);
  StartGame();
  WriteSilence(assets_ / "streaming" / "snap.mp3", 30);
  OnManager& m = Open(AddSong("snap", 120, Taps(20, 500), ""));
  Uni::RunSnapshot s = Uni::SnapshotOf(&m);
  EXPECT_TRUE(s.present && s.onScreen && s.loaded);
  EXPECT_EQ(s.storeID, "snap");
  EXPECT_EQ(s.notes, 20);
  EXPECT_FALSE(s.started || s.InPlay());

  TapStart(m);
  HitNext(m);
  HitNext(m);
  ASSERT_TRUE(Until([&] { return m.MusicPlaying(); }));
  s = Uni::SnapshotOf(&m);
  EXPECT_TRUE(s.InPlay() && s.musicPlaying && s.viewScrolls);
  EXPECT_EQ(s.tiles, 2);
  EXPECT_GT(s.score, 0);
  const double before = s.viewMs;
  Frames(30);
  EXPECT_NEAR(Uni::SnapshotOf(&m).viewMs - before, 500, 20) << "half a second of scrolling";

  // Away from the window the run is held, but not "paused" until the popup shows on return.
  game().SetApplicationPaused(true);
  EXPECT_FALSE(Uni::SnapshotOf(&m).paused);
  game().SetApplicationPaused(false);
  ASSERT_TRUE(Until([&] { return Uni::SnapshotOf(&m).paused; }));
  EXPECT_FALSE(Uni::SnapshotOf(&m).musicPlaying);
}

TEST_F(RunSnapshotTest, AFailedTapEndsThePlay) {
  StartGame();
  OnManager& m = Play(AddSong("snapfail", 120, Taps(12, 700)));
  HitNext(m);
  OnSNote* tile = m.state().noteToTouch;
  ASSERT_TRUE(ScrollToLine(m, *tile));
  Down(1, FieldPoint(m, {OnManager::LaneCenterX((LaneOf(*tile) + 2) % 4), tile->Bottom() + 250}));
  const Uni::RunSnapshot s = Uni::SnapshotOf(&m);
  EXPECT_TRUE(s.started && s.dead);
  EXPECT_FALSE(s.InPlay());
}

}  // namespace
}  // namespace play_test
