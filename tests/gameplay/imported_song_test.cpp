// A song made from a player's MIDI file on the real play screen: the bot plays it to three stars
// while every hit sounds its tile's tune notes through the note player at the moment of the hit,
// and the taps follow the player: holds last while held, missed tiles and a switched-off setting
// stay silent.
#include "../song/MidiWriter.h"
#include "platform/audio/NotePlayer.h"
#include "platform/audio/RecordingNotePlayer.h"
#include "platform/audio/stretch/TimeStretch.h"
#include "gameplay/practice/PracticeAudio.h"
#include "gameplay/practice/PracticeSettings.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Storage.h"
#include "play_fixture.h"
#include "song/import/ImportLibrary.h"
#include "song/import/ImportNow.h"

namespace play_test {
namespace {

namespace Import = Vellora::KeyRush::Import;

// Checks that hits on an imported song sound the right notes at the right time, at two levels. The
// fixture writes a small MIDI file, imports it and plays the result in the full game, where the
// recorded note events are compared with the library's record of the song. The TapSounds tests
// leave the game out: they build songs by hand and move a clock of their own. There, time passes
// only when a test sets now and then calls Update, which is what ends notes that are due.
class ImportedSongPlayTest : public PlayFixture {
 protected:
  // Sixteen eighths and two half notes at 120 bpm.
  SongPtr ImportTune() {
    song_test::MidiTrackWriter t;
    t.Tempo(0, 500000);
    // With 480 ticks to the quarter and 500000 microseconds per quarter, 240 ticks last 250 ms.
    // Each note ends 10 ticks before the next begins, so they never overlap; the keys cycle from
    // 67 to 71.
    for (int e = 0; e < 16; ++e) {
      const auto key = static_cast<uint8_t>(67 + e % 5);
      t.NoteOn(static_cast<uint32_t>(e * 240), key).NoteOff(static_cast<uint32_t>(e * 240 + 230), key);
    }
    // The eighths end at 16 * 240 = 3840, so the half notes follow without a gap, each 960 ticks
    // or one second long.
    t.NoteOn(3840, 72).NoteOff(4800, 72).NoteOn(4800, 76).NoteOff(5760, 76);
    const fs::path file = gameData_ / ".." / "tune.mid";
    game().storage().WriteAtomic(file, song_test::MidiFileBytes(480, {t}, 0));
    auto line = Import::ImportFileNow(file.string());
    EXPECT_FALSE(line.contains("error")) << line.dump();
    return Import::ImportLibrary::Instance().FindSong(line.value("id", ""));
  }
  // The cast is unchecked: it holds only while the game under test is built with a
  // RecordingNotePlayer.
  platform::RecordingNotePlayer& Notes() { return static_cast<platform::RecordingNotePlayer&>(game().notePlayer()); }
};

TEST_F(ImportedSongPlayTest, TheBotPlaysItToThreeStarsAndEveryHitSoundsItsNotesAtTheHit) {
  StartGame();
  SongPtr song = ImportTune();
  ASSERT_TRUE(song);
  const Import::ImportedSong& record = *Import::ImportLibrary::Instance().Find(song->storeID);
  Vellora::KeyRush::GameManager::Instance().SessionData().autoplay = true;
  OnManager& m = Open(song);
  ASSERT_TRUE(m.state().importedSong);
  EXPECT_NE(m.state().musicID, platform::MusicPlayer::kNoTrack) << "the backing plays as the music";
  Notes().Clear();
  std::vector<double> hitAt;
  std::vector<std::pair<double, double>> viewAt;  // (real time, song time) of every frame
  ASSERT_TRUE(Until(
      [&] {
        while (static_cast<int>(hitAt.size()) < m.state().nTiles) hitAt.push_back(game().time().realtimeSinceStartup());
        viewAt.emplace_back(game().time().realtimeSinceStartup(), m.SongTimeMs());
        return !opens["Finish"].empty() || m.state().dead;
      },
      60 * 30));
  ASSERT_FALSE(m.state().dead);
  EXPECT_EQ(m.state().nStars, 3);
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
  EXPECT_EQ(m.state().nTiles, 1);
  EXPECT_TRUE(Notes().Events().empty());
  EXPECT_FALSE(m.state().tapSounds.Enabled());
}

// Practised at a speed, an imported song's music is played again from the file the import kept,
// at that tempo and with the tune left out as the backing left it out; an import of an older build,
// which kept no file, is stretched.
TEST_F(ImportedSongPlayTest, PractisedAtASpeedItsMusicIsRenderedFromTheKeptFileOrElseStretched) {
  StartGame();
  if (Import::SoundFontFromSettings().empty()) GTEST_SKIP() << "no General MIDI sound font installed";
  // Eight eighths, two seconds' rest, eight more from 4 s (120 bpm).
  song_test::MidiTrackWriter t;
  t.Tempo(0, 500000);
  for (int e = 0; e < 16; ++e) {
    const auto at = static_cast<uint32_t>((e < 8 ? e : e + 8) * 240);
    t.NoteOn(at, static_cast<uint8_t>(67 + e % 5)).NoteOff(at + 200, static_cast<uint8_t>(67 + e % 5));
  }
  const fs::path file = gameData_ / ".." / "rest.mid";
  game().storage().WriteAtomic(file, song_test::MidiFileBytes(480, {t}, 0));
  const auto line = Import::ImportFileNow(file.string());
  ASSERT_FALSE(line.contains("error")) << line.dump();
  const std::string id = line.value("id", "");
  const SongPtr song = Import::ImportLibrary::Instance().FindSong(id);
  ASSERT_TRUE(song);
  EXPECT_TRUE(fs::is_regular_file(Import::ImportLibrary::Instance().MidiPath(id)));

  Uni::PracticeSettings& practice = Uni::PracticeSettings::Instance();
  practice.active = true;
  practice.speed = 0.75;
  // The first moment after `from` seconds louder than a whisper, and the loudest sample.
  const auto look = [](const fs::path& ogg, double from) {
    const auto pcm = platform::DecodeAudioFile(ogg);
    double onset = -1;
    float peak = 0;
    if (!pcm) return std::pair{onset, peak};
    for (size_t i = 0; i < pcm->samples.size(); i += 2) {
      const double at = static_cast<double>(i / 2) / pcm->sampleRate;
      peak = std::max(peak, std::fabs(pcm->samples[i]));
      if (onset < 0 && at >= from && std::fabs(pcm->samples[i]) > 0.02f) onset = at;
    }
    return std::pair{onset, peak};
  };
  for (const bool fromTaps : {true, false}) {
    game().preferences().SetInt(Import::kTuneFromTapsPreference, fromTaps ? 1 : 0);
    Open(song);
    const fs::path rendered = Uni::PracticeAudio::CachePath(id + (fromTaps ? "-backing" : "-full"), 75, true);
    ASSERT_TRUE(fs::is_regular_file(rendered)) << fromTaps;
    const auto [onset, peak] = look(rendered, 3 / 0.75);
    if (fromTaps) {
      EXPECT_LT(peak, 0.02f) << "the tune the taps sound is left out";
    } else {
      EXPECT_NEAR(onset, 4 / 0.75, 0.03) << "the notes after the rest come 1/speed as late";
    }
    GoTo("Music_");
  }

  // The same song as an older build recorded it: no kept file, so the backing is stretched.
  const fs::path record = game().storage().Resolve(Import::SongFileName(id));
  auto json = nlohmann::json::parse(*game().storage().ReadText(record));
  json.erase("midiFile");
  ASSERT_TRUE(game().storage().WriteText(record, json.dump()));
  Import::ImportLibrary::Instance().Load();
  ASSERT_EQ(Import::ImportLibrary::Instance().MidiPath(id), "");
  game().preferences().SetInt(Import::kTuneFromTapsPreference, 1);
  OnManager& m = Open(Import::ImportLibrary::Instance().FindSong(id));
  EXPECT_TRUE(fs::is_regular_file(Uni::PracticeAudio::CachePath(id, 75)));
  EXPECT_NE(m.state().musicID, platform::MusicPlayer::kNoTrack);
  practice.active = false;
}

}  // namespace
}  // namespace play_test
