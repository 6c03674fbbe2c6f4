// Fingers on the field: which tile counts, the wrong tap, judgement, tap and hold scores, stars.
#include <cmath>

#include "gameplay/play/OnSNote.h"
#include "gameplay/play/PlayEffects.h"
#include "platform/render/Label.h"
#include "platform/ui/Animation.h"
#include "play_fixture.h"

namespace play_test {
namespace {

using Uni::DeadStatus;
using Uni::JudgementFx;

class PlayTouchTest : public PlayFixture {
 protected:
  OnSNote* NthTile(OnManager& m, size_t n) {
    if (n >= m.state().notes.size()) return nullptr;
    return *std::next(m.state().notes.begin(), static_cast<long>(n));
  }
  // The screen point at viewport height `v` in the tile's lane.
  platform::Vec2 AtViewport(OnManager& m, const OnSNote& tile, float v) {
    return FieldPoint(m, {tile.node().localPosition().x, FieldYAtViewport(m, v)});
  }
};

TEST_F(PlayTouchTest, JudgementFollowsTheHeightOfTheTouch) {
  struct Case {
    float m;
    const char* word;
  } cases[] = {{0.38f, "Perfect"}, {0.40f, "Great"}, {0.45f, "Great"}, {0.46f, "Cool"},
               {0.10f, "Great"},   {0.14f, "Perfect"}, {0.25f, "Perfect"}};
  StartGame();
  OnManager& m = Play(AddSong("judge", 120, Taps(12, 600)));
  for (const Case& c : cases) {
    OnSNote* tile = m.state().noteToTouch;
    ASSERT_NE(tile, nullptr);
    // Wait until the tile covers that height, then touch there.
    ASSERT_TRUE(Until([&] { return tile->Bottom() <= FieldYAtViewport(m, c.m) - 20; }));
    Down(1, AtViewport(m, *tile, c.m));
    ASSERT_TRUE(tile->touched) << c.m;
    const std::string word = m.vfxTextPerfect->isPlaying() ? "Perfect"
                             : m.vfxTextGreat->isPlaying() ? "Great"
                             : m.vfxTextCool->isPlaying()  ? "Cool"
                                                           : "none";
    EXPECT_EQ(word, c.word) << "m = " << c.m;
    // One word at a time, and sparks only with Perfect and Great.
    const int words = m.vfxTextPerfect->isPlaying() + m.vfxTextGreat->isPlaying() + m.vfxTextCool->isPlaying();
    EXPECT_EQ(words, 1);
    EXPECT_EQ(m.vfxPerfect->node().activeSelf(), word == "Perfect");
    EXPECT_EQ(m.vfxGreat->node().activeSelf(), word == "Great");
    Up(1);
  }
  EXPECT_FALSE(m.state().dead);
}

TEST_F(PlayTouchTest, ATapCountsWhereTheFingerLandsAndScoresWhenItLifts) {
  StartGame();
  OnManager& m = Play(AddSong("tap", 120, Taps(6, 500)));
  OnSNote* first = m.state().noteToTouch;
  ASSERT_TRUE(ScrollToLine(m, *first));
  Down(3, OnTile(m, *first));
  EXPECT_TRUE(first->touched);
  EXPECT_EQ(m.state().nTiles, 1);
  EXPECT_FLOAT_EQ(m.progressBar->value(), 1.f / 6);
  EXPECT_EQ(m.state().score, 0);
  EXPECT_NE(m.state().noteToTouch, first);
  // Pressed: the tile shows as a faint shadow.
  auto* simple = dynamic_cast<Uni::OnSimp*>(first);
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->noteBg2->node().color(), Uni::OnSimp::PRESSED_COLOR);
  Up(3);
  EXPECT_EQ(m.state().score, 1);
  EXPECT_EQ(m.scoreLabel->text(), "1");
  EXPECT_TRUE(m.anmScoreDisplay->IsPlaying("Score"));
  // A second lift of the same finger adds nothing.
  Up(3);
  EXPECT_EQ(m.state().score, 1);
}

TEST_F(PlayTouchTest, OnlyTheLowestUnhitTileCounts) {
  StartGame();
  OnManager& m = Play(AddSong("order", 120, Taps(8, 400)));
  OnSNote* first = m.state().noteToTouch;
  OnSNote* second = NthTile(m, 1);
  ASSERT_TRUE(ScrollToLine(m, *first));
  // The tile above: nothing at all.
  Tap(1, OnTile(m, *second));
  EXPECT_FALSE(second->touched);
  EXPECT_EQ(m.state().nTiles, 0);
  EXPECT_FALSE(m.state().dead);
  // Empty space far above the row to be hit (and beside the tile above): forgiven.
  const int other = (LaneOf(*first) + 2) % 4;
  Tap(2, FieldPoint(m, {OnManager::LaneCenterX(other), m.noteCamera->node().localPosition().y + 900}));
  EXPECT_FALSE(m.state().dead);
  EXPECT_EQ(m.state().noteToTouch, first);
}

TEST_F(PlayTouchTest, ATapBesideTheRowToBeHitFailsWithTheMarkerOnTheTappedLane) {
  StartGame();
  for (int tapped = 0; tapped < 4; ++tapped) {
    OnManager& m = Play(AddSong("beside" + std::to_string(tapped), 120, Taps(6, 800)));
    OnSNote* tile = m.state().noteToTouch;
    if (LaneOf(*tile) == tapped) continue;  // that lane is the tile's: the wrong tap needs another
    ASSERT_TRUE(ScrollToLine(m, *tile));
    Down(1, FieldPoint(m, {OnManager::LaneCenterX(tapped), tile->Bottom() + 200}));
    EXPECT_TRUE(m.state().dead);
    EXPECT_TRUE(m.state().missedTap);
    EXPECT_EQ(m.state().deadStatus, DeadStatus::MOVING);
    EXPECT_EQ(m.state().lineMissed, tapped - 2);
    ASSERT_TRUE(m.deadNote->node().activeSelf());
    EXPECT_FLOAT_EQ(m.deadNote->node().localPosition().x, OnManager::LaneCenterX(tapped));
    EXPECT_FLOAT_EQ(m.deadNote->node().localPosition().y, tile->Bottom() + tile->height / 2);
    EXPECT_TRUE(m.vfxTextMiss->isPlaying());
    EXPECT_FALSE(tile->touched);
    Up(1);
  }
}

TEST_F(PlayTouchTest, AWrongTapEndsTheFrameItsTouchesCameIn) {
  StartGame();
  OnManager& m = Play(AddSong("twohands", 120, Taps(6, 800)));
  OnSNote* tile = m.state().noteToTouch;
  ASSERT_TRUE(ScrollToLine(m, *tile));
  const int wrong = (LaneOf(*tile) + 1) % 4;
  game().input().PushTouch(1, FieldPoint(m, {OnManager::LaneCenterX(wrong), tile->Bottom() + 200}),
                           platform::TouchPhase::Began);
  game().input().PushTouch(2, OnTile(m, *tile), platform::TouchPhase::Began);
  Frames(1);
  // The hit in the same frame must not revive the run it just lost.
  EXPECT_TRUE(m.state().dead);
  EXPECT_FALSE(tile->touched);
  EXPECT_EQ(m.state().nTiles, 0);
}

TEST_F(PlayTouchTest, AHoldScoresOneTileHeightMoreThanTheDistanceHeld) {
  struct Case {
    int heldFrames;  // 120 bpm: 100/3 units a frame
    int score;
  } cases[] = {{3, 2}, {18, 3}};
  StartGame();
  int i = 0;
  for (const Case& c : cases) {
    OnManager& m = Play(AddSong("hold" + std::to_string(i++), 120, {{0, 2000}, {3000, 100}}));
    auto* tile = dynamic_cast<Uni::OnLong*>(m.state().noteToTouch);
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(ScrollToLine(m, *tile));
    // Within one tile height of its bottom: no credit on landing.
    Down(4, OnTile(m, *tile, 120));
    EXPECT_FLOAT_EQ(tile->timeMs, 0);
    EXPECT_TRUE(tile->noteTail->node().activeSelf());
    EXPECT_TRUE(tile->noteHead->activeSelf());
    EXPECT_TRUE(tile->blinkAnimation->activeSelf());
    Frames(c.heldFrames - 1);
    Up(4);
    EXPECT_NEAR(tile->timeMs * m.state().unitsPerMs, 100.f / 3 * static_cast<float>(c.heldFrames), 0.5f);
    EXPECT_EQ(m.state().score, c.score) << c.heldFrames << " frames";
    EXPECT_FALSE(tile->blinkAnimation->activeSelf());
  }
}

TEST_F(PlayTouchTest, AHoldFillsUpAndShowsFullOnceNearItsTop) {
  StartGame();
  OnManager& m = Play(AddSong("fill", 120, {{0, 1000}, {3000, 100}}));
  auto* tile = dynamic_cast<Uni::OnLong*>(m.state().noteToTouch);
  ASSERT_NE(tile, nullptr);
  ASSERT_FLOAT_EQ(tile->height, 2000);
  ASSERT_TRUE(ScrollToLine(m, *tile));
  Down(4, OnTile(m, *tile, 100));
  // The fill starts 366 tall, 120 below the head.
  EXPECT_NEAR(tile->noteTail->node().localScale().y, 366 + tile->timeMs * m.state().unitsPerMs, 0.5f);
  EXPECT_NEAR(tile->noteHead->localPosition().y - tile->noteTail->node().localScale().y, 120, 0.5f);
  Frames(20);
  const float fill = tile->noteTail->node().localScale().y;
  EXPECT_NEAR(fill, 366 + tile->timeMs * m.state().unitsPerMs, 0.5f);
  EXPECT_NEAR(tile->noteTail->node().localPosition().y, fill / 2, 0.5f);
  // Past 120 below the top: full, head and glow gone.
  ASSERT_TRUE(Until([&] { return tile->timeMs * m.state().unitsPerMs + 366 > 2000 - 120; }));
  Frames(1);
  EXPECT_FLOAT_EQ(tile->noteTail->node().localScale().y, 2000);
  EXPECT_FALSE(tile->noteHead->activeSelf());
  Up(4);
  EXPECT_EQ(m.state().score, static_cast<int>(std::ceil((tile->timeMs * m.state().unitsPerMs + 486) / 486)));
}

TEST_F(PlayTouchTest, ATouchHighOnAHoldTileIsCreditedWithThePartBelowIt) {
  StartGame();
  OnManager& m = Play(AddSong("credit", 120, {{0, 2000}, {3000, 100}}));
  auto* tile = dynamic_cast<Uni::OnLong*>(m.state().noteToTouch);
  ASSERT_TRUE(ScrollToLine(m, *tile));
  Down(4, OnTile(m, *tile, 800));
  // The finger lands a frame of scrolling higher on the tile (100/3 units): the part of the 4000
  // units more than one tile height below it is that share of its 2000 ms.
  EXPECT_NEAR(tile->timeMs, 2000 * (800.f + 100.f / 3 - 486) / 4000, 1.0f);
}

TEST_F(PlayTouchTest, ASecondFingerHitsTheNextTileWhileTheFirstHolds) {
  StartGame();
  OnManager& m = Play(AddSong("twofingers", 120, {{0, 1500}, {300, 100}, {2500, 100}}));
  auto* hold = dynamic_cast<Uni::OnLong*>(m.state().noteToTouch);
  ASSERT_NE(hold, nullptr);
  OnSNote* tap = NthTile(m, 1);
  ASSERT_TRUE(ScrollToLine(m, *hold));
  Down(1, OnTile(m, *hold, 100));
  ASSERT_TRUE(ScrollToLine(m, *tap));
  Down(2, OnTile(m, *tap));
  EXPECT_EQ(m.state().nTiles, 2);
  EXPECT_EQ(m.state().holdNotes.size(), 2u);
  Up(2);
  EXPECT_EQ(m.state().score, 1);
  EXPECT_TRUE(hold->Hold());
  Up(1);
  EXPECT_GT(m.state().score, 2);
  EXPECT_TRUE(m.state().holdNotes.empty());
}

TEST_F(PlayTouchTest, AHoldKeptPastTheViewScoresNothing) {
  StartGame();
  OnManager& m = Play(AddSong("overhold", 120, {{0, 500}, {4000, 100}}));
  OnSNote* hold = m.state().noteToTouch;
  ASSERT_TRUE(ScrollToLine(m, *hold));
  Down(1, OnTile(m, *hold, 100));
  ASSERT_TRUE(Until([&] { return m.state().holdNotes.empty(); }));
  EXPECT_FALSE(m.state().dead);
  Up(1);
  EXPECT_EQ(m.state().score, 0);
  EXPECT_EQ(m.state().nTiles, 1);
}

TEST_F(PlayTouchTest, StarsComeAtEachThirdAndStopAtThree) {
  struct Case {
    int notes;
    std::vector<int> starAt;  // tiles hit when each star came
  } cases[] = {{30, {10, 20, 30}}, {31, {10, 20, 30}}, {5, {1, 2, 3}}, {8, {2, 4, 6}}};
  StartGame();
  int i = 0;
  for (const Case& c : cases) {
    OnManager& m = Play(AddSong("stars" + std::to_string(i++), 240, Taps(c.notes, 260)));
    std::vector<int> at;
    for (int hit = 1; hit <= c.notes; ++hit) {
      const int before = m.state().nStars;
      HitNext(m);
      if (m.state().nStars != before) at.push_back(m.state().nTiles);
    }
    EXPECT_EQ(at, c.starAt) << c.notes << " notes";
    EXPECT_EQ(m.state().nStars, 3);
    for (platform::Node* s : m.listStarActive) EXPECT_TRUE(s->activeSelf());
  }
}

}  // namespace
}  // namespace play_test
