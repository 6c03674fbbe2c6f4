/*
 * Checks how a song's note lists become playable tiles: which notes make a tile, what kind and
 * score it gets, and which sounds it plays. The builder tests make a small level by hand or from
 * MIDI bytes, run BuildTilesNow and inspect the list it returns. The routine tests step
 * SongLoader::Parse on an engine instead, because progress and completion arrive as frames pass.
 * Two searches for a tile's sounds, Walk and Indexed, are held to the same result.
 */
#include "song/tiles/TileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "MidiWriter.h"
#include "song/cache/FileSystem.h"
#include "song/loader/SongLoader.h"
#include "support/EngineFixture.h"

namespace {

using namespace Vellora::KeyRush;

struct N {
  int32_t tick;
  int32_t duration;
};

NotePtr MidiNote(int32_t tick, int32_t duration, int32_t id = 60) {
  // One tick is 1/960 s, so equal ticks mean equal start times.
  return MakeNote(static_cast<float>(tick) / 960.0f, id, static_cast<float>(duration) / 960.0f, duration, tick, 0, 1.0f);
}

// Playback notes get id 70 and tile notes 60, so a sound can be told from the note that made the
// tile. Leaving playback out gives an empty list, not a null one. dicNotePlay stays unset, unlike
// in a track text level.
LevelPtr MidiLevel(int32_t ticksPerTile, const std::vector<N>& notes, const std::vector<N>& playback = {}) {
  auto level = std::make_shared<LevelDataModel>();
  auto song = std::make_shared<SongDataModel>();
  song->storeID = "test_song";
  song->ticksPerTile = ticksPerTile;
  level->songData = song;
  level->noteData = std::make_shared<NoteList>();
  level->playbackData = std::make_shared<NoteList>();
  for (const auto& n : notes) level->noteData->push_back(MidiNote(n.tick, n.duration));
  for (const auto& n : playback) level->playbackData->push_back(MidiNote(n.tick, n.duration, 70));
  return level;
}

std::vector<int32_t> Ticks(const NoteList& notes) {
  std::vector<int32_t> out;
  for (const auto& n : notes) out.push_back(n->tickAppear);
  return out;
}

TEST(TileBuilder, LengthClassesAndScoresOfAMidiSong) {
  struct Case {
    int32_t duration;
    bool makesTile;
    TileType type;
    int32_t score;
  } cases[] = {
      {419, false, TileType::Normal, 0},  {420, true, TileType::Normal, 1},    {540, true, TileType::Normal, 1},
      {541, true, TileType::LongNote, 1}, {720, true, TileType::LongNote, 2},  // 1.5 rounds to 2
      {1200, true, TileType::LongNote, 2},                                      // 2.5 rounds to 2 as well
      {1680, true, TileType::LongNote, 4},                                      // 3.5 rounds to 4
  };
  // At 480 ticks per tile the limits 420 and 540 both belong to the normal class, so 419 makes
  // nothing and 541 is long. A long tile scores its length in tiles, 541 / 480 = 1.13 giving 1,
  // and halves go to the even neighbour, which is why 2.5 gives 2 but 3.5 gives 4.
  for (const auto& c : cases) {
    auto level = MidiLevel(480, {{0, c.duration}}, {{0, c.duration}});
    TileBuilder builder(level);
    EXPECT_EQ(builder.minTickPerTile(), 420);
    EXPECT_EQ(builder.maxTickPerTile(), 540);
    const TileList tiles = BuildTilesNow(level);
    ASSERT_EQ(tiles.size(), c.makesTile ? 1u : 0u) << c.duration;
    if (!c.makesTile) continue;
    EXPECT_EQ(tiles[0].type, c.type) << c.duration;
    EXPECT_EQ(tiles[0].score, c.score) << c.duration;
    EXPECT_EQ(tiles[0].durationInTicks, c.duration);
    EXPECT_EQ(tiles[0].subType, TileType::Normal);
  }
}

TEST(TileBuilder, LengthClassesOfATrackTextSongAreFixed) {
  // The limits are 100 and 500 although the level has 480 ticks per tile, which would mean 420 and
  // 540 for MIDI. A long tile counts whole steps of 500 and drops the rest, so 999 gives 1 and
  // 1000 gives 2.
  struct Case {
    int32_t duration;
    bool makesTile;
    TileType type;
    int32_t score;
  } cases[] = {{99, false, TileType::Normal, 0},   {100, true, TileType::Normal, 1},  {500, true, TileType::Normal, 1},
               {501, true, TileType::LongNote, 1}, {999, true, TileType::LongNote, 1}, {1000, true, TileType::LongNote, 2}};
  for (const auto& c : cases) {
    auto level = MidiLevel(480, {{0, c.duration}});
    // As in a decoded track text level, one list serves as both tile notes and playback. The
    // sounds come from dicNotePlay, where they are filed under the tile's own note.
    level->playbackData = level->noteData;
    level->dicNotePlay = std::make_shared<NotePlayMap>();
    auto sound = MidiNote(0, 10, 72);
    (*level->dicNotePlay)[level->noteData->front()] = std::make_shared<NoteList>(NoteList{sound});
    const TileList tiles = BuildTilesNow(level);
    ASSERT_EQ(tiles.size(), c.makesTile ? 1u : 0u) << c.duration;
    if (!c.makesTile) continue;
    EXPECT_EQ(tiles[0].type, c.type) << c.duration;
    EXPECT_EQ(tiles[0].score, c.score) << c.duration;
    ASSERT_EQ(tiles[0].notes.size(), 1u);
    EXPECT_EQ(tiles[0].notes[0], sound);  // the table's own note object
  }
}

TEST(TileBuilder, GroupsOfTwoThreeAndFour) {
  // 0: a group of three before two tiles exist; 480, 960: singles; 1440: a pair; 1920: three; 2400: four.
  auto level = MidiLevel(480, {{0, 480},
                               {0, 480},
                               {0, 480},
                               {480, 480},
                               {960, 480},
                               {1440, 480},
                               {1440, 480},
                               {1920, 480},
                               {1920, 480},
                               {1920, 480},
                               {2400, 480},
                               {2400, 480},
                               {2400, 480},
                               {2400, 480}},
                         {{0, 480}});
  const TileList tiles = BuildTilesNow(level);
  // Three notes at 0 give nothing, 480 and 960 one tile each, the pair two, the three at 1920 one
  // Big tile and the four at 2400 nothing: 1 + 1 + 2 + 1 = 5.
  ASSERT_EQ(tiles.size(), 5u);
  EXPECT_EQ(tiles[0].startTimeInTicks, 480);
  EXPECT_EQ(tiles[1].startTimeInTicks, 960);
  EXPECT_EQ(tiles[2].subType, TileType::Dual);
  EXPECT_EQ(tiles[3].subType, TileType::Dual);
  EXPECT_EQ(tiles[2].startTimeInTicks, 1440);
  EXPECT_EQ(tiles[3].startTimeInTicks, 1440);
  EXPECT_EQ(tiles[4].subType, TileType::Big);
  EXPECT_EQ(tiles[4].startTimeInTicks, 1920);
  for (const auto& t : tiles) EXPECT_EQ(t.type, TileType::Normal);
}

TEST(TileBuilder, MidiPairSplitsItsWindowAndDelaysTheSecondSound) {
  auto level = MidiLevel(480, {{0, 480}, {480, 480}, {960, 480}, {960, 480}, {1440, 480}},
                         {{0, 480}, {480, 480}, {960, 10}, {1000, 10}, {1199, 10}, {1200, 10}, {1300, 10}, {1440, 10}});
  // The pair at 960 owns the sounds up to the next tile note at 1440, cut in the middle at 1200.
  // The cut itself belongs to the second half, so 1199 goes to the first tile and 1200 to the
  // second, while 1440 is left for the tile that starts there.
  const TileList tiles = BuildTilesNow(level);
  ASSERT_EQ(tiles.size(), 5u);
  const TileData& even = tiles[2];
  const TileData& odd = tiles[3];
  EXPECT_EQ(Ticks(even.notes), (std::vector<int32_t>{960, 1000, 1199}));
  EXPECT_EQ(even.soundDelay, 0.0f);
  EXPECT_EQ(Ticks(odd.notes), (std::vector<int32_t>{1200, 1300}));
  EXPECT_FLOAT_EQ(odd.soundDelay, 0.25f);  // half of 480 ticks at 1/960 s
  EXPECT_EQ(odd.startTime, even.startTime);
  // The single last note's window ends at its own end: 1440 + 480.
  EXPECT_EQ(Ticks(tiles[4].notes), (std::vector<int32_t>{1440}));
}

TEST(TileBuilder, LastNoteWindowAndTheSearchStartingAtTheTilesIndex) {
  // The last tile has no next note to close its window, so its own end does: 480 + 480 = 960,
  // which is not included. The sound at 959 is taken and the one at 960 is not.
  auto last = MidiLevel(480, {{0, 480}, {480, 480}}, {{0, 1}, {480, 1}, {900, 1}, {959, 1}, {960, 1}});
  EXPECT_EQ(Ticks(BuildTilesNow(last)[1].notes), (std::vector<int32_t>{480, 900, 959}));

  // Fewer playback notes than tile notes before a tile: the walk starts past the tile's sound.
  auto sparse = MidiLevel(480, {{0, 480}, {480, 480}, {960, 480}}, {{0, 1}, {960, 1}});
  // The third tile would match the sound at 960 by its start tick, but the playback list has just
  // entries 0 and 1, so nothing is left to search from entry 2.
  const TileList tiles = BuildTilesNow(sparse);
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(Ticks(tiles[0].notes), (std::vector<int32_t>{0}));
  EXPECT_TRUE(tiles[2].notes.empty());  // its search starts at index 2, past the note at 960
}

TEST(TileBuilder, IndexedPlaybackSearchGivesTheWalksSounds) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    // Random groups of one to four notes and a playback list of another size, sometimes with a
    // tick out of order, so that both the shortcut and the fallback run.
    std::vector<N> notes, playback;
    int32_t tick = static_cast<int32_t>(rng() % 3) * 240;
    const int groups = 1 + static_cast<int>(rng() % 60);
    for (int g = 0; g < groups; ++g) {
      const int size = 1 + static_cast<int>(rng() % 4 == 0 ? rng() % 4 : 0);
      // Lengths run from 300 to 1499, so some groups fall under the limit of 420 and make no tile,
      // while others become long tiles.
      const int32_t d = 300 + static_cast<int32_t>(rng() % 1200);
      for (int k = 0; k < size; ++k) notes.push_back({tick, d});
      tick += 120 * (1 + static_cast<int32_t>(rng() % 8));
    }
    const int sounds = static_cast<int>(rng() % (3 * notes.size() + 1));
    for (int k = 0; k < sounds; ++k) playback.push_back({static_cast<int32_t>(rng() % (tick + 480)), 10});
    std::sort(playback.begin(), playback.end(), [](const N& a, const N& b) { return a.tick < b.tick; });
    const bool disorder = rng() % 5 == 0 && playback.size() > 2;
    // Each search gets a freshly built level, so neither run can see changes made by the other.
    // The notes are then different objects with equal values, hence SameValues below.
    auto make = [&] {
      auto level = MidiLevel(480, notes, playback);
      // Ticks drawn here reach at most 480 + 60 * 960 + 479 = 58559, so adding 100000 puts entry 1
      // after entry 2 by tick while its place in the list stays. The size check guarantees that
      // entry 2 exists.
      if (disorder) (*level->playbackData)[1]->tickAppear += 100000;  // same time, tick out of order
      return level;
    };
    const TileList walk = BuildTilesNow(make(), PlaybackSearch::Walk);
    const TileList indexed = BuildTilesNow(make(), PlaybackSearch::Indexed);
    ASSERT_EQ(walk.size(), indexed.size()) << round;
    for (size_t t = 0; t < walk.size(); ++t) {
      ASSERT_EQ(walk[t].notes.size(), indexed[t].notes.size()) << round << " tile " << t;
      for (size_t n = 0; n < walk[t].notes.size(); ++n)
        ASSERT_TRUE(walk[t].notes[n]->SameValues(*indexed[t].notes[n])) << round << " tile " << t;
    }
  }
}

