// The backing rendered in pieces side by side: one chained Ogg Vorbis file that plays from start to
// end without a gap or a click where the pieces meet.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "MidiWriter.h"
#include "platform/audio/AudioFileInfo.h"
#include "platform/audio/NotePlayer.h"
#include "song/import/BackingRender.h"
#include "song/import/MidiImport.h"

namespace {

namespace Import = Vellora::KeyRush::Import;
using song_test::MidiFileBytes;
using song_test::MidiTrackWriter;

// Reads a file held in memory through libvorbisfile.
struct MemoryOgg {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
  static size_t Read(void* out, size_t size, size_t count, void* self) {
    auto& m = *static_cast<MemoryOgg*>(self);
    const size_t n = std::min(size * count, m.bytes->size() - m.at);
    std::memcpy(out, m.bytes->data() + m.at, n);
    m.at += n;
    return size ? n / size : 0;
  }
  static int Seek(void* self, ogg_int64_t offset, int whence) {
    auto& m = *static_cast<MemoryOgg*>(self);
    const auto base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m.at)
                                                                   : static_cast<ogg_int64_t>(m.bytes->size());
    if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(m.bytes->size())) return -1;
    m.at = static_cast<size_t>(base + offset);
    return 0;
  }
  static long Tell(void* self) { return static_cast<long>(static_cast<MemoryOgg*>(self)->at); }
};

TEST(BackingRenderTest, PiecesRenderedSideBySidePlayAsOneFileWithoutClicksAtTheJoins) {
  const std::string font = platform::FindSoundFont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI sound font installed";
  // 20 s at 120 bpm: chords held over the joins and a melody of eighths.
  MidiTrackWriter conductor, chords, melody;
  conductor.Tempo(0, 500000);
  auto chord = [](int q) { return std::vector<uint8_t>{uint8_t(52 + q % 2), uint8_t(55 + q % 2), uint8_t(59 + q % 2)}; };
  for (int q = 0; q <= 40; ++q) {
    const auto t = static_cast<uint32_t>(q * 480);
    if (q < 40)
      for (uint8_t key : chord(q)) chords.NoteOn(t, key, 80, 1);
    if (q > 0)
      for (uint8_t key : chord(q - 1)) chords.NoteOff(t + 420, key, 1);
    if (q < 40) melody.NoteOn(t, 76, 100, 2).NoteOff(t + 230, 76, 2).NoteOn(t + 240, 79, 100, 2).NoteOff(t + 470, 79, 2);
  }
  const auto bytes = MidiFileBytes(480, {conductor, chords, melody});
  auto prepared = Import::PrepareSong(bytes, "band.mid");
  auto* song = std::get_if<Import::PreparedSong>(&prepared);
  ASSERT_NE(song, nullptr) << std::get<Import::ImportError>(prepared).message;

  Import::RenderOptions options;
  options.soundFont = font;
  options.division = song->division;
  options.lengthSeconds = song->song.seconds;
  options.tempos = &song->tempos;
  options.threads = 3;
  std::string error;
  auto audio = Import::RenderMidi(bytes, options, &error);
  ASSERT_TRUE(audio) << error;

  MemoryOgg source{&audio->ogg};
  OggVorbis_File file;
  ASSERT_EQ(ov_open_callbacks(&source, &file, nullptr, 0, {MemoryOgg::Read, MemoryOgg::Seek, nullptr, MemoryOgg::Tell}), 0);
  const long streams = ov_streams(&file);
  EXPECT_GT(streams, 2);
  std::vector<int64_t> joins;
  int64_t end = 0;
  for (long k = 0; k + 1 < streams; ++k) joins.push_back(end += ov_pcm_total(&file, static_cast<int>(k)));

  // Every sample of every piece, and the largest step from one sample to the next near a join
  // against the largest anywhere else.
  int64_t at = 0;
  float previous = 0, nearJoins = 0, elsewhere = 0;
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    const long n = ov_read_float(&file, &pcm, 4096, &link);
    ASSERT_GE(n, 0);
    if (n == 0) break;
    for (long i = 0; i < n; ++i, ++at) {
      const float step = std::fabs(pcm[0][i] - previous);
      previous = pcm[0][i];
      const bool nearJoin = std::any_of(joins.begin(), joins.end(), [&](int64_t j) { return std::llabs(at - j) < 32; });
      (nearJoin ? nearJoins : elsewhere) = std::max(nearJoin ? nearJoins : elsewhere, step);
    }
  }
  ov_clear(&file);
  EXPECT_EQ(at, std::llround(audio->seconds * options.sampleRate));
  EXPECT_GE(audio->seconds, song->song.seconds);
  EXPECT_GT(elsewhere, 0.f);
  EXPECT_LE(nearJoins, elsewhere);

  // The game's own look at the file sees all of it.
  auto info = platform::ProbeAudio(audio->ogg);
  ASSERT_TRUE(info && info->durationMs);
  EXPECT_NEAR(*info->durationMs, audio->seconds * 1000, 1.0);
}

// A practice of a song made from MIDI: the synthesizer plays the file at its tempo times the
// speed, so every note comes 1/speed as late (at the pitch written, which it never changes).
TEST(BackingRenderTest, AtATempoEveryNoteComesThatMuchLater) {
  const std::string font = platform::FindSoundFont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI sound font installed";
  // Silence, then one note at 1 s and one at 2 s (120 bpm, 480 ticks a beat).
  MidiTrackWriter conductor, tune;
  conductor.Tempo(0, 500000);
  tune.NoteOn(960, 72, 110, 0).NoteOff(1200, 72, 0).NoteOn(1920, 72, 110, 0).NoteOff(2160, 72, 0);
  const auto bytes = MidiFileBytes(480, {conductor, tune});
  // The moment (s) the first sound after `from` seconds rises above a whisper.
  auto onset = [](const std::vector<uint8_t>& ogg, double from) {
    MemoryOgg source{&ogg};
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, {MemoryOgg::Read, MemoryOgg::Seek, nullptr, MemoryOgg::Tell}) != 0)
      return -1.0;
    const double rate = ov_info(&file, -1)->rate;
    int64_t at = 0;
    double found = -1;
    for (float** pcm = nullptr; found < 0;) {
      int link = 0;
      const long n = ov_read_float(&file, &pcm, 4096, &link);
      if (n <= 0) break;
      for (long i = 0; i < n && found < 0; ++i, ++at)
        if (at / rate >= from && std::fabs(pcm[0][i]) > 0.02f) found = at / rate;
    }
    ov_clear(&file);
    return found;
  };
  for (double tempo : {1.0, 0.75, 0.5}) {
    Import::RenderOptions options;
    options.soundFont = font;
    options.tempo = tempo;
    std::string error;
    const auto audio = Import::RenderMidi(bytes, options, &error);
    ASSERT_TRUE(audio) << error;
    EXPECT_NEAR(onset(audio->ogg, 0), 1 / tempo, 0.02) << tempo;
    EXPECT_NEAR(onset(audio->ogg, 1.5 / tempo), 2 / tempo, 0.02) << tempo;
    EXPECT_GE(audio->seconds, 2.25 / tempo) << tempo;
  }
}

}  // namespace
