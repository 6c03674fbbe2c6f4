// A run's tape: what a played run records, and a replay of it judged again by the play screen
// to the very same result, deaths and continues included.
#include <memory>
#include <tuple>
#include <utility>

#include "gameplay/play/PressMarks.h"
#include "gameplay/replay/ReplayStore.h"
#include "platform/storage/Storage.h"
#include "play_fixture.h"

namespace play_test {
namespace {

using Uni::DeadStatus;
using Uni::Replay;
using Uni::ReplayEvent;
using Uni::ReplayStore;

class ReplayRunTest : public PlayFixture {
 protected:
  bool PopupShown() { return Frontmost() == "Continue" && !stack().IsBusy(); }
  bool Ended(const OnManager& m) { return m.RunEnded(); }

  // Taps the tile to be hit `earlyMs` before (negative: after) it reaches the touch line.
  void TapOffBeat(OnManager& m, double earlyMs, int finger = 1) {
    OnSNote* tile = m.state().noteToTouch;
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(Until([&] { return m.SongTimeMs() >= tile->time - earlyMs; }));
    Tap(finger, OnTile(m, *tile));
  }

  struct Outcome {
    int score, tiles, stars, perfect, great, cool;
    std::vector<double> offsets;
    bool operator==(const Outcome&) const = default;
  };
  static Outcome Of(const OnManager& m) {
    return {m.state().score, m.state().nTiles, m.state().nStars, m.state().hits.perfect, m.state().hits.great, m.state().hits.cool, m.state().hits.offsetsMs};
  }
};

TEST_F(ReplayRunTest, AReplayOfARunThatDiesAndContinuesJudgesToTheSameResult) {
  StartGame(20);
  WriteSilence(assets_ / "streaming" / "tape.mp3", 40);
  std::vector<NoteSpec> notes = Taps(6, 450);
  notes.push_back({2700, 900});  // a hold, let go early
  for (const NoteSpec& n : Taps(6, 430, 3800)) notes.push_back(n);
  const SongPtr song = AddSong("tape", 110, notes, "");

  OnManager& m = Play(song);
  // Early, late, and later still: three judgements and offsets that are not zero.
  for (double early : {40.0, -25.0, 70.0, 0.0, -60.0, 15.0}) TapOffBeat(m, early);
  OnSNote* hold = m.state().noteToTouch;
  ASSERT_TRUE(hold && dynamic_cast<Uni::OnLong*>(hold));
  ASSERT_TRUE(ScrollToLine(m, *hold));
  Down(2, OnTile(m, *hold));
  Seconds(0.37);
  Up(2);
  // A tap beside the row fails the run; a paid continue and a hit revive it.
  OnSNote* next = m.state().noteToTouch;
  ASSERT_TRUE(ScrollToLine(m, *next));
  const int wrong = (LaneOf(*next) + 2) % 4;
  Tap(3, FieldPoint(m, {OnManager::LaneCenterX(wrong), next->Bottom() + 100}));
  ASSERT_TRUE(m.state().dead);
  ASSERT_TRUE(Until([this] { return PopupShown(); }));
  Popup()->ContinueGame();
  ASSERT_TRUE(Until([&m] { return m.state().deadStatus == DeadStatus::REVIVED; }));
  Seconds(0.3);
  Tap(1, OnTile(m, *m.state().noteToTouch));
  ASSERT_FALSE(m.state().dead);
  for (double early : {30.0, -35.0, 5.0, 50.0}) TapOffBeat(m, early);
  // Then the rest scrolls off: the second failure, and the popup declined this time.
  ASSERT_TRUE(Until([&m] { return m.state().dead; }));
  ASSERT_TRUE(Until([this] { return PopupShown(); }));
  Popup()->FinishGame();
  ASSERT_TRUE(Until([&] { return Ended(m); }));

  const Outcome played = Of(m);
  EXPECT_GT(played.perfect, 0);
  EXPECT_GT(played.great + played.cool, 0);
  ASSERT_FALSE(m.state().replayPath.empty());
  std::string why;
  const std::optional<Replay> kept = ReplayStore::Load(m.state().replayPath, &why);
  ASSERT_TRUE(kept) << why;
  EXPECT_EQ(kept->events, m.state().tape.recording().events);
  EXPECT_EQ(kept->result.score, played.score);
  EXPECT_EQ(kept->result.tilesHit, played.tiles);
  int continues = 0;
  for (const ReplayEvent& e : kept->events) continues += e.kind == ReplayEvent::Kind::Continue;
  EXPECT_EQ(continues, 1);

  // Watched: no taps from here, no diamonds spent, the same result.
  const int diamonds = Diamonds();
  ReplayStore::Instance().Queue(std::make_shared<const Replay>(*kept), m.state().replayPath);
  OnManager& again = Open(song);
  ASSERT_TRUE(again.Watching());
  // Skipped on across the failure and its continue, and back over them: the same run all the same.
  ASSERT_TRUE(Until([&] { return again.SongTimeMs() >= 1000; }));
  for (platform::Key key : {platform::Key::Right, platform::Key::Right, platform::Key::Left}) {
    PressKey(key);
    ReleaseKey(key);
  }
  ASSERT_TRUE(Until([&] { return Ended(again); }, 4000));
  EXPECT_EQ(Of(again), played);
  EXPECT_EQ(Diamonds(), diamonds);
  // A watched run keeps no replay of its own.
  EXPECT_TRUE(again.state().replayPath.empty());
}

// Watching: the replayed presses are drawn where they land, Space holds the replay without the
// popup and lets it go on at once, and the result is the recorded one all the same.
TEST_F(ReplayRunTest, AWatchedRunShowsItsPressesAndSpaceHoldsItWithoutChangingTheResult) {
  StartGame();
  WriteSilence(assets_ / "streaming" / "watch.mp3", 20);
  const SongPtr song = AddSong("watch", 120, Taps(8, 500), "");
  OnManager& m = Play(song);
  while (m.state().noteToTouch && !m.state().dead) HitNext(m);
  ASSERT_TRUE(Until([&] { return Ended(m); }, 2000));
  const Outcome played = Of(m);
  ASSERT_EQ(played.tiles, 8);

  ASSERT_TRUE(ReplayStore::Instance().QueueKept("watch"));
  OnManager& again = Open(song);
  ASSERT_TRUE(again.Watching());
  ASSERT_NE(again.pressMarks, nullptr);
  EXPECT_EQ(again.pressMarks->Shown(), 0);
  ASSERT_TRUE(Until([&] { return again.state().nTiles >= 3; }));
  EXPECT_GT(again.pressMarks->Shown(), 0);

  PressKey(platform::Key::Space);
  ReleaseKey(platform::Key::Space);
  EXPECT_TRUE(again.IsRunPaused());
  const double heldAt = again.SongTimeMs();
  const int tilesAt = again.state().nTiles;
  Seconds(1);
  EXPECT_EQ(Frontmost(), "OnManager") << "no popup over a watched run";
  EXPECT_DOUBLE_EQ(again.SongTimeMs(), heldAt);
  EXPECT_EQ(again.state().nTiles, tilesAt);
  PressKey(platform::Key::Space);
  ReleaseKey(platform::Key::Space);
  Frames(2);
  EXPECT_FALSE(again.IsRunPaused()) << "a watched run goes on without a 3-2-1";
  ASSERT_TRUE(Until([&] { return Ended(again); }, 3000));
  EXPECT_EQ(Of(again), played);
}

// Watching, Right skips 5 s on and Left 5 s back (the run played again from its start, unseen):
// the view lands that far away, and the result is the recorded one whatever the skips.
TEST_F(ReplayRunTest, SkippingAWatchedRunOnAndBackKeepsItsResult) {
  StartGame();
  WriteSilence(assets_ / "streaming" / "skip.mp3", 30);
  const SongPtr song = AddSong("skip", 120, Taps(36, 500), "");
  OnManager& m = Play(song);
  for (double early : {40.0, -25.0, 70.0, 0.0, -60.0, 15.0})
    for (int i = 0; i < 6 && m.state().noteToTouch && !m.state().dead; ++i) TapOffBeat(m, early);
  ASSERT_TRUE(Until([&] { return Ended(m); }, 3000));
  const Outcome played = Of(m);
  ASSERT_EQ(played.tiles, 36);

  ASSERT_TRUE(ReplayStore::Instance().QueueKept("skip"));
  OnManager& again = Open(song);
  ASSERT_TRUE(again.Watching());
  ASSERT_TRUE(Until([&] { return again.SongTimeMs() >= 2000; }));
  // Frames the run moved by, and its song time moved by, over the key's press and release.
  auto skip = [&](platform::Key key) {
    const int frame = static_cast<int>(again.RunFrame());
    const double ms = again.SongTimeMs();
    PressKey(key);
    ReleaseKey(key);
    return std::pair{static_cast<int>(again.RunFrame()) - frame, again.SongTimeMs() - ms};
  };
  auto [frames, ms] = skip(platform::Key::Right);
  EXPECT_NEAR(frames, 302, 2);
  EXPECT_NEAR(ms, 5000, 50);
  EXPECT_GE(again.state().nTiles, 12);
  EXPECT_FALSE(again.IsRunPaused());
  // The music goes on from the new song time.
  EXPECT_TRUE(again.MusicPlaying());
  EXPECT_NEAR(Music().PositionMs(again.state().musicID), again.SongTimeMs(), 100);
  std::tie(frames, ms) = skip(platform::Key::Left);
  EXPECT_NEAR(frames, -298, 2);
  EXPECT_NEAR(ms, -5000, 50);
  Seconds(1);
  // Back past the start: the run from its beginning again, waiting in its lead-in.
  skip(platform::Key::Left);
  EXPECT_LT(again.RunFrame(), 5u);
  EXPECT_LT(again.SongTimeMs(), 0);
  std::tie(frames, ms) = skip(platform::Key::Right);
  EXPECT_NEAR(frames, 302, 2);
  ASSERT_TRUE(Until([&] { return Ended(again); }, 3000));
  EXPECT_EQ(Of(again), played);
}

TEST_F(ReplayRunTest, TheStoreKeepsTheLastTwentyRunsAndEachSongsBestOutsidePractice) {
  StartGame();
  ReplayStore& store = ReplayStore::Instance();
  auto run = [](const std::string& id, int score, bool practice = false) {
    Replay r;
    r.storeID = id;
    r.practice = practice;
    r.result.score = score;
    return r;
  };
  const std::filesystem::path first = store.Keep(run("a", 50));
  store.Keep(run("a", 40));
  store.Keep(run("a", 90, true));
  for (int i = 0; i < ReplayStore::kKeepLast - 1; ++i) store.Keep(run("b/../c", i));
  EXPECT_FALSE(std::filesystem::exists(first));
  int kept = 0;
  for (const auto& f : std::filesystem::directory_iterator(game().storage().Resolve(ReplayStore::kFolder)))
    kept += f.path().filename().string().starts_with("run-");
  EXPECT_EQ(kept, ReplayStore::kKeepLast);

  const auto best = store.BestOf("a");
  ASSERT_TRUE(best);
  EXPECT_EQ(ReplayStore::Load(*best)->result.score, 50);
  // A song id is not a path: its best stays inside the folder.
  ASSERT_TRUE(store.BestOf("b/../c"));
  EXPECT_EQ(store.BestOf("b/../c")->parent_path(), game().storage().Resolve(ReplayStore::kFolder));
  EXPECT_EQ(ReplayStore::Load(*store.BestOf("b/../c"))->result.score, ReplayStore::kKeepLast - 2);
}

}  // namespace
}  // namespace play_test
