// The play view on the music clock: it stands still through a pause and a focus loss and goes on
// without a jump, it shows the failed tile's moment after a continue, presses count at their own
// moment, and the audio offset moves where the music is placed.
#include <cmath>

#include "app/audio/SyncSettings.h"
#include "gameplay/play/OnSNote.h"
#include "play_fixture.h"

namespace play_test {
namespace {

using Uni::DeadStatus;
using Vellora::KeyRush::SyncSettings;

class PlayTimingTest : public PlayFixture {
 protected:
  // A run whose music is sounding, its first tile hit and the next two seconds away.
  OnManager& Playing(const std::string& id, float bpm = 120) {
    WriteSilence(assets_ / "streaming" / (id + ".mp3"), 30);
    OnManager& m = Play(AddSong(id, bpm, Taps(10, 2000), ""));
    HitNext(m);
    EXPECT_TRUE(Until([&] { return m.MusicPlaying(); }));
    Frames(40);
    return m;
  }
  double Lag(const OnManager& m) { return m.SongTimeMs() - (Music().ClockMs(m.state().musicID) - m.state().runClock.AudioOffsetMs()); }
};

TEST_F(PlayTimingTest, ThePausedClockStandsAndGoesOnWithoutAJump) {
  StartGame();
  OnManager& m = Playing("pauses");
  EXPECT_NEAR(Lag(m), 0, 0.5);
  const int snaps = m.state().runClock.Drift().snaps;
  // Paused by the player, then by the window losing focus and coming back.
  for (int way = 0; way < 2; ++way) {
    if (way == 0)
      m.PauseRun();
    else
      game().SetApplicationPaused(true);
    Frames(2);
    const double at = m.SongTimeMs();
    const int heard = Music().PositionMs(m.state().musicID);
    Seconds(1.5);
    EXPECT_DOUBLE_EQ(m.SongTimeMs(), at) << way;
    EXPECT_EQ(Music().PositionMs(m.state().musicID), heard) << way;
    if (way == 1) game().SetApplicationPaused(false);
    ASSERT_TRUE(Until([&] { return Frontmost() == OnManager::kPausePopup && !stack().IsBusy(); })) << way;
    m.ResumeRun();
    ASSERT_TRUE(Until([&] { return m.MusicPlaying(); }, 400)) << way;
    EXPECT_NEAR(m.SongTimeMs(), at, 20) << way;  // on from where it stood: at most the resuming frame
    Frames(30);
    EXPECT_NEAR(Lag(m), 0, 0.5) << way;
  }
  EXPECT_EQ(m.state().runClock.Drift().snaps, snaps);
}

TEST_F(PlayTimingTest, AContinueShowsTheFailedTilesMomentAndFollowsTheMusicFromThere) {
  StartGame(20);
  OnManager& m = Playing("continues");
  OnSNote* tile = m.state().noteToTouch;
  ASSERT_TRUE(Until([&] { return m.state().dead; }));
  ASSERT_TRUE(Until([&] { return m.state().deadStatus == DeadStatus::BLINKING; }));
  EXPECT_DOUBLE_EQ(m.SongTimeMs(), tile->time);
  ASSERT_TRUE(Until([this] { return Frontmost() == "Continue" && !stack().IsBusy(); }));
  Popup()->ContinueGame();
  ASSERT_TRUE(Until([&] { return m.state().deadStatus == DeadStatus::REVIVED && Frontmost() == "OnManager"; }));
  Seconds(0.5);
  EXPECT_DOUBLE_EQ(m.SongTimeMs(), tile->time);
  const int snaps = m.state().runClock.Drift().snaps;
  Tap(1, OnTile(m, *tile));
  ASSERT_FALSE(m.state().dead);
  Frames(30);
  EXPECT_NEAR(m.SongTimeMs(), tile->time + 31 * 1000.0 / 60, 25);
  EXPECT_NEAR(Lag(m), 0, 0.5);
  EXPECT_EQ(m.state().runClock.Drift().snaps, snaps);
}

TEST_F(PlayTimingTest, TwoPressesInOneFrameCountWhereTheTileWasAtEachMoment) {
  StartGame();
  OnManager& m = Playing("moments");
  OnSNote* tile = m.state().noteToTouch;
  ASSERT_TRUE(ScrollToLine(m, *tile));
  // Just above the tile's top now; 100 ms ago (200 units at 120 bpm) it was inside the tile.
  const double now = game().time().realtimeSinceStartup();
  const platform::Vec2 above = FieldPoint(m, {tile->node().localPosition().x, tile->Top() + 80});
  game().input().PushTouch(3, above, platform::TouchPhase::Began, now + 1.0 / 60);
  game().input().PushTouch(4, above, platform::TouchPhase::Began, now + 1.0 / 60 - 0.1);
  const int tiles = m.state().nTiles;
  Frames(1);
  EXPECT_EQ(m.state().nTiles, tiles + 1);
  EXPECT_TRUE(tile->touched);
  EXPECT_EQ(tile->touchId, 4);
  EXPECT_EQ(m.state().holdNotes.count(3), 0u);
  EXPECT_FALSE(m.state().dead);
  // Its timing is the earlier moment's: 100 ms before this frame's song time.
  EXPECT_NEAR(m.state().hits.offsetsMs.back(), m.SongTimeMs() - 100 - tile->time, 0.5);
}

TEST_F(PlayTimingTest, AnAudioOffsetMovesTheJudgementPointByItsScroll) {
  StartGame();
  for (int offset : {0, 50}) {
    SyncSettings::SetAudioOffsetMs(offset);
    OnManager& m = Playing("offset" + std::to_string(offset));
    EXPECT_EQ(m.state().runClock.AudioOffsetMs(), offset);
    const double heard = Music().ClockMs(m.state().musicID);
    // The touch line shows the music `offset` ms before what the player reports.
    EXPECT_NEAR(m.SongTimeMs(), heard - offset, 0.5) << offset;
    OnSNote* tile = m.state().noteToTouch;
    EXPECT_NEAR(tile->Bottom() - m.TouchLineY(), m.state().unitsPerMs * (tile->time - (heard - offset)), 1.5) << offset;
  }
}

TEST_F(PlayTimingTest, AVisualOffsetDrawsTheViewAheadAndLeavesTheJudgingOnTheMusic) {
  StartGame();
  std::vector<std::vector<double>> offsets;
  for (int visual : {0, 120}) {
    SyncSettings::SetVisualOffsetMs(visual);
    OnManager& m = Playing("visual" + std::to_string(visual));
    const platform::Rect logical = m.noteCamera->viewRect(), drawn = m.noteCamera->drawnRect();
    EXPECT_NEAR(drawn.y - logical.y, m.state().unitsPerMs * visual, 0.01) << visual;
    // The touch line still meets the tiles at the music heard, and presses land where they did.
    const double heard = Music().ClockMs(m.state().musicID);
    EXPECT_NEAR(m.SongTimeMs(), heard, 0.5) << visual;
    for (int i = 0; i < 3; ++i) HitNext(m);
    EXPECT_FALSE(m.state().dead) << visual;
    offsets.push_back(m.state().hits.offsetsMs);
    EXPECT_EQ(m.state().hits.perfect + m.state().hits.great + m.state().hits.cool, 4) << visual;
    EXPECT_EQ(m.state().tape.recording().visualOffsetMs, visual);
  }
  ASSERT_EQ(offsets.size(), 2u);
  ASSERT_EQ(offsets[0].size(), offsets[1].size());
  for (size_t i = 0; i < offsets[0].size(); ++i) EXPECT_NEAR(offsets[0][i], offsets[1][i], 0.01) << i;
}

}  // namespace
}  // namespace play_test
