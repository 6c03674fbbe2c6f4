// Practice runs: slower music with the tiles in step, the section cut from the song, nothing saved.
#include "gameplay/practice/PracticeAudio.h"
#include "gameplay/practice/PracticeSettings.h"
#include "gameplay/replay/ReplayStore.h"
#include "play_fixture.h"

namespace play_test {
namespace {

using Uni::PracticeSettings;

class PracticeRunTest : public PlayFixture {
 protected:
  void Practise(double speed, double fromS = 0, double toS = 0) {
    PracticeSettings& p = PracticeSettings::Instance();
    p.active = true;
    p.speed = speed;
    p.loopFromS = fromS;
    p.loopToS = toS;
  }
};

TEST_F(PracticeRunTest, AtEachSpeedTheViewRunsThatMuchSlowerOnTheStretchedMusicAndEveryTileIsHit) {
  StartGame();
  const SongPtr song = AddSong("slow", 120, Taps(4, 300, 1200));
  for (double speed : {0.5, 0.75, 1.0}) {
    Practise(speed);
    OnManager& m = Play(song);
    ASSERT_TRUE(m.state().practice);
    EXPECT_FALSE(m.SavesProgress());
    EXPECT_EQ(m.PlaySpeed(), speed);
    // The tiles keep their song times; the song takes 1/speed as long in real time.
    EXPECT_EQ(m.state().song->notes[2].timeMs, 1800);
    ASSERT_TRUE(Until([&m] { return m.MusicPlaying(); }));
    Frames(3);
    const double before = m.SongTimeMs();
    Frames(30);
    EXPECT_NEAR(m.SongTimeMs() - before, 500 * speed, 1) << speed;
    while (m.state().noteToTouch && !m.state().dead) HitNext(m);
    EXPECT_EQ(m.state().nTiles, 4) << speed;
    ASSERT_TRUE(Until([&m] { return m.RunEnded(); }, 2000));
    if (speed < 1) EXPECT_TRUE(std::filesystem::exists(Uni::PracticeAudio::CachePath("slow", static_cast<int>(speed * 100))));
    // Kept as a practice replay, never as the song's best.
    EXPECT_TRUE(Uni::ReplayStore::Load(m.state().replayPath)->practice);
    EXPECT_FALSE(Uni::ReplayStore::Instance().BestOf("slow"));
    GoTo("Music_");
  }
}

TEST_F(PracticeRunTest, ASectionKeepsItsOwnTilesAndStartsTheMusicAtItsStart) {
  StartGame();
  const SongPtr song = AddSong("section", 120, Taps(10, 400));
  Practise(1, 1.0, 2.0);
  OnManager& m = Play(song);
  // 1200 and 1600 ms lie in the section; they come 200 and 600 ms after its start.
  ASSERT_EQ(m.NoteCount(), 2);
  EXPECT_EQ(m.state().song->notes[0].timeMs, 200);
  ASSERT_TRUE(Until([&m] { return m.MusicPlaying(); }));
  EXPECT_NEAR(Music().PositionMs(m.state().musicID), 1000 + m.SongTimeMs(), 40);
  HitNext(m);
  HitNext(m);
  EXPECT_EQ(m.state().nTiles, 2);
}

TEST(PracticeSpeedTest, SpeedsKeepToFivePercentStepsFromHalfToFull) {
  EXPECT_EQ(PracticeSettings::SnapSpeed(0.75), 0.75);
  EXPECT_NEAR(*PracticeSettings::SnapSpeed(0.52), 0.5, 1e-12);
  EXPECT_FALSE(PracticeSettings::SnapSpeed(0.45));
  EXPECT_FALSE(PracticeSettings::SnapSpeed(1.05));
  EXPECT_NEAR(PracticeSettings::NextSpeed(0.75, true), 0.8, 1e-12);
  EXPECT_EQ(PracticeSettings::NextSpeed(1.0, true), 1.0);
  EXPECT_EQ(PracticeSettings::NextSpeed(1.0, false), 0.75);
}

}  // namespace
}  // namespace play_test
