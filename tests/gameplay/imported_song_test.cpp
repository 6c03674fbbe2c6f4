// A song made from a player's MIDI file on the real play screen: the bot plays it to three stars
// while every hit sounds its tile's tune notes through the note player at the moment of the hit,
// and the taps follow the player: holds last while held, missed tiles and a switched-off setting
// stay silent.
#include "../song/MidiWriter.h"
#include "platform/audio/NotePlayer.h"
#include "platform/audio/RecordingNotePlayer.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Storage.h"
#include "play_fixture.h"
#include "song/import/ImportLibrary.h"
#include "song/import/ImportNow.h"
#include "gameplay/play/TapSounds.h"

namespace play_test {
namespace {

namespace Import = Vellora::KeyRush::Import;

class ImportedSongPlayTest : public PlayFixture {
 protected:
  // Sixteen eighths and two half notes at 120 bpm.
  SongPtr ImportTune() {
    song_test::MidiTrackWriter t;
    t.Tempo(0, 500000);
    for (int e = 0; e < 16; ++e) {
      const auto key = static_cast<uint8_t>(67 + e % 5);
      t.NoteOn(static_cast<uint32_t>(e * 240), key).NoteOff(static_cast<uint32_t>(e * 240 + 230), key);
    }
    t.NoteOn(3840, 72).NoteOff(4800, 72).NoteOn(4800, 76).NoteOff(5760, 76);
    const fs::path file = gameData_ / ".." / "tune.mid";
    game().storage().WriteAtomic(file, song_test::MidiFileBytes(480, {t}, 0));
    auto line = Import::ImportFileNow(file.string());
    EXPECT_FALSE(line.contains("error")) << line.dump();
    return Import::ImportLibrary::Instance().FindSong(line.value("id", ""));
  }
  platform::RecordingNotePlayer& Notes() { return static_cast<platform::RecordingNotePlayer&>(game().notePlayer()); }
};

TEST_F(ImportedSongPlayTest, TheBotPlaysItToThreeStarsAndEveryHitSoundsItsNotesAtTheHit) {
  StartGame();
  SongPtr song = ImportTune();
  ASSERT_TRUE(song);
  const Import::ImportedSong& record = *Import::ImportLibrary::Instance().Find(song->storeID);
  Vellora::KeyRush::GameManager::Instance().SessionData().autoplay = true;
  OnManager& m = Open(song);
  ASSERT_TRUE(m.importedSong);
  EXPECT_NE(m.musicID, platform::MusicPlayer::kNoTrack) << "the backing plays as the music";
  Notes().Clear();
  std::vector<double> hitAt;
  std::vector<std::pair<double, double>> viewAt;  // (real time, song time) of every frame
  ASSERT_TRUE(Until(
      [&] {
        while (static_cast<int>(hitAt.size()) < m.nTiles) hitAt.push_back(game().time().realtimeSinceStartup());
        viewAt.emplace_back(game().time().realtimeSinceStartup(), m.SongTimeMs());
        return !opens["Finish"].empty() || m.dead;
      },
      60 * 30));
  ASSERT_FALSE(m.dead);
  EXPECT_EQ(m.nStars, 3);
  ASSERT_EQ(hitAt.size(), record.notes.size());
  // The bot presses when the view shows the tile on the line; the press is handled a frame or two
  // later, and its notes are due at the press itself.
  const auto pressedAt = [&](double songMs) {
    for (size_t i = 1; i < viewAt.size(); ++i)
      if (viewAt[i].second >= songMs && viewAt[i].second > viewAt[i - 1].second)
        return viewAt[i - 1].first + (viewAt[i].first - viewAt[i - 1].first) * (songMs - viewAt[i - 1].second) /
                                         (viewAt[i].second - viewAt[i - 1].second);
    return -1.0;
  };
  const auto& events = Notes().Events();
  for (size_t k = 0; k < hitAt.size(); ++k) {
    const auto& first = record.notes[k].sounds.front();
    const double press = pressedAt(record.notes[k].timeMs);
    const bool heard = std::any_of(events.begin(), events.end(), [&](const platform::NoteEvent& e) {
      return e.kind == platform::NoteEvent::Kind::On && e.key == first.key && std::abs(e.time - press) < 1e-3;
    });
    EXPECT_TRUE(heard) << "tile " << k << " (key " << first.key << ") at its press, " << hitAt[k] - press
                       << " s before the frame that counted it";
  }
  EXPECT_EQ(Notes().SoundingCount(), 0) << "nothing hangs on after the run";
}

TEST_F(ImportedSongPlayTest, WithTuneFromTapsOffTheTapsAreSilentAndTheFullRenderingPlays) {
  StartGame();
  game().preferences().SetInt(Import::kTuneFromTapsPreference, 0);
  SongPtr song = ImportTune();
  ASSERT_TRUE(song);
  OnManager& m = Play(song);
  Notes().Clear();
  HitNext(m);
  EXPECT_EQ(m.nTiles, 1);
  EXPECT_TRUE(Notes().Events().empty());
  EXPECT_FALSE(m.tapSounds.Enabled());
}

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
  taps.OnRelease(player, 1, now);
  EXPECT_EQ(player.SoundingCount(), 0);
  EXPECT_EQ(player.Events().back(), (platform::NoteEvent{platform::NoteEvent::Kind::Off, 0, 79, 0, 12}));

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
  taps.OnRelease(player, 6, now);
  EXPECT_EQ(player.SoundingCount(), 0);
  EXPECT_EQ(player.Events().back(), (platform::NoteEvent{platform::NoteEvent::Kind::Off, 0, 76, 0, 17}));
}

}  // namespace
}  // namespace play_test
