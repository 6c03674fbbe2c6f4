// Practice runs: slower music with the tiles in step, the section cut from the song, nothing saved.
#include "gameplay/practice/PracticeAudio.h"
#include "gameplay/practice/PracticePopup.h"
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

// A section picked by the player repeats until the player leaves; the picker takes its ends from
// two sliders over the song's tiles, or from where the player last failed.
TEST_F(PracticeRunTest, APickedSectionRepeatsAndTheLastMissGivesTheSectionAroundIt) {
  StartGame();
  const SongPtr song = AddSong("loop", 120, Taps(20, 500));
  // A failure at the fourth tile (1.5 s) is remembered for the picker.
  OnManager& first = Play(song);
  for (int i = 0; i < 3; ++i) HitNext(first);
  const float failedMs = first.state().noteToTouch->time;
  ASSERT_TRUE(Until([&] { return first.state().dead; }));
  EXPECT_DOUBLE_EQ(PracticeSettings::Instance().lastMissS.at("loop"), failedMs / 1000);

  GoTo("Music_");
  stack().PopUp(Uni::PracticePopup::kSceneName, Uni::PracticePopup::Request{song, nullptr});
  ASSERT_TRUE(Until([this] { return Frontmost() == Uni::PracticePopup::kSceneName && !stack().IsBusy(); }));
  auto& picker = *dynamic_cast<Uni::PracticePopup*>(stack().GetController(Uni::PracticePopup::kSceneName));
  EXPECT_DOUBLE_EQ(picker.songSeconds(), 9.7);  // the last tile's end
  EXPECT_TRUE(picker.WholeSong());
  EXPECT_EQ(picker.lbSection->text(), Text("practice_whole"));
  EXPECT_TRUE(picker.btnLastMiss->activeSelf());
  // The ends keep to half seconds and at least two seconds apart, whichever moves.
  picker.SetFrom(0.5f);
  EXPECT_DOUBLE_EQ(picker.fromS(), 5);
  picker.SetTo(0.45f);
  EXPECT_DOUBLE_EQ(picker.toS(), 4.5);
  EXPECT_DOUBLE_EQ(picker.fromS(), 2.5);
  EXPECT_EQ(picker.lbSection->text(), "From 0:02.5 to 0:04.5");
  picker.FromLastMiss();
  EXPECT_DOUBLE_EQ(picker.fromS(), 0);
  EXPECT_DOUBLE_EQ(picker.toS(), 9.5);
  picker.SetFrom(0.1f);
  picker.SetTo(0.31f);
  ASSERT_DOUBLE_EQ(picker.fromS(), 1);
  ASSERT_DOUBLE_EQ(picker.toS(), 3);
  picker.Begin();
  ASSERT_TRUE(Until([this] { return stack().CurrentScreen() == "OnManager" && OnManager::instance() && !stack().IsBusy(); }));
  OnManager& m = *OnManager::instance();
  ASSERT_TRUE(Until([&] { return m.state().loadedData; }));
  EXPECT_TRUE(m.state().practice);
  EXPECT_TRUE(m.RepeatsSection());
  // 1.0 to 3.0 s: the tiles at 1, 1.5, 2 and 2.5 s.
  ASSERT_EQ(m.NoteCount(), 4);

  // Played to its end, it starts again in place of the result, twice over.
  for (int round = 0; round < 2; ++round) {
    TapStart(m);
    while (m.state().noteToTouch && !m.state().dead) HitNext(m);
    EXPECT_EQ(m.state().nTiles, 4) << round;
    ASSERT_TRUE(Until([&] { return !m.state().started && m.state().loadedData; }, 600)) << round;
    EXPECT_TRUE(opens["Finish"].empty()) << round;
    EXPECT_EQ(m.NoteCount(), 4);
    EXPECT_EQ(m.state().nTiles, 0);
  }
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
