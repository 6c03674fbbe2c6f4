// Tap sounds on their own: which tune notes a hit starts, how long they last, and how duet tiles
// take turns with their passage's two sets.
#include <gtest/gtest.h>

#include <vector>

#include "gameplay/play/TapSounds.h"
#include "platform/audio/NotePlayer.h"
#include "platform/audio/RecordingNotePlayer.h"
#include "song/import/ImportedSong.h"

namespace {

namespace Import = Vellora::KeyRush::Import;

TEST(TapSoundsTest, AHoldSoundsUntilReleaseATapForItsLengthAndAMissedTileNever) {
  Import::ImportedSong song;
  song.notes = {{0, 250, {{72, 100, 0, 200}, {76, 90, 100, 100}}}, {250, 1000, {{79, 100, 0, 900}}}, {1250, 250, {{60, 100, 0, 200}}}};
  double now = 10;
  platform::RecordingNotePlayer player([&] { return now; });
  Uni::TapSounds taps;
  taps.SetSong(&song, true);

  taps.OnHit(player, 0, false, now, now);
  ASSERT_EQ(player.Events().size(), 1u) << "the first note at the touch, the second 100 ms later";
  now = 10.1;
  taps.Update(player, now);
  now = 10.21;
  taps.Update(player, now);
  EXPECT_EQ(player.SoundingCount(), 0);

  // The hold tile's note outlasts its own 900 ms while the finger stays.
  taps.OnHit(player, 1, true, now, now);
  now = 12;
  taps.Update(player, now);
  EXPECT_EQ(player.SoundingCount(), 1);
  // Let go 10 ms before the frame that handles it: the note ends at the release.
  taps.OnRelease(player, 1, 11.99, now);
  EXPECT_EQ(player.SoundingCount(), 0);
  ASSERT_EQ(player.Events().back().kind, platform::NoteEvent::Kind::Off);
  EXPECT_EQ(player.Events().back().key, 79);
  EXPECT_NEAR(player.Events().back().time, 11.99, 1e-9);

  // Tile 2 is never hit.
  const size_t before = player.Events().size();
  now = 20;
  taps.Update(player, now);
  EXPECT_EQ(player.Events().size(), before);
}

TEST(TapSoundsTest, NotesAreDueOnThePresssOwnTimelineWhateverFrameSendsThem) {
  Import::ImportedSong song;
  song.notes = {{0, 250, {{72, 100, 0, 200}, {76, 90, 100, 50}}}};
  double now = 10;
  platform::RecordingNotePlayer player([&] { return now; });
  Uni::TapSounds taps;
  taps.SetSong(&song, true);
  // Pressed 12 ms before the frame that handles it; the frames after come every 16.7 ms.
  taps.OnHit(player, 0, false, now - 0.012, now);
  for (int frame = 1; frame <= 30; ++frame) {
    now = 10 + frame / 60.0;
    taps.Update(player, now);
  }
  using Kind = platform::NoteEvent::Kind;
  const std::vector<platform::NoteEvent> expect{{Kind::On, 0, 72, 100, 9.988},
                                                {Kind::On, 0, 76, 90, 10.088},
                                                {Kind::Off, 0, 76, 0, 10.138},
                                                {Kind::Off, 0, 72, 0, 10.188}};
  ASSERT_EQ(player.Events().size(), expect.size());
  for (size_t k = 0; k < expect.size(); ++k) {
    EXPECT_EQ(player.Events()[k].kind, expect[k].kind) << k;
    EXPECT_EQ(player.Events()[k].key, expect[k].key) << k;
    EXPECT_NEAR(player.Events()[k].time, expect[k].time, 1e-9) << k;
  }
}

TEST(TapSoundsTest, DuetTilesTakeTurnsWithTheirPassagesTwoSetsAndStartAgainAfterAPause) {
  const auto duet = [](int32_t passage, int32_t first, int32_t second, float lengthMs = 200) {
    Import::ImportedNote n{0, 250, {{first, 100, 0, lengthMs}}};
    n.duetPassage = passage;
    n.duetSounds = {{second, 100, 0, lengthMs}};
    return n;
  };
  Import::ImportedSong song;
  song.notes = {duet(960, 72, 76), duet(960, 72, 76), {0, 250, {{60, 100, 0, 200}}}, duet(960, 72, 76),
                duet(4800, 84, 88), duet(960, 72, 76),  duet(960, 72, 76, 900)};
  double now = 0;
  platform::RecordingNotePlayer player([&] { return now; });
  Uni::TapSounds taps;
  taps.SetSong(&song, true);
  // The keys a hit starts at the moment of the touch.
  const auto hit = [&](int tile, double at, bool hold = false) {
    now = at;
    taps.Update(player, now);
    const size_t before = player.Events().size();
    taps.OnHit(player, tile, hold, now, now);
    std::vector<int> keys;
    for (size_t k = before; k < player.Events().size(); ++k)
      if (player.Events()[k].kind == platform::NoteEvent::Kind::On) keys.push_back(player.Events()[k].key);
    return keys;
  };

  EXPECT_EQ(hit(0, 10), std::vector<int>{72});
  EXPECT_EQ(hit(1, 10.5), std::vector<int>{76});
  EXPECT_EQ(hit(2, 11), std::vector<int>{60}) << "a tile of no passage sounds its own notes";
  EXPECT_EQ(hit(3, 11.5), std::vector<int>{72}) << "and leaves the passage's turn alone";
  EXPECT_EQ(hit(4, 12), std::vector<int>{84}) << "another passage starts with its own first set";
  EXPECT_EQ(hit(5, 14.6), std::vector<int>{72}) << "more than 3 s since the passage's last tap";

  // A hold keeps the set it drew, past the note's own 900 ms, until the finger leaves.
  EXPECT_EQ(hit(6, 15, true), std::vector<int>{76});
  now = 17;
  taps.Update(player, now);
  EXPECT_EQ(player.SoundingCount(), 1);
  taps.OnRelease(player, 6, now, now);
  EXPECT_EQ(player.SoundingCount(), 0);
  EXPECT_EQ(player.Events().back(), (platform::NoteEvent{platform::NoteEvent::Kind::Off, 0, 76, 0, 17}));
}

}  // namespace