// Goes through the MIDI loader, so read order and sorting take part, which a level made by
// MidiLevel skips. EXPECT is used because gtest's ASSERT macros need a function that returns void.
LevelPtr LevelOfFile(const std::vector<uint8_t>& bytes) {
  auto song = std::make_shared<SongDataModel>();
  song->ticksPerTile = 480;
  std::string error;
  auto level = SongLoader::MakeMidiLevel(song, bytes, &error);
  EXPECT_TRUE(level) << error;
  return level;
}

TEST(TileBuilder, NotesThatStartTogetherKeepTheirReadOrder) {
  // A chord of a short and a long note, then fifteen single notes: seventeen notes already in time
  // order, the size at which an unstable sort starts moving equal ones.
  song_test::MidiTrackWriter sounds, tune;
  for (auto* track : {&sounds, &tune}) {
    track->Note(0, 480, 60).Note(0, 960, 64);
    for (uint32_t k = 0; k < 15; ++k) track->Note(960 + 480 * k, 1440 + 480 * k, 67);
  }
  const TileList tiles = BuildTilesNow(LevelOfFile(song_test::MidiFileBytes(480, {sounds, tune})));
  ASSERT_EQ(tiles.size(), 17u);
  for (int k : {0, 1}) {
    EXPECT_EQ(tiles[k].subType, TileType::Dual);
    EXPECT_EQ(tiles[k].durationInTicks, 480) << "the chord's first note read gives the length";
  }
  // The pair's window runs from 0 to 960 and is cut at 480, so both chord sounds, at tick 0, fall
  // to the first tile.
  ASSERT_EQ(tiles[0].notes.size(), 2u);
  EXPECT_EQ(tiles[0].notes[0]->nodeID, 60);
  EXPECT_EQ(tiles[0].notes[1]->nodeID, 64);

  // Read out of time order (the later note ends first), the chord still keeps its read order.
  song_test::MidiTrackWriter laterFirst;
  // By note-off the order is 67 at 1440, 60 at 1500 and 64 at 1600, so the sort has to carry 67
  // past the other two without swapping them. A swap would show as a length of 1600.
  laterFirst.Note(0, 1500, 60).Note(0, 1600, 64).Note(960, 1440, 67);
  const TileList sorted = BuildTilesNow(LevelOfFile(song_test::MidiFileBytes(480, {laterFirst, laterFirst})));
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].durationInTicks, 1500);
  EXPECT_EQ(sorted[1].durationInTicks, 1500);
  EXPECT_EQ(sorted[2].startTimeInTicks, 960);
}

