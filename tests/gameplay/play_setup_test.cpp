// Setting a run up: note file, audio, lead-in, tile kinds, scrolling, lane choice.
#include <algorithm>
#include <cmath>

#include "gameplay/play/OnSNote.h"
#include "platform/render/Label.h"
#include "play_fixture.h"

namespace play_test {
namespace {

using Uni::OnLong;
using Uni::OnSimp;

class PlaySetupTest : public PlayFixture {};

TEST_F(PlaySetupTest, LeadInPutsTheFirstTileOneTileHeightAboveTheLine) {
  struct Case {
    float bpm, firstMs, leadInSeconds;
  } cases[] = {
      {120, 0, 0.243f},   // 486 units at 2 units/ms
      {60, 100, 0.386f},  // 486 ms at 1 unit/ms, less the 100 ms the note already waits
      {120, 1000, 0},     // late enough without any
  };
  StartGame();
  int i = 0;
  for (const Case& c : cases) {
    const std::string id = "lead" + std::to_string(i++);
    OnManager& m = Open(AddSong(id, c.bpm, Taps(3, 600, c.firstMs)));
    EXPECT_NEAR(m.state().waitDuration, c.leadInSeconds, 1e-4) << id;
    EXPECT_NEAR(m.state().notes.front()->Bottom() - m.TouchLineY(), std::max(486.f, c.bpm / 60 * c.firstMs), 0.01f) << id;
  }
}

TEST_F(PlaySetupTest, OneBeatIsTheBoundaryBetweenTapAndHoldTiles) {
  StartGame();
  // 120 bpm: one beat is 500 ms, 2 units per ms.
  OnManager& m = Open(AddSong("kinds", 120, {{0, 499}, {1000, 500}, {2500, 1500}}));
  ASSERT_EQ(m.state().notes.size(), 3u);
  auto it = m.state().notes.begin();
  EXPECT_NE(dynamic_cast<OnSimp*>(*it), nullptr);
  EXPECT_FLOAT_EQ((*it)->height, 486);
  ++it;
  ASSERT_NE(dynamic_cast<OnLong*>(*it), nullptr);
  EXPECT_FLOAT_EQ((*it)->height, 1000);
  ++it;
  EXPECT_FLOAT_EQ((*it)->height, 3000);
  // Hit where drawn: the hit box covers the tile from its bottom edge to its top.
  EXPECT_FLOAT_EQ((*it)->collider->bounds().height, 3000);
  EXPECT_FLOAT_EQ((*it)->collider->bounds().y, (*it)->node().position().y);
}

// What the player sees meet the line is the tile's drawn body: its lowest edge must be the tile's
// bottom, for tap and hold tiles alike (the seam between tiles goes above a tap tile).
TEST_F(PlaySetupTest, EveryTileIsDrawnFromItsBottomEdge) {
  StartGame();
  OnManager& m = Open(AddSong("drawn", 120, {{0, 200}, {1000, 500}, {2500, 200}}));
  ASSERT_EQ(m.state().notes.size(), 3u);
  for (OnSNote* tile : m.state().notes) {
    const platform::Sprite* body = nullptr;
    if (auto* tap = dynamic_cast<OnSimp*>(tile)) body = tap->noteBg2;
    if (auto* hold = dynamic_cast<OnLong*>(tile)) body = hold->noteBg;
    ASSERT_NE(body, nullptr);
    const float lowest =
        body->node().position().y - body->size().y * std::fabs(body->node().lossyScale().y) * body->pivot().y;
    EXPECT_NEAR(lowest, tile->node().position().y, 0.01f) << tile->time;
    EXPECT_LT(lowest + body->size().y * std::fabs(body->node().lossyScale().y), tile->node().position().y + tile->height + 0.01f);
  }
}

TEST_F(PlaySetupTest, ViewScrollsAtTheTempoAndTilesMeetTheLineWithTheMusic) {
  StartGame();
  std::vector<NoteSpec> notes = Taps(40, 500, 0);
  WriteSilence(assets_ / "streaming" / "tempo.mp3", 30);
  OnManager& m = Play(AddSong("tempo", 90, notes, ""));
  EXPECT_FLOAT_EQ(m.state().unitsPerMs, 1.5f);
  const float y0 = m.noteCamera->node().localPosition().y;
  Frames(15);
  EXPECT_NEAR(m.noteCamera->node().localPosition().y - y0, 375, 0.5f);

  // The view and the music tell the same song time: a tile's bottom is on the touch line when the
  // music is at its note. Checked every frame, through hits, for ten seconds.
  float worst = 0;
  int frames = 0;
  for (int frame = 0; frame < 600; ++frame) {
    OnSNote* next = m.state().noteToTouch;
    ASSERT_NE(next, nullptr);
    if (next->Bottom() <= m.TouchLineY()) {
      Down(1, OnTile(m, *next));
      Up(1);
    } else {
      Frames(1);
    }
    ASSERT_FALSE(m.state().dead);
    if (!m.MusicPlaying()) continue;
    const float viewMs = m.noteCamera->node().localPosition().y / m.state().unitsPerMs - 1000 * m.state().waitDuration;
    worst = std::max(worst, std::fabs(static_cast<float>(Music().PositionMs(m.state().musicID)) - viewMs));
    ++frames;
  }
  EXPECT_GT(frames, 500);
  EXPECT_LE(worst, 2.f);
}

// The lane rule itself has its own table (lane_choice_test); this checks the play screen hands it
// the lanes its long tiles really cover.
TEST_F(PlaySetupTest, WithEveryOtherLaneCoveredTilesStillNeverOverlap) {
  StartGame();
  // Three long tiles side by side, then a tap while all three still reach above it.
  OnManager& m = Play(AddSong("crowded", 120, {{0, 3000}, {10, 3000}, {20, 3000}, {500, 100}, {4000, 100}}));
  std::vector<OnSNote*> tiles(m.state().notes.begin(), m.state().notes.end());
  ASSERT_GE(tiles.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    const OnSNote& a = *tiles[3];
    const OnSNote& b = *tiles[i];
    const bool sameLane = LaneOf(a) == LaneOf(b);
    const bool overlap = a.Bottom() < b.Top() && b.Bottom() < a.Top();
    EXPECT_FALSE(sameLane && overlap) << "tap tile over long tile " << i;
  }
}

TEST_F(PlaySetupTest, ANoteFileThatDoesNotReadShowsTheMessageAndLaterTheHomeButton) {
  StartGame();
  WriteNoteFile("broken", "{\"bpm\": \"fast\"}");
  WriteNoteFile("still", "{\"bpm\": 0, \"notes\": []}");
  for (SongPtr song : {Song("absent"), Song("broken"), Song("still"), SongPtr()}) {
    OnManager& m = Open(song, false);
    Frames(2);
    EXPECT_FALSE(m.state().isInit);
    EXPECT_TRUE(m.loading->activeInHierarchy());
    EXPECT_EQ(m.txtMessLoading->text(), Text("er_parse_song_failed"));
    EXPECT_FALSE(m.btnHomeOnly->activeSelf());
    Seconds(1.25);
    EXPECT_TRUE(m.btnHomeOnly->activeSelf());
    EXPECT_FALSE(m.btnWhenError->activeSelf());
  }
}

TEST_F(PlaySetupTest, MissingPackagedAudioPlaysTheRunWithoutMusic) {
  StartGame();
  OnManager& m = Play(AddSong("silent", 120, Taps(6, 500), ""));
  EXPECT_EQ(m.state().musicID, platform::MusicPlayer::kNoTrack);
  for (int i = 0; i < 6; ++i) HitNext(m);
  EXPECT_EQ(m.state().nTiles, 6);
  EXPECT_TRUE(Until([this] { return !opens["Finish"].empty(); }, 600));
}

TEST_F(PlaySetupTest, SongWithoutNotesFinishesWithAnEmptyBar) {
  StartGame();
  OnManager& m = Play(AddSong("empty", 120, {}));
  EXPECT_EQ(m.progressBar->value(), 0);
  m.UpdateProgressBar();
  EXPECT_EQ(m.progressBar->value(), 0);
  EXPECT_TRUE(m.state().finished);
  Seconds(4.8);
  EXPECT_TRUE(opens["Finish"].empty());
  Seconds(0.3);
  ASSERT_EQ(opens["Finish"].size(), 1u);
  EXPECT_EQ(std::any_cast<OnManager*>(opens["Finish"][0]), &m);
}

TEST_F(PlaySetupTest, TheStartBannerShowsTheSongAndItsBestResult) {
  StartGame();
  auto& best = Vellora::Utils::HighScoreManager::Instance();
  best.UpdateHighScore("banner", 42, Vellora::Utils::ScoreType::Score);
  best.UpdateHighScore("banner", 2, Vellora::Utils::ScoreType::Star);
  OnManager& m = Open(AddSong("banner", 120, Taps(4, 500)));
  EXPECT_TRUE(m.bannerStart->activeSelf());
  EXPECT_EQ(m.lbSongName->text(), "Song banner");
  EXPECT_EQ(m.lbAuthor->text(), "Traditional");
  EXPECT_EQ(m.lbHighScore->text(), Text("high_score") + ": 42");
  ASSERT_EQ(m.starHighScore.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(m.starHighScore[i]->children().front()->activeSelf(), i < 2) << i;
  // The start tile stands on the touch line below the first tile, in its lane.
  EXPECT_FLOAT_EQ(m.startNote->localPosition().y, m.TouchLineY());
  EXPECT_FLOAT_EQ(m.startNote->localPosition().x, m.state().notes.front()->node().localPosition().x);
  TapStart(m);
  EXPECT_FALSE(m.bannerStart->activeSelf());
  EXPECT_FALSE(m.startNote->activeSelf());
}

TEST_F(PlaySetupTest, ReplayOnTheCachedScreenStartsClean) {
  StartGame();
  SongPtr song = AddSong("again", 120, Taps(9, 500));
  OnManager& m = Play(song);
  for (int i = 0; i < 3; ++i) HitNext(m);
  ASSERT_EQ(m.state().nStars, 1);
  const int firstTrack = m.state().musicID;
  GoTo("Music_");
  OnManager& again = Open(song, false);
  ASSERT_EQ(&again, &m);
  Frames(2);
  EXPECT_FALSE(m.state().loadedData);
  EXPECT_TRUE(m.loading->activeSelf());
  ASSERT_TRUE(Until([&m] { return m.state().loadedData; }));
  EXPECT_EQ(m.state().nTiles, 0);
  EXPECT_EQ(m.state().nStars, 0);
  EXPECT_EQ(m.scoreLabel->text(), "0");
  EXPECT_FALSE(m.sprStar1->node().activeSelf());
  EXPECT_TRUE(m.sprMain->node().activeSelf());
  for (platform::Node* s : m.listStarActive) EXPECT_FALSE(s->activeSelf());
  // The old run's track is let go: a cached screen plays many songs.
  EXPECT_NE(m.state().musicID, firstTrack);
  EXPECT_EQ(Music().PositionMs(firstTrack), -1);
}

}  // namespace
}  // namespace play_test
