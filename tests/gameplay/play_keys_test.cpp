// Playing without a touch screen: lane keys and the autoplay bot, both pressing a lane at a time.
#include "app/input/LaneKeyMap.h"
#include "app/play/JudgementBands.h"
#include "gameplay/play/OnSNote.h"
#include "platform/render/Label.h"
#include "gameplay/play/PlayInput.h"
#include "play_fixture.h"
#include "run_state_access.h"

namespace play_test {
namespace {

using platform::Key;
using Uni::AutoPlay;
using Uni::Judgement;
using Uni::LaneKeys;

// Plays small generated songs with keys, direct lane presses and the autoplay bot, then checks
// judgement, score and popups. A typical test opens a song, starts it, scrolls until the next tile
// reaches the touch line, presses that tile's lane and reads the run state. PressKey and
// ReleaseKey each step one frame themselves; PressLane and LiftLane need a Frames call after them.
// Both key tables are indexed by lane, left to right, so a tile's lane picks its key directly.
constexpr Key kLetters[4] = {Key::D, Key::F, Key::J, Key::K};
constexpr Key kArrows[4] = {Key::Left, Key::Down, Key::Up, Key::Right};

class PlayKeysTest : public PlayFixture {
 protected:
  AutoPlay& Bot(OnManager& m) { return *m.node().GetComponent<AutoPlay>(); }
  // Starts with the start tile's lane key, as a player at a keyboard would.
  void StartWithKey(OnManager& m, const Key* keys) {
    // Lane centres lie 270 apart starting at -405: x = 135 gives 540 / 270 = lane 2. The clamp
    // keeps the index inside the four-key table.
    const int lane = std::clamp(static_cast<int>(std::lround((m.startNote->localPosition().x + 405) / 270)), 0, 3);
    PressKey(keys[lane]);
    Frames(1);
    ReleaseKey(keys[lane]);
  }
};

TEST_F(PlayKeysTest, EachKeyPressesItsLane) {
  EXPECT_EQ(LaneKeys::LaneOf(Key::D), 0);
  EXPECT_EQ(LaneKeys::LaneOf(Key::F), 1);
  EXPECT_EQ(LaneKeys::LaneOf(Key::J), 2);
  EXPECT_EQ(LaneKeys::LaneOf(Key::K), 3);
  EXPECT_EQ(LaneKeys::LaneOf(Key::Right), 3);
  // -1 means the key belongs to no lane.
  EXPECT_EQ(LaneKeys::LaneOf(Key::A), -1);

  StartGame();
  for (const Key* keys : {kLetters, kArrows}) {
    // Compares array addresses, not contents, to name the song. Each pass needs its own storeID
    // because the note file is written under it.
    OnManager& m = Open(AddSong(keys == kLetters ? "letters" : "arrows", 120, Taps(12, 500)));
    StartWithKey(m, keys);
    ASSERT_TRUE(m.state().started);
    for (int i = 0; i < 12; ++i) {
      OnSNote* tile = m.state().noteToTouch;
      ASSERT_NE(tile, nullptr);
      ASSERT_TRUE(ScrollToLine(m, *tile));
      PressKey(keys[LaneOf(*tile)]);
      // PressKey steps exactly one frame, so a judgement that came a frame later would fail here.
      ASSERT_TRUE(tile->touched) << "tile " << i << ": judged in the frame that sees the key";
      ReleaseKey(keys[LaneOf(*tile)]);
    }
    Frames(2);
    EXPECT_EQ(m.state().nTiles, 12);
    EXPECT_EQ(m.state().score, 12);
    EXPECT_FALSE(m.state().dead);
  }
}

TEST_F(PlayKeysTest, ChosenLaneKeysPressTheirLanesAndShowUnderThemAtTheStart) {
  StartGame();
  ASSERT_EQ(Vellora::KeyRush::LaneKeyMap::Set(0, Key::A), Vellora::KeyRush::LaneKeyMap::Refusal::None);
  EXPECT_EQ(LaneKeys::LaneOf(Key::A), 0);
  // Choosing A for lane 0 replaces D instead of adding a second letter.
  EXPECT_EQ(LaneKeys::LaneOf(Key::D), -1);
  EXPECT_EQ(LaneKeys::LaneOf(Key::Left), 0) << "the arrows stay";
  const Key keys[4] = {Key::A, Key::F, Key::J, Key::K};
  OnManager& m = Open(AddSong("chosen", 120, Taps(8, 500)));
  LaneKeys& lanes = *m.node().GetComponent<LaneKeys>();
  Frames(1);
  ASSERT_TRUE(lanes.hints[0]->node().activeInHierarchy());
  EXPECT_EQ(lanes.hints[0]->text(), "A");
  EXPECT_EQ(lanes.hints[3]->text(), "K");
  StartWithKey(m, keys);
  ASSERT_TRUE(m.state().started);
  OnSNote* tile = m.state().noteToTouch;
  ASSERT_TRUE(ScrollToLine(m, *tile));
  PressKey(keys[LaneOf(*tile)]);
  ReleaseKey(keys[LaneOf(*tile)]);
  EXPECT_TRUE(tile->touched);
  // The run has already been going while the tile scrolled down, so this wait surely passes the
  // hint time.
  Seconds(LaneKeys::kHintSeconds);
  EXPECT_FALSE(lanes.hints[0]->node().activeInHierarchy()) << "gone a few seconds into the run";
}

TEST_F(PlayKeysTest, PunctuationAndKeypadKeysTakeLanesAndTheStartTileTakesItsKeyWhileAnotherIsHeld) {
  StartGame();
  using Vellora::KeyRush::LaneKeyMap;
  const Key keys[4] = {Key::Semicolon, Key::Comma, Key::Keypad1, Key::Keypad2};
  for (int lane = 0; lane < 4; ++lane)
    ASSERT_EQ(LaneKeyMap::Set(lane, keys[lane]), LaneKeyMap::Refusal::None) << lane;
  EXPECT_EQ(LaneKeyMap::Keys(), (std::array<Key, 4>{keys[0], keys[1], keys[2], keys[3]})) << "kept and read back";
  OnManager& m = Open(AddSong("punct", 120, Taps(8, 500)));
  LaneKeys& lanes = *m.node().GetComponent<LaneKeys>();
  Frames(1);
  EXPECT_EQ(lanes.hints[1]->text(), ",");
  EXPECT_EQ(lanes.hints[2]->text(), "K1");
  // Another lane's key held down: the start tile's own key still starts the run.
  const int start = std::clamp(static_cast<int>(std::lround((m.startNote->localPosition().x + 405) / 270)), 0, 3);
  // The neighbouring lane, wrapping from 3 to 0, so it is never the start tile's own. It stays
  // down until the end of the test.
  PressKey(keys[(start + 1) % 4]);
  PressKey(keys[start]);
  Frames(1);
  EXPECT_TRUE(m.state().started);
  ReleaseKey(keys[start]);
  ReleaseKey(keys[(start + 1) % 4]);
}

TEST_F(PlayKeysTest, TheKeyOfAnotherLaneIsATapBesideTheRow) {
  StartGame();
  OnManager& m = Open(AddSong("wrongkey", 120, Taps(8, 500)));
  StartWithKey(m, kLetters);
  OnSNote* tile = m.state().noteToTouch;
  ASSERT_TRUE(ScrollToLine(m, *tile));
  // The lane to the left, wrapping from 0 to 3, so it always differs from the tile's lane.
  const int wrong = (LaneOf(*tile) + 3) % 4;
  PressKey(kLetters[wrong]);
  Frames(1);
  EXPECT_TRUE(m.state().dead);
  EXPECT_TRUE(m.state().missedTap);
  // lineMissed counts lanes from -2 to 1: a wrong press in lane 1 gives -1.
  EXPECT_EQ(m.state().lineMissed, wrong - 2);
  ReleaseKey(kLetters[wrong]);
}

TEST_F(PlayKeysTest, ALanePressIsJudgedWhereTheRowStoodAtItsOwnMoment) {
  StartGame();
  // The first tile starts well above the view: pressing its lane then is a press in empty space.
  OnManager& m = Play(AddSong("lanetime", 120, Taps(6, 600, 4000)));
  Frames(2);
  ASSERT_NE(m.state().noteToTouch, nullptr);
  // Makes sure the first tile is more than a full view above the touch line, so the press below
  // meets no tile.
  ASSERT_GT(m.state().noteToTouch->Bottom(), m.TouchLineY() + m.state().activeHeight);
  m.PressLane(7, LaneOf(*m.state().noteToTouch));
  Frames(1);
  m.LiftLane(7);
  Frames(1);
  // A press in empty space neither ends the run nor counts as a tile.
  EXPECT_FALSE(m.state().dead);
  EXPECT_EQ(m.state().nTiles, 0);

  // Pressed late or early, and judged frames later: each counts at its own moment.
  for (const double earlyMs : {-40.0, 60.0}) {
    OnSNote* tile = m.state().noteToTouch;
    ASSERT_TRUE(ScrollToLine(m, *tile));
    Frames(3);
    // The third argument is the real time of the press, worked out from song time. The three
    // frames before it make the judgement run later than the moment being judged.
    m.PressLane(7, LaneOf(*tile), m.state().runClock.RealTimeAt(tile->time - earlyMs));
    Frames(1);
    m.LiftLane(7);
    Frames(1);
    ASSERT_TRUE(tile->touched) << earlyMs;
    // Offsets are negative for early and positive for late: earlyMs = -40 presses 40 ms after the
    // tile's time and must be recorded as +40.
    EXPECT_NEAR(m.state().hits.offsetsMs.back(), -earlyMs, 1) << earlyMs;
  }
  EXPECT_EQ(m.state().nTiles, 2);
  EXPECT_FALSE(m.state().dead);
}

// A key press's judgement follows its offset, the measure the result screen shows: on time is in
// the middle of the Perfect window, and the windows are the bands' at the song's tempo.
TEST_F(PlayKeysTest, AKeyPressIsJudgedByItsOffsetWithinTheWindowsOfTheTempo) {
  using Vellora::KeyRush::JudgementBands::WindowsAt;
  StartGame();
  for (const int bpm : {120, 200}) {
    // Seven tiles, one for each row of the table below; a new row needs another tile.
    OnManager& m = Play(AddSong("bands" + std::to_string(bpm), static_cast<float>(bpm), Taps(7, 800, 3000)));
    const auto windows = WindowsAt(m.state().unitsPerMs, m.state().activeHeight);
    // Keeps the rows apart: with a 15 ms margin, the presses just inside the window stay more than
    // 15 ms from on time.
    ASSERT_GT(windows.perfect, 30);
    constexpr float kMargin = 15;
    // Each limit is tried 15 ms to either side. A Perfect window of 60 ms, say, would be pressed
    // at 45 and 75 ms, early and late.
    const struct {
      float offsetMs;
      Judgement judged;
    } presses[] = {
        {0, Judgement::Perfect},
        {-(windows.perfect - kMargin), Judgement::Perfect},
        {windows.perfect - kMargin, Judgement::Perfect},
        {-(windows.perfect + kMargin), Judgement::Great},
        {windows.perfect + kMargin, Judgement::Great},
        {-(windows.greatEarly - kMargin), Judgement::Great},
        {-(windows.greatEarly + kMargin), Judgement::Cool},
    };
    for (const auto& press : presses) {
      OnSNote* tile = m.state().noteToTouch;
      ASSERT_NE(tile, nullptr);
      const double at = tile->time + press.offsetMs;
      // Waits until the song has reached the press time, so the press is never dated in the
      // future. The part of a frame that overshoots is made up for by passing the exact time.
      ASSERT_TRUE(Until([&] { return m.SongTimeMs() >= at; }));
      // A copy, not a reference, so the counters can be compared after the press.
      const auto before = m.state().hits;
      m.PressLane(7, LaneOf(*tile), m.state().runClock.RealTimeAt(at));
      Frames(1);
      m.LiftLane(7);
      Frames(1);
      ASSERT_TRUE(tile->touched) << bpm << " bpm, " << press.offsetMs << " ms";
      EXPECT_NEAR(m.state().hits.offsetsMs.back(), press.offsetMs, 1);
      // The judgement is read from the counter that grew. Cool is what remains when neither did,
      // which is why the tile must be known to be touched first.
      const Judgement judged = m.state().hits.perfect > before.perfect ? Judgement::Perfect
                               : m.state().hits.great > before.great   ? Judgement::Great
                                                                : Judgement::Cool;
      EXPECT_EQ(judged, press.judged) << bpm << " bpm, " << press.offsetMs << " ms";
    }
    EXPECT_FALSE(m.state().dead);
  }
}

TEST_F(PlayKeysTest, AKeyHeldDownHoldsALongTileUntilItIsReleased) {
  StartGame();
  OnManager& m = Open(AddSong("keyhold", 120, {{0, 1000}, {2500, 100}}));
  StartWithKey(m, kLetters);
  // The cast gives null for a tile that is not a long one, so the assertion also proves that a
  // 1000 ms note becomes an OnLong.
  auto* tile = dynamic_cast<Uni::OnLong*>(m.state().noteToTouch);
  ASSERT_NE(tile, nullptr);
  ASSERT_TRUE(ScrollToLine(m, *tile));
  PressKey(kLetters[LaneOf(*tile)]);
  Frames(1);
  ASSERT_TRUE(tile->Hold());
  // 30 frames held: 1000 units at 120 bpm.
  Frames(29);
  ReleaseKey(kLetters[LaneOf(*tile)]);
  Frames(1);
  EXPECT_FALSE(tile->Hold());
  // At 2 units per ms one frame is about 33 units, so 40 allows for roughly one frame of
  // difference.
  EXPECT_NEAR(tile->timeMs * m.state().unitsPerMs, 1000, 40);
  // One point for the hit plus one per 486 units held, rounded up: 960 units give 1446 / 486 =
  // 2.98, so 3, and 1000 give 3.06, so 4.
  EXPECT_EQ(m.state().score, static_cast<int>(std::ceil((tile->timeMs * m.state().unitsPerMs + 486) / 486)));
  EXPECT_GE(m.state().score, 3);
}

TEST_F(PlayKeysTest, KeysStayOffTheContinuePopup) {
  StartGame(50);
  OnManager& m = Play(AddSong("keyspopup", 120, Taps(10, 500)));
  // Nothing is pressed after the start, so the run ends by itself on a missed tile.
  ASSERT_TRUE(Until([&m] { return m.state().dead; }));
  ASSERT_TRUE(Until([this] { return Frontmost() == "Continue" && !stack().IsBusy(); }));
  for (const Key key : kLetters) {
    PressKey(key);
    ReleaseKey(key);
  }
  Frames(2);
  EXPECT_EQ(Frontmost(), "Continue");
  // The balance started at 50, so a key that bought a continue would show here.
  EXPECT_EQ(Diamonds(), 50);
}

TEST_F(PlayKeysTest, AutoplayHitsEveryTileAndHoldsLongOnesToTheirEnd) {
  StartGame();
  std::vector<NoteSpec> notes;
  // Every fifth note lasts 1200 ms while notes come every 400 ms, so the bot has to keep one tile
  // held while it taps the next ones.
  for (int i = 0; i < 45; ++i) notes.push_back({400.f * static_cast<float>(i), i % 5 == 4 ? 1200.f : 150.f});
  // A chord: two notes at once.
  notes.push_back({18000, 150});
  notes.push_back({18000, 150});
  OnManager& m = Open(AddSong("bot", 150, notes));
  // The test never taps the start tile, so the run has to get going with the bot alone.
  Bot(m).force = true;
  ASSERT_TRUE(Until([this] { return !opens["Finish"].empty(); }, 60 * 40));
  EXPECT_EQ(m.state().nTiles, 47);
  // 45 notes and the chord's two make 47: one press for each tile and none wasted.
  EXPECT_EQ(Bot(m).pressCount(), 47);
  EXPECT_EQ(m.state().nStars, 3);
  EXPECT_EQ(Uni::Static::Instance().countContinuePopup, 0);
  EXPECT_TRUE(portPopups.empty());
  // Every hold ran to its end: a long tile's score is its height in tile heights, rounded up, plus one.
  int expected = 0;
  // At 150 bpm a ms is 2.5 units: a 1200 ms note is 3000 units, and 3486 / 486 = 7.17 gives 8.
  // Nine of those and 38 taps add up to 110.
  for (const NoteSpec& n : notes)
    expected += n.durationMs < 400 ? 1 : static_cast<int>(std::ceil((n.durationMs * 2.5f + 486) / 486));
  EXPECT_GE(m.state().score, expected);
  // Leaves room for one extra point on each of the nine long tiles.
  EXPECT_LE(m.state().score, expected + 9);
}

TEST_F(PlayKeysTest, AutoplayGoesThroughTheTouchHandling) {
  StartGame();
  OnManager& m = Play(AddSong("nobypass", 120, Taps(10, 500)));
  Bot(m).force = true;
  // Touch handling is turned off while the bot keeps pressing. If its presses went straight to the
  // tiles, they would still be hit.
  Uni::RunStateAccess::Of(m).canTouch = false;
  ASSERT_TRUE(Until([&m] { return m.state().dead; }, 300));
  EXPECT_EQ(m.state().nTiles, 0);
  // Shows that the bot did press, so the zero tiles come from the presses being ignored.
  EXPECT_GT(Bot(m).pressCount(), 0);
}

TEST_F(PlayKeysTest, AutoplaySwitchedOffLiftsTheTilesItHolds) {
  StartGame();
  OnManager& m = Open(AddSong("handsoff", 120, {{0, 3000}, {6000, 100}}));
  Bot(m).force = true;
  // The null check ends the wait early if no tile is left to touch; the assertion below then tells
  // whether the long one is held.
  ASSERT_TRUE(Until([&m] { return m.state().noteToTouch == nullptr || (m.state().notes.front()->Hold()); }));
  OnSNote* hold = m.state().notes.front();
  ASSERT_TRUE(hold->Hold());
  Bot(m).force = false;
  Frames(2);
  EXPECT_FALSE(hold->Hold());
  // The part held before the switch still counts.
  EXPECT_GT(m.state().score, 0);
}

TEST_F(PlayKeysTest, AutoplayFollowsThePlayRequest) {
  StartGame();
  // Set before the screen opens; force is left alone here, so the request by itself must start the
  // bot.
  Vellora::KeyRush::GameManager::Instance().SessionData().autoplay = true;
  OnManager& m = Open(AddSong("request", 120, Taps(6, 500)));
  ASSERT_TRUE(Until([this] { return !opens["Finish"].empty(); }, 900));
  EXPECT_EQ(m.state().nTiles, 6);
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

TEST_F(PlayKeysTest, RAndAHeldBackspaceRestartTheRunButNotFromAPopupOrWhenRIsALaneKey) {
  StartGame();
  OnManager& m = Open(AddSong("restart", 120, Taps(12, 500)));
  // Uses EXPECT because ASSERT returns without a value and cannot stand in a lambda that returns a
  // count. It waits for loadedData first, since each restart has to be ready again before the
  // start key.
  const auto hitTwoAndCount = [&] {
    EXPECT_TRUE(Until([&m] { return m.state().loadedData; }));
    StartWithKey(m, kLetters);
    EXPECT_TRUE(m.state().started);
    for (int i = 0; i < 2; ++i) HitNext(m);
    return m.state().nTiles;
  };
  ASSERT_EQ(hitTwoAndCount(), 2);
  PressKey(Key::R);
  ReleaseKey(Key::R);
  Frames(2);
  EXPECT_EQ(m.state().nTiles, 0);
  EXPECT_FALSE(m.state().started);

  // A short Backspace is nothing; one held for most of a second starts again.
  ASSERT_EQ(hitTwoAndCount(), 2);
  PressKey(Key::Backspace);
  Frames(10);
  ReleaseKey(Key::Backspace);
  EXPECT_EQ(m.state().nTiles, 2);
  PressKey(Key::Backspace);
  // The cast drops any part of a frame, so two more frames take the hold past the limit.
  Frames(static_cast<int>(LaneKeys::kRestartHoldSeconds * 60) + 2);
  ReleaseKey(Key::Backspace);
  EXPECT_EQ(m.state().nTiles, 0);

  // Over the pause popup R belongs to the popup.
  ASSERT_EQ(hitTwoAndCount(), 2);
  PressKey(Key::Space);
  ReleaseKey(Key::Space);
  Frames(30);
  // A popup must really be in front, or the R press below would reach the run and prove nothing.
  ASSERT_NE(Frontmost(), stack().CurrentScreen());
  PressKey(Key::R);
  ReleaseKey(Key::R);
  EXPECT_EQ(m.state().nTiles, 2);
}

}  // namespace
}  // namespace play_test