TEST(TileBuilder, SoundsOutOfTickOrderAreFoundAsTheWalkFindsThem) {
  // Past 2^24 ticks neighbouring ticks share one single-precision time, so the sounds sorted by
  // time stand in note-off order: tick 2^24 + 1 before 2^24.
  const uint32_t far = 1u << 24;
  song_test::MidiTrackWriter sounds, tune;
  // A float holds 24 significant bits, so 2^24 + 1 rounds to 2^24 and both notes get one start
  // time. Note 70 ends at far + 101, before 72 at far + 200, and so is read first.
  sounds.Note(far, far + 200, 72).Note(far + 1, far + 101, 70);
  tune.Note(far, far + 480, 60);
  const auto bytes = song_test::MidiFileBytes(480, {sounds, tune});
  const TileList indexed = BuildTilesNow(LevelOfFile(bytes), PlaybackSearch::Indexed);
  const TileList walk = BuildTilesNow(LevelOfFile(bytes), PlaybackSearch::Walk);
  ASSERT_EQ(indexed.size(), 1u);
  ASSERT_EQ(walk.size(), 1u);
  ASSERT_EQ(indexed[0].notes.size(), 2u);
  EXPECT_EQ(indexed[0].notes[0]->nodeID, 70);
  EXPECT_EQ(indexed[0].notes[1]->nodeID, 72);
  ASSERT_EQ(walk[0].notes.size(), 2u);
  EXPECT_EQ(walk[0].notes[0]->nodeID, 70);
  EXPECT_EQ(walk[0].notes[1]->nodeID, 72);
}

