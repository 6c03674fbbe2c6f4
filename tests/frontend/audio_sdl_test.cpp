/*
 * Exercises the SDL sound device and what is built on it: the streamed music player, the effect
 * and menu music output, and the note player. The fixture opens one device on SDL's dummy driver
 * for each test, and the players share it. Mixing runs on its own thread in real time, so the
 * tests poll with a time limit or sleep rather than expect a state at once, and positions are
 * compared within tolerances. Failures are provoked with missing or damaged files and checked
 * through the captured log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <SDL.h>

#include "frontend/sdl/audio/FluidNotePlayer.h"
#include "frontend/sdl/audio/SdlAudioDevice.h"
#include "frontend/sdl/audio/SdlAudioOutput.h"
#include "frontend/sdl/audio/SdlMusicPlayer.h"
#include "audio_tape.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;
using platform::MusicPlayer;
using platform::SdlAudioDevice;
using platform::SdlAudioOutput;
using platform::SdlMusicPlayer;
using testing_support::LogCapture;

std::string Fixture(const std::string& name) { return std::string(KEYRUSH_TEST_FIXTURES) + "/audio/" + name; }

// The dummy driver consumes sound in real time, so positions move as on a real card.
class SdlAudioTest : public ::testing::Test {
 protected:
  // The driver has to be named before the device opens, as SDL reads the variable then. If opening
  // fails, the fatal assertion keeps the test body from running with a null device.
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    device = SdlAudioDevice::Open();
    ASSERT_TRUE(device);
  }
  // Shared with the players built in a test. The fixture is destroyed after each test, which gives
  // up its hold so that the next test can open a device again.
  std::shared_ptr<SdlAudioDevice> device;
};

// Polls about every 5 ms until the condition holds, and returns false once the limit has passed.
// The condition is tested before the clock, so one that already holds succeeds without a sleep.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Uses no fixture, which would already hold an open device and so make Open fail for a different
// reason.
TEST(SdlAudioDeviceTest, MissingDeviceGivesNullAndAWarning) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // The value is copied because the pointer from getenv may not survive the setenv below.
  // Afterwards the old pointer serves merely to tell whether the variable had been set.
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LogCapture log;
  EXPECT_FALSE(SdlAudioDevice::Open());
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "No sound device"));
  if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
}

TEST_F(SdlAudioTest, OnlyOneDeviceAtATime) {
  LogCapture log;
  // The fixture's device is still open, so this second one is refused. The first must stay usable,
  // as the frequency check shows.
  EXPECT_FALSE(SdlAudioDevice::Open());
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "already open"));
  EXPECT_GT(device->Frequency(), 0);
}

TEST_F(SdlAudioTest, MusicPlayerPlaysPausesSeeksAndEnds) {
  SdlMusicPlayer player(device);
  const int id = player.Load(Fixture("vbr_22k_id3_2s.mp3"));
  ASSERT_NE(id, MusicPlayer::kNoTrack);
  EXPECT_NEAR(player.DurationMs(id), 2000, 80);
  EXPECT_EQ(player.PositionMs(id), 0);

  ASSERT_TRUE(player.Play(id));
  EXPECT_TRUE(player.IsPlaying(id));
  ASSERT_TRUE(WaitFor([&] { return player.PositionMs(id) >= 200; }));

  player.Pause(id);
  EXPECT_FALSE(player.IsPlaying(id));
  const int held = player.PositionMs(id);
  std::this_thread::sleep_for(150ms);
  // An exact match is expected: a paused track must not creep forward at all during the 150 ms.
  EXPECT_EQ(player.PositionMs(id), held);

  player.SeekTo(id, 1500);
  EXPECT_NEAR(player.PositionMs(id), 1500, 60);
  // Seeking moves the place but does not resume a paused track.
  EXPECT_FALSE(player.IsPlaying(id));
  player.Play(id);
  EXPECT_TRUE(player.IsPlaying(id));
  // From 1500 ms about half a second remains, well inside the 3 s limit.
  ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(id); }));
  // A finished track reports exactly its duration, whatever the decoder's last step was.
  EXPECT_EQ(player.PositionMs(id), player.DurationMs(id));

  player.Play(id);  // from the start again
  EXPECT_TRUE(player.IsPlaying(id));
  EXPECT_LT(player.PositionMs(id), 500);
  player.PauseAll();
  EXPECT_FALSE(player.IsPlaying(id));
  EXPECT_TRUE(player.Release(id));
  // Once released, the id is no longer playable, and Play says so by returning false.
  EXPECT_FALSE(player.Play(id));
}

TEST_F(SdlAudioTest, TheMusicHeardIsCountedFromTheFramesHandedOutAndAgreesWithTheDecoder) {
  SdlMusicPlayer player(device);
  const int id = player.Load(Fixture("vbr_22k_id3_2s.mp3"));
  ASSERT_NE(id, MusicPlayer::kNoTrack);
  ASSERT_TRUE(player.Play(id));
  // Both conditions are needed: frames must have been counted on the sound thread, and enough
  // music must have been heard for the comparison to mean something.
  ASSERT_TRUE(WaitFor([&] { return device->MusicFramesHanded() > 0 && player.HeardMs(id) >= 300; }));
  // Two ways of telling where the music is: the decoder, and the frames counted on the sound thread.
  EXPECT_NEAR(player.ClockMs(id), player.HeardMs(id), 40);
  // What has been heard trails what has been decoded, since sound still queued in the device is
  // not yet audible.
  EXPECT_LE(player.HeardMs(id), player.PositionMs(id));

  player.Pause(id);
  std::this_thread::sleep_for(50ms);  // a hand-over under way when it paused has ended
  const uint64_t handed = device->MusicFramesHanded();
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(device->MusicFramesHanded(), handed);  // paused music is not counted
  const double held = player.HeardMs(id);
  std::this_thread::sleep_for(50ms);
  EXPECT_DOUBLE_EQ(player.HeardMs(id), held);  // and what was in flight has been heard

  player.SeekTo(id, 1000);
  player.Play(id);
  // This catches a count that ignores the seek. Going on from about 300 ms, it would reach 1100
  // after 800 ms of play, when the decoder stands near 1800, far outside the tolerance of 40
  // below.
  ASSERT_TRUE(WaitFor([&] { return player.HeardMs(id) >= 1100; }));
  EXPECT_NEAR(player.ClockMs(id), player.HeardMs(id), 40);
  EXPECT_TRUE(player.Release(id));
}

TEST_F(SdlAudioTest, SecondTrackTakesTheStreamAndTheFirstKeepsItsPlace) {
  SdlMusicPlayer player(device);
  const int a = player.Load(Fixture("vbr_22k_id3_2s.mp3"));
  const int b = player.Load(Fixture("vorbis_22k_1_25s.ogg"));
  ASSERT_NE(a, MusicPlayer::kNoTrack);
  ASSERT_NE(b, MusicPlayer::kNoTrack);
  player.Play(a);
  ASSERT_TRUE(WaitFor([&] { return player.PositionMs(a) >= 200; }));
  player.Play(b);
  // Starting b silences a without an explicit pause, as the player has one stream for its tracks.
  EXPECT_FALSE(player.IsPlaying(a));
  EXPECT_TRUE(player.IsPlaying(b));
  const int kept = player.PositionMs(a);
  EXPECT_GE(kept, 200);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(player.PositionMs(a), kept);
  player.Play(a);
  EXPECT_FALSE(player.IsPlaying(b));
  // Resuming may step back slightly, hence the 60 ms. As kept is at least 200, a restart from zero
  // would still fail this check.
  EXPECT_GE(player.PositionMs(a), kept - 60);
}

TEST_F(SdlAudioTest, MusicPlayerRefusesMissingAndDamagedFiles) {
  SdlMusicPlayer player(device);
  LogCapture log;
  EXPECT_EQ(player.Load(Fixture("no-such-song.mp3")), MusicPlayer::kNoTrack);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "no-such-song.mp3: no such file"));
  // This file exists but cannot be decoded, so it takes a different path from the missing one and
  // logs a different error, with the same kNoTrack result.
  EXPECT_EQ(player.Load(Fixture("corrupt.mp3")), MusicPlayer::kNoTrack);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Could not load music " + Fixture("corrupt.mp3")));
}

TEST_F(SdlAudioTest, EffectChannelsAndLoopingMusicSource) {
  SdlAudioOutput audio(device);
  audio.PlayEffect(0, Fixture("tone_8k_0_75s.wav"));
  audio.PlayEffect(1, Fixture("tone_8k_0_75s.wav"), 0.5f);
  EXPECT_TRUE(audio.IsEffectPlaying(0));
  EXPECT_TRUE(audio.IsEffectPlaying(1));
  // Stopping channel 1 must leave channel 0 alone, which then runs to its own end.
  audio.StopEffect(1);
  EXPECT_FALSE(audio.IsEffectPlaying(1));
  EXPECT_TRUE(WaitFor([&] { return !audio.IsEffectPlaying(0); }));  // a one-shot ends by itself

  audio.SetMusicVolume(0.3f);
  audio.PlayMusic(Fixture("notag_8k_0_5s.mp3"), true);
  EXPECT_TRUE(audio.IsMusicPlaying());
  std::this_thread::sleep_for(700ms);  // longer than the clip: still going because it loops
  EXPECT_TRUE(audio.IsMusicPlaying());
  EXPECT_FLOAT_EQ(audio.MusicVolume(), 0.3f);
  audio.StopMusic();
  EXPECT_FALSE(audio.IsMusicPlaying());

  // The song's stream and the menu music play side by side.
  SdlMusicPlayer player(device);
  const int song = player.Load(Fixture("cbr_44k_1s.mp3"));
  // Menu music and the song go through separate objects on the same device. Unlike two tracks of
  // one player, neither may stop the other.
  audio.PlayMusic(Fixture("tone_8k_0_75s.wav"), false);
  player.Play(song);
  EXPECT_TRUE(audio.IsMusicPlaying());
  EXPECT_TRUE(player.IsPlaying(song));
}

TEST_F(SdlAudioTest, UnloadableClipIsLoggedAndSilent) {
  SdlAudioOutput audio(device);
  LogCapture log;
  audio.PlayEffect(0, Fixture("corrupt.mp3"));
  EXPECT_FALSE(audio.IsEffectPlaying(0));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Could not load sound"));
  // The clip itself loads, so the warning can come only from the channel number.
  audio.PlayEffect(3, Fixture("tone_8k_0_75s.wav"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "No effect channel 3"));
}

// The note player's notes come out in the device's mix: an ear after it in the post-mix chain
// hears silence, then the note, then silence again once the notes are off.
std::atomic<int> g_loudest{0};
// Runs on the sound thread and stores the peak of the latest buffer, not a running maximum, so the
// value can fall again when a note ends. The length is in bytes and samples are 16 bits wide, so
// half of it counts the samples of both channels: -1200 and 300 give 1200.
void Ear(int, void* stream, int len, void*) {
  int loudest = 0;
  const auto* samples = static_cast<const int16_t*>(stream);
  for (int i = 0; i < len / 2; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
  g_loudest = loudest;
}

TEST_F(SdlAudioTest, NotePlayerSoundsInTheMixUntilItsNotesAreOff) {
  const std::string font = platform::FindSoundFont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI sound font installed";
  platform::FluidNotePlayer notes(device, font);
  ASSERT_TRUE(notes.Ready());
  // Post-mix effects run in the order they were registered, so the ear goes in after the note
  // player has been built. Placed earlier, it would hear the mix without the notes.
  ASSERT_TRUE(Mix_RegisterEffect(MIX_CHANNEL_POST, Ear, nullptr, nullptr));
  EXPECT_TRUE(WaitFor([] { return g_loudest == 0; }));
  notes.NoteOn(0, 72, 120);
  EXPECT_TRUE(WaitFor([] { return g_loudest > 1000; })) << "the note sounds";
  notes.AllNotesOff();
  // The limit is 50 rather than 0 so that the last faint remains of a fading note count as
  // silence.
  EXPECT_TRUE(WaitFor([] { return g_loudest < 50; })) << "and ends";
  Mix_UnregisterEffect(MIX_CHANNEL_POST, Ear);
}

// The same check runs on the PulseAudio stream. Here the dummy driver sets the pace, and notes
// must still start inside a buffer instead of waiting for the next.
TEST_F(SdlAudioTest, TappedNotesStartAtTheFrameOfTheirMomentInsideTheMixingBuffer) {
  audio_tape::ExpectTappedNotesAtTheirFrames(device);
}

// A missing font does not make construction fail. The player exists but reports that it is not
// ready, and callers may go on sending it notes.
TEST_F(SdlAudioTest, NotePlayerWithoutASoundFontIsSilentAndNotReady) {
  LogCapture log;
  platform::FluidNotePlayer notes(device, "/no/such/font.sf2");
  EXPECT_FALSE(notes.Ready());
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "Cannot load the sound font /no/such/font.sf2"));
  notes.NoteOn(0, 60, 100);  // nothing to sound, nothing breaks
}

}  // namespace
