/*
 * Checks three things that need no sound hardware: reading a file's format and length from its
 * bytes, a music player whose time moves only when a test calls Advance, and an output that writes
 * down the calls it gets. The probe tests take fixture files and cut, join or patch them in
 * memory, so each case differs from a good file in a known way. The player tests load the same
 * fixtures by path, which makes their real lengths the limits for seeking and stopping.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/AudioFileInfo.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/audio/SimulatedMusicPlayer.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace {

using platform::AudioCall;
using platform::AudioFormat;
using platform::MusicPlayer;
using platform::ProbeAudio;
using platform::RecordingAudioOutput;
using platform::SimulatedMusicPlayer;
using testing_support::LogCapture;

std::string Fixture(const std::string& name) { return std::string(KEYRUSH_TEST_FIXTURES) + "/audio/" + name; }

// A file that can't be read marks the test as failed but still gives back an empty vector, so the
// caller carries on.
std::vector<std::uint8_t> FixtureBytes(const std::string& name) {
  auto bytes = platform::ReadWholeFile(Fixture(name));
  EXPECT_TRUE(bytes) << name;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

TEST(AudioFileInfoTest, LengthsOfTheFixtureFiles) {
  const struct {
    const char* file;
    AudioFormat format;
    double ms;
  } cases[] = {
      {"cbr_44k_1s.mp3", AudioFormat::Mp3, 1000.0},      // "Info" frame with encoder delay and padding
      {"vbr_22k_id3_2s.mp3", AudioFormat::Mp3, 2000.0},  // ID3v2 tag, then a "Xing" frame
      {"notag_8k_0_5s.mp3", AudioFormat::Mp3, 648.0},    // 9 frames of 576 samples, no gapless data
      {"tone_8k_0_75s.wav", AudioFormat::Wav, 750.0},
      {"vorbis_22k_1_25s.ogg", AudioFormat::Ogg, 1250.0},
  };
  // The 648 ms of the untagged file is 9 x 576 = 5184 samples at 8000 a second. The file name is
  // added to each check because the loop would otherwise not show which one failed.
  for (const auto& c : cases) {
    auto info = ProbeAudio(FixtureBytes(c.file));
    ASSERT_TRUE(info) << c.file;
    EXPECT_EQ(info->format, c.format) << c.file;
    ASSERT_TRUE(info->durationMs) << c.file;
    EXPECT_NEAR(*info->durationMs, c.ms, 0.5) << c.file;
  }
}

TEST(AudioFileInfoTest, Mp3WalkToleratesTagsJunkAndACutOffEnd) {
  // The untagged fixture is nine 72-byte frames.
  const auto frames = FixtureBytes("notag_8k_0_5s.mp3");
  // The offsets below, such as 3 * 72 and 8 * 72, fall on frame borders only if this holds, so the
  // test stops here otherwise.
  ASSERT_EQ(frames.size(), 9u * 72u);
  // Content the probe rejects turns into a default AudioFileInfo, so the comparison fails instead
  // of an empty result being dereferenced.
  auto lengthOf = [](std::vector<std::uint8_t> bytes) { return ProbeAudio(bytes).value_or(platform::AudioFileInfo{}).durationMs; };

  // An ID3v2 size is stored seven bits to a byte, so the last two bytes 1, 0 mean 1 x 128. It
  // leaves out the ten header bytes, hence the 10 + 128 below.
  std::vector<std::uint8_t> id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 1, 0};  // 128 bytes of tag body
  id3.resize(10 + 128, 0);
  id3.insert(id3.end(), frames.begin(), frames.end());
  EXPECT_EQ(lengthOf(id3), 648.0);

  auto junk = frames;
  // The junk sits between the third and fourth frames. Its 0xFF is followed by 0x37, which lacks
  // the set top bits of a frame sync, so looking for 0xFF alone would stop at the wrong place.
  junk.insert(junk.begin() + 3 * 72, {0x00, 0x13, 0xFF, 0x37, 0x00});
  EXPECT_EQ(lengthOf(junk), 648.0);

  auto id3v1 = frames;
  // An ID3v1 tag is the last 128 bytes of a file and starts with TAG. Filling the rest with 0xFF
  // makes it resemble frame syncs, yet it must add no length.
  std::vector<std::uint8_t> tag(128, 0xFF);
  tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
  id3v1.insert(id3v1.end(), tag.begin(), tag.end());
  EXPECT_EQ(lengthOf(id3v1), 648.0);

  auto cut = frames;
  // Eight whole frames and 30 of the ninth's 72 bytes are left. The partial frame does not count:
  // 8 x 576 samples at 8 kHz are 576 ms.
  cut.resize(8 * 72 + 30);
  EXPECT_EQ(lengthOf(cut), 576.0);
}

TEST(AudioFileInfoTest, AChainedOggPlaysItsStreamsOneAfterTheOtherAndDamageBetweenThemIsPassedOver) {
  const auto one = FixtureBytes("vorbis_22k_1_25s.ogg");
  auto chained = one;
  // The junk ends in the first three letters of the page mark OggS, so the search meets "OggOggS"
  // and must still find the page that starts at the second O.
  chained.insert(chained.end(), {'j', 'u', 'n', 'k', 'O', 'g', 'g'});
  chained.insert(chained.end(), one.begin(), one.end());
  auto info = ProbeAudio(chained);
  ASSERT_TRUE(info && info->durationMs);
  // Both streams carry the same positions, each counted from its own start, so the last position
  // alone would give 1250 ms; the lengths have to be added.
  EXPECT_NEAR(*info->durationMs, 2500.0, 0.5);
}

TEST(AudioFileInfoTest, DamagedOrForeignContentIsRejected) {
  auto frames = FixtureBytes("notag_8k_0_5s.mp3");
  // Seven bits to a byte, 0x7F, 0x7F claims 127 x 128 + 127 = 16383 bytes of tag where none
  // follow.
  std::vector<std::uint8_t> tagOnly = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x7F};  // tag runs past the end
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      FixtureBytes("corrupt.mp3"),
      FixtureBytes("truncated.wav"),
      tagOnly,
      {0xFF, 0xFB},                                              // a frame header cut short
      std::vector<std::uint8_t>(frames.begin(), frames.begin() + 40),  // not one whole frame
      {'O', 'g', 'g', 'S'},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(ProbeAudio(cases[i])) << "case " << i;
}

TEST(AudioFileInfoTest, StreamedWaveTakesTheBytesPresent) {
  auto wav = FixtureBytes("tone_8k_0_75s.wav");
  // 8 kHz, 8-bit mono: one byte a sample. Mark the data chunk as open-ended and cut it.
  const auto data = std::search(wav.begin(), wav.end(), std::begin("data"), std::end("data") - 1) - wav.begin();
  // The four bytes after the chunk's name are its size; all set to 0xFF they say nothing useful
  // about the length.
  wav[data + 4] = wav[data + 5] = wav[data + 6] = wav[data + 7] = 0xFF;
  // Name and size take 8 bytes, which leaves 4000 samples: at 8000 a second, 500 ms.
  wav.resize(static_cast<std::size_t>(data) + 8 + 4000);
  auto info = ProbeAudio(wav);
  ASSERT_TRUE(info);
  EXPECT_DOUBLE_EQ(*info->durationMs, 500.0);
}

// GoogleTest builds a new fixture object for each test, so tracks and ids never carry over from
// one to the next.
class SimulatedMusicPlayerTest : public ::testing::Test {
 protected:
  SimulatedMusicPlayer player;
  int Load(const std::string& name) { return player.Load(Fixture(name)); }
};

TEST_F(SimulatedMusicPlayerTest, ClockRunsOnlyWhilePlaying) {
  const int id = Load("vbr_22k_id3_2s.mp3");
  ASSERT_NE(id, MusicPlayer::kNoTrack);
  EXPECT_EQ(player.DurationMs(id), 2000);
  EXPECT_FALSE(player.IsPlaying(id));
  player.Advance(0.5);
  EXPECT_EQ(player.PositionMs(id), 0);

  ASSERT_TRUE(player.Play(id));
  EXPECT_TRUE(player.IsPlaying(id));
  // Fractions of a millisecond must survive between frames: cut to 16 ms each, thirty frames would
  // end at 480 instead of 500.
  for (int frame = 0; frame < 30; ++frame) player.Advance(1.0 / 60.0);
  EXPECT_EQ(player.PositionMs(id), 500);

  ASSERT_TRUE(player.Pause(id));
  player.Advance(1.0);
  EXPECT_FALSE(player.IsPlaying(id));
  EXPECT_EQ(player.PositionMs(id), 500);

  player.Play(id);
  player.Advance(0.25);
  EXPECT_EQ(player.PositionMs(id), 750);
}

TEST_F(SimulatedMusicPlayerTest, AsASoundDeviceItsClockEstimatesTheHeardPositionFromLateHandovers) {
  // The checks below rest on two of these values: hand-overs up to 3.0 ms late and an output
  // latency of 30.0 ms.
  player.SetDevice({512, 44100, 3.0, 30.0, 7});
  EXPECT_TRUE(player.OutputLatencyReported());
  EXPECT_DOUBLE_EQ(player.OutputLatencyMs(), 30);
  const int id = Load("vbr_22k_id3_2s.mp3");
  ASSERT_TRUE(player.Play(id));
  int off = 0;
  for (int frame = 0; frame < 90; ++frame) {
    player.Advance(1.0 / 60);
    const double heard = player.HeardMs(id);
    EXPECT_NEAR(heard, player.PositionMs(id) - 30, 0.5) << frame;
    // The estimate runs from the last hand-over, which came up to 3 ms late: it is never ahead.
    EXPECT_LE(player.ClockMs(id), heard + 1e-6) << frame;
    EXPECT_GE(player.ClockMs(id), heard - 3 - 1e-6) << frame;
    // A clock that simply returned the heard position would pass both bounds above, so frames
    // where it trails by more than 0.3 ms are counted too.
    if (heard - player.ClockMs(id) > 0.3) ++off;
  }
  EXPECT_GT(off, 10) << "late hand-overs show in the estimate";
  ASSERT_TRUE(player.Pause(id));
  EXPECT_DOUBLE_EQ(player.ClockMs(id), player.HeardMs(id)) << "a paused track is where it stopped";
}

TEST_F(SimulatedMusicPlayerTest, SeekSetsWhereTheNextPlayStartsAndIsClamped) {
  const int id = Load("cbr_44k_1s.mp3");
  player.SeekTo(id, 400);
  EXPECT_EQ(player.PositionMs(id), 400);
  EXPECT_FALSE(player.IsPlaying(id));
  player.Play(id);
  player.Advance(0.1);
  EXPECT_EQ(player.PositionMs(id), 500);

  player.SeekTo(id, 200);  // while playing: carries on from there
  EXPECT_TRUE(player.IsPlaying(id));
  player.Advance(0.1);
  EXPECT_EQ(player.PositionMs(id), 300);

  // Targets outside the track are moved to its nearest end, here 0 and the 1000 ms length.
  player.SeekTo(id, -50);
  EXPECT_EQ(player.PositionMs(id), 0);
  player.SeekTo(id, 99999);
  EXPECT_EQ(player.PositionMs(id), 1000);
}

TEST_F(SimulatedMusicPlayerTest, StopsAtTheEndAndPlaysAgainFromTheStart) {
  const int id = Load("tone_8k_0_75s.wav");
  player.Play(id);
  player.Advance(0.7);
  EXPECT_TRUE(player.IsPlaying(id));
  // This makes 900 ms of playing on a 750 ms track: the position stays at the end rather than
  // running past it.
  player.Advance(0.2);
  EXPECT_FALSE(player.IsPlaying(id));
  EXPECT_EQ(player.PositionMs(id), 750);
  // Playing a finished track rewinds it, unlike a paused one, which carries on from where it was.
  player.Play(id);
  EXPECT_TRUE(player.IsPlaying(id));
  EXPECT_EQ(player.PositionMs(id), 0);
}

TEST_F(SimulatedMusicPlayerTest, OneTrackSoundsAtATimeAndPauseAllHoldsIt) {
  const int a = Load("cbr_44k_1s.mp3");
  const int b = Load("vorbis_22k_1_25s.ogg");
  EXPECT_NE(a, b);
  player.Play(a);
  player.Advance(0.1);
  player.Play(b);
  EXPECT_FALSE(player.IsPlaying(a));
  EXPECT_TRUE(player.IsPlaying(b));
  player.Advance(0.2);
  // The track that was cut off keeps its 100 ms; the 200 ms played since count only for the other
  // one.
  EXPECT_EQ(player.PositionMs(a), 100);
  EXPECT_EQ(player.PositionMs(b), 200);

  player.PauseAll();
  EXPECT_FALSE(player.IsPlaying(b));
  player.Advance(1.0);
  EXPECT_EQ(player.PositionMs(b), 200);
}

TEST_F(SimulatedMusicPlayerTest, ReleasedAndUnknownIdsAreRefused) {
  const int id = Load("cbr_44k_1s.mp3");
  ASSERT_TRUE(player.Release(id));
  EXPECT_FALSE(player.Release(id));
  // A released id must behave just like one that was never given out. The -1 for position and
  // length keeps "no such track" apart from a track standing at 0.
  for (int unknown : {id, 0, -1, 12345}) {
    EXPECT_FALSE(player.Play(unknown));
    EXPECT_FALSE(player.Pause(unknown));
    EXPECT_FALSE(player.SeekTo(unknown, 10));
    EXPECT_FALSE(player.IsPlaying(unknown));
    EXPECT_EQ(player.PositionMs(unknown), -1);
    EXPECT_EQ(player.DurationMs(unknown), -1);
  }
  EXPECT_EQ(player.TrackCount(), 0u);
  const int next = Load("cbr_44k_1s.mp3");
  // A caller still holding the old id therefore can't reach the newer track by mistake.
  EXPECT_NE(next, id);  // ids are not reused
}

TEST_F(SimulatedMusicPlayerTest, MissingOrDamagedFilesGiveNoTrackAndALogLine) {
  // The capture has to exist before the first Load, or the lines logged there would be missed.
  LogCapture log;
  EXPECT_EQ(Load("no-such-song.mp3"), MusicPlayer::kNoTrack);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Could not load music " + Fixture("no-such-song.mp3") + ": no such file"));
  EXPECT_EQ(Load("corrupt.mp3"), MusicPlayer::kNoTrack);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "corrupt.mp3: not a playable audio file"));
  EXPECT_EQ(Load("truncated.wav"), MusicPlayer::kNoTrack);
  EXPECT_EQ(player.TrackCount(), 0u);
}

TEST_F(SimulatedMusicPlayerTest, OggOfAnUnknownCodecTakesTheDefaultLength) {
  // An Ogg page whose first packet is neither Vorbis nor Opus.
  std::vector<std::uint8_t> page = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 8};
  // The literal is split because a hex escape takes in every hex digit after it, and the F of FLAC
  // is one.
  for (char c : std::string("\x7f" "FLAC\x01\x00")) page.push_back(static_cast<std::uint8_t>(c));
  page.push_back(0);
  testing_support::TempDir dir;
  const auto path = dir.path() / "song.ogg";
  // The unnamed stream is closed at the end of this statement, so the bytes are in the file before
  // Load opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
  player.SetDefaultDurationMs(42000);
  const int id = player.Load(path.string());
  // Unlike the damaged files above, this one is accepted: only its length is unknown, and the
  // default fills in.
  ASSERT_NE(id, MusicPlayer::kNoTrack);
  EXPECT_EQ(player.DurationMs(id), 42000);
}

TEST(RecordingAudioOutputTest, RecordsCallsAndTheStateTheyLeave) {
  RecordingAudioOutput audio;
  EXPECT_FLOAT_EQ(audio.MusicVolume(), 1.0f);
  audio.PlayEffect(0, "click.wav");
  audio.PlayEffect(0, "start.wav", 0.5f);  // cuts the click
  audio.PlayEffect(1, "heartbeat.wav");
  EXPECT_EQ(audio.EffectClip(0), "start.wav");
  EXPECT_TRUE(audio.IsEffectPlaying(1));
  audio.StopEffect(1);
  EXPECT_FALSE(audio.IsEffectPlaying(1));

  audio.SetMusicVolume(0.3f);
  audio.PlayMusic("menu.mp3", true);
  EXPECT_TRUE(audio.IsMusicPlaying());
  EXPECT_TRUE(audio.MusicLoops());
  EXPECT_EQ(audio.MusicClip(), "menu.mp3");
  EXPECT_FLOAT_EQ(audio.MusicVolume(), 0.3f);
  // The volume in effect is limited to 0 through 1, while the call list below keeps the -0.05 and
  // 7.0 as they were passed.
  audio.SetMusicVolume(-0.05f);
  EXPECT_FLOAT_EQ(audio.MusicVolume(), 0.0f);
  audio.SetMusicVolume(7.0f);
  EXPECT_FLOAT_EQ(audio.MusicVolume(), 1.0f);
  audio.StopMusic();
  EXPECT_FALSE(audio.IsMusicPlaying());

  using K = AudioCall::Kind;
  // Fields a call has no use for hold fixed fillers, such as channel -1 for music. The start clip
  // that cut the click adds no StopEffect of its own.
  const std::vector<AudioCall> expected = {
      {K::PlayEffect, 0, "click.wav", 1.0f, false},  {K::PlayEffect, 0, "start.wav", 0.5f, false},
      {K::PlayEffect, 1, "heartbeat.wav", 1.0f, false}, {K::StopEffect, 1, "", 0, false},
      {K::SetMusicVolume, -1, "", 0.3f, false},      {K::PlayMusic, -1, "menu.mp3", 0, true},
      {K::SetMusicVolume, -1, "", -0.05f, false},    {K::SetMusicVolume, -1, "", 7.0f, false},
      {K::StopMusic, -1, "", 0, false},
  };
  EXPECT_EQ(audio.Calls(), expected);
  audio.ClearCalls();
  EXPECT_TRUE(audio.Calls().empty());
}

TEST(RecordingAudioOutputTest, OtherChannelsAreIgnoredWithAWarning) {
  RecordingAudioOutput audio;
  LogCapture log;
  audio.PlayEffect(2, "x.wav");
  audio.PlayEffect(-1, "x.wav");
  EXPECT_FALSE(audio.IsEffectPlaying(2));
  EXPECT_FALSE(audio.IsEffectPlaying(0));
  EXPECT_FALSE(audio.IsEffectPlaying(1));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "No effect channel 2"));
  // Refused calls start nothing on channels 0 and 1 but are still recorded.
  EXPECT_EQ(audio.Calls().size(), 2u);
}

}  // namespace