class TileBuildRoutine : public testing_support::EngineFixture {};

TEST_F(TileBuildRoutine, EmptyPlaybackLogsPerTileAndLeavesTilesSilent) {
  auto level = MidiLevel(480, {{0, 480}, {480, 480}});
  const TileList tiles = BuildTilesNow(level);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_TRUE(tiles[0].notes.empty());
  int lines = 0;
  // Counts exact messages: one line for each tile built, not one for the whole level.
  for (const auto& e : log().Entries()) lines += e.message == "playbackData null super error";
  EXPECT_EQ(lines, 2);
}

TEST_F(TileBuildRoutine, WorksInTimeSlicesWithProgressAtEachPause) {
  std::vector<N> notes;
  for (int k = 0; k < 40; ++k) notes.push_back({k * 480, 480});
  // Collects what the callbacks saw. The callbacks hold a reference to it, so a Run must outlive
  // its routine.
  struct Run {
    std::vector<float> progress;
    int completions = 0;
    size_t tiles = 0;
  };
  auto start = [&](Run& run, double sliceSeconds) {
    auto level = MidiLevel(480, notes, notes);
    SongLoader::Instance().StartRoutine(SongLoader::Parse(
        level, [&run](float p) { run.progress.push_back(p); },
        [&run, level](const LevelPtr& l, const TileList& tiles) {
          ++run.completions;
          run.tiles = tiles.size();
          EXPECT_EQ(l, level);
        },
        nullptr, false, sliceSeconds));
  };

  // A slice with no time in it still holds the groups between two clock reads.
  static_assert(SongLoader::kGroupsPerClockRead == 16);
  Run slow;
  // Forty groups at sixteen per clock read pause after 16 and after 32. The last 8 finish without
  // a further pause, so progress is reported twice and never reaches 1.
  start(slow, 0);
  EXPECT_TRUE(slow.progress.empty());
  StepFrames(1);
  EXPECT_EQ(slow.progress, (std::vector<float>{16.0f / 40}));
  StepFrames(1);
  EXPECT_EQ(slow.progress, (std::vector<float>{16.0f / 40, 32.0f / 40}));
  EXPECT_EQ(slow.completions, 0);  // one frame passes after the last group
  StepFrames(1);
  EXPECT_EQ(slow.completions, 1);
  EXPECT_EQ(slow.tiles, 40u);
  StepFrames(3);
  EXPECT_EQ(slow.completions, 1);
  EXPECT_EQ(slow.progress.size(), 2u);

  // With time to spare the whole song builds in the first step.
  Run fast;
  start(fast, 3600);
  StepFrames(1);
  EXPECT_EQ(fast.completions, 1);
  EXPECT_EQ(fast.tiles, 40u);
  EXPECT_TRUE(fast.progress.empty());
}

TEST_F(TileBuildRoutine, StoresTheResultWhenCachingAndEndsSilentlyWhenStopped) {
  auto level = MidiLevel(480, {{0, 480}, {480, 960}}, {{0, 480}, {480, 960}});
  level->BPM = 96;
  level->tickPerQuarterNote = 480;
  level->denominator = 3;
  bool done = false;
  SongLoader::Instance().StartRoutine(
      SongLoader::Parse(level, nullptr, [&](const LevelPtr&, const TileList&) { done = true; }, nullptr, true));
  ASSERT_TRUE(StepUntil([&] { return done; }, 5));
  // The file is named after storeID and must be there once completion has been called, so no
  // further frame is stepped before reading it.
  auto stored = FileSystem::Load("test_song.deru");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->tileList.size(), 2u);
  EXPECT_EQ(stored->BPM, 96);
  EXPECT_EQ(stored->denominator, 3);
  EXPECT_EQ(stored->songDataModel->storeID, "test_song");
  EXPECT_NE(stored->songDataModel, level->songData);  // a copy, not the catalogue's object
  EXPECT_FALSE(stored->dicNotePlay);

  // An empty song still completes, and is still stored.
  std::filesystem::remove(dataDir() / "test_song.deru");
  // This level has the same storeID, so the first file had to be removed; otherwise it would
  // satisfy the check that an empty song is stored.
  auto empty = MidiLevel(480, {});
  bool emptyDone = false;
  SongLoader::Instance().StartRoutine(SongLoader::Parse(
      empty, nullptr, [&](const LevelPtr&, const TileList& t) { emptyDone = t.empty(); }, nullptr, true));
  ASSERT_TRUE(StepUntil([&] { return emptyDone; }, 3));
  EXPECT_TRUE(std::filesystem::exists(dataDir() / "test_song.deru"));

  // One hundred groups need 7 slices even at 16 groups a slice, so the 20 frames below would be
  // enough for a routine still running to call back.
  std::vector<N> many(100, N{0, 480});
  for (int k = 0; k < 100; ++k) many[k].tick = k * 480;
  bool called = false;
  auto& loader = SongLoader::Instance();
  loader.StartRoutine(SongLoader::Parse(
      MidiLevel(480, many, many), [&](float) { called = true; }, [&](const LevelPtr&, const TileList&) { called = true; },
      nullptr, false));
  loader.StopAllRoutines();
  StepFrames(20);
  EXPECT_FALSE(called);
}

}  // namespace
