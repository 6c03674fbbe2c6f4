// The sound device on a real PulseAudio server (a null sink, started for each test).
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frontend/sdl/audio/SdlAudioDevice.h"
#include "frontend/sdl/audio/SdlMusicPlayer.h"
#include "audio_tape.h"
#include "platform/audio/MusicPlayer.h"
#include "support/LogCapture.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using platform::SdlAudioDevice;
using platform::SdlAudioSettings;
using testing_support::LogCapture;

std::string Fixture(const std::string& name) { return std::string(KEYRUSH_TEST_FIXTURES) + "/audio/" + name; }

// A sound server of the test's own, reached through PULSE_SERVER; SDL is left to pick its driver.
class PulseServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/keyrush-pulse-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    home_ = dir;
    const std::string socket = home_ + "/pulse/native";
    std::vector<std::string> args = {"pulseaudio", "-n", "-L", "module-null-sink sink_name=test", "-L",
                                     "module-native-protocol-unix", "--exit-idle-time=-1", "--daemonize=no",
                                     "--disallow-exit", "--log-target=stderr", "--log-level=error"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"HOME=" + home_, "XDG_RUNTIME_DIR=" + home_, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&server_, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()), 0)
        << "pulseaudio is not installed (scripts/install-deps.sh)";
    for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(std::filesystem::exists(socket)) << "the sound server did not start";
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    // A listener on the sink's monitor keeps it running a few ms ahead, as a sound card would;
    // a null sink left alone renders a second or two ahead and takes nothing new meanwhile.
    std::vector<std::string> rec = {"sh", "-c", "exec parec -d test.monitor --latency-msec=5 >/dev/null"};
    std::vector<char*> recv;
    for (auto& a : rec) recv.push_back(a.data());
    recv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&listener_, "sh", nullptr, nullptr, recv.data(), environ), 0);
    std::this_thread::sleep_for(300ms);
    unsetenv("SDL_AUDIODRIVER");
  }

  void TearDown() override {
    StopServer();
    unsetenv("PULSE_SERVER");
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  void StopServer() {
    if (listener_ > 0) {
      kill(listener_, SIGKILL);
      waitpid(listener_, nullptr, 0);
      listener_ = 0;
    }
    if (server_ <= 0) return;
    kill(server_, SIGKILL);
    waitpid(server_, nullptr, 0);
    server_ = 0;
  }

  std::string home_;
  pid_t server_ = 0, listener_ = 0;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The stream has started: for half a second the server took every block, sound moved on, and
// the stream told its latency. (A stalled server holds a block up to 40 ms before it is dropped.)
bool TakesSound(const SdlAudioDevice& device) {
  const auto until = std::chrono::steady_clock::now() + 8s;
  while (std::chrono::steady_clock::now() < until) {
    const uint64_t dropped = device.DroppedBlocks(), frames = device.LastHandover().frames;
    std::this_thread::sleep_for(500ms);
    const double moved = static_cast<double>(device.LastHandover().frames - frames) / device.Frequency();
    if (device.DroppedBlocks() == dropped && moved > 0.25 && device.LatencyReported()) return true;
  }
  return false;
}

TEST_F(PulseServerTest, SoundGoesOutThroughOurOwnStreamUnlessSdlsOutputIsAskedFor) {
  struct Case {
    SdlAudioSettings::Output output;
    const char* driver;  // SDL_AUDIODRIVER, or none
    bool ownStream;
    const char* logged;
  } cases[] = {
      {SdlAudioSettings::Output::Any, nullptr, true, "a PulseAudio stream of our own"},
      {SdlAudioSettings::Output::Any, "pulseaudio", true, "a PulseAudio stream of our own"},
      {SdlAudioSettings::Output::Sdl, nullptr, false, "asked of the sound server"},
      {SdlAudioSettings::Output::Any, "dummy", false, "does not report its latency"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver ? c.driver : "no driver named") + (c.ownStream ? ", own stream" : ", SDL"));
    if (c.driver) setenv("SDL_AUDIODRIVER", c.driver, 1);
    else unsetenv("SDL_AUDIODRIVER");
    LogCapture log;
    SdlAudioSettings settings;
    settings.output = c.output;
    auto device = SdlAudioDevice::Open(settings);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->OwnStream(), c.ownStream);
    EXPECT_TRUE(log.Contains(c.logged));
  }
}

TEST_F(PulseServerTest, WithoutAServerSdlsOutputIsTheFallbackAndSaysWhy) {
  StopServer();
  LogCapture log;
  auto device = SdlAudioDevice::Open();  // SDL may find no other device here: no sound is fine
  EXPECT_TRUE(log.Contains(platform::LogLevel::Info, "no PulseAudio stream of our own"));
  if (device) {
    EXPECT_FALSE(device->OwnStream());
  }
}

// SDL's silent driver would run the mixer about a third faster than the sound plays: the
// server's requests must set the pace, and each block's latency comes from the stream.
TEST_F(PulseServerTest, TheMixerKeepsTheServersPaceAndTheLatencyIsTheStreams) {
  SdlAudioSettings settings;
  settings.pulseLatencySeconds = 0.010;
  auto device = SdlAudioDevice::Open(settings);
  ASSERT_TRUE(device && device->OwnStream());
  platform::SdlMusicPlayer player(device);
  const int id = player.Load(Fixture("vbr_22k_id3_2s.mp3"));
  ASSERT_NE(id, platform::MusicPlayer::kNoTrack);
  ASSERT_TRUE(player.Play(id));
  ASSERT_TRUE(TakesSound(*device));
  const uint64_t dropped = device->DroppedBlocks();
  const auto from = std::chrono::steady_clock::now();
  const uint64_t startFrames = device->LastHandover().frames;
  std::this_thread::sleep_for(1s);
  const double elapsed = Seconds(std::chrono::steady_clock::now() - from);
  const double handed = static_cast<double>(device->LastHandover().frames - startFrames) / device->Frequency();
  // Never ahead of the clock by more than the queue and a block; and moving.
  EXPECT_LE(handed, elapsed + 0.010 + 0.005);
  EXPECT_GT(handed, 0.5 * elapsed);
  EXPECT_EQ(device->DroppedBlocks(), dropped);
  EXPECT_TRUE(device->LatencyReported());
  EXPECT_GT(device->OutputLatencySeconds(), 0.0);
  EXPECT_LT(device->OutputLatencySeconds(), 0.010 + 0.020);
  EXPECT_GT(player.ClockMs(id), 0.0);
}

// Blocks are mixed as the server asks for them, so the scheduling delay is short.
TEST_F(PulseServerTest, TappedNotesStartAtTheFrameOfTheirMomentOnOurOwnStream) {
  auto device = SdlAudioDevice::Open();
  ASSERT_TRUE(device && device->OwnStream());
  ASSERT_TRUE(TakesSound(*device));
  const uint64_t dropped = device->DroppedBlocks();
  EXPECT_LT(device->ScheduleDelaySeconds(), 0.002);
  audio_tape::ExpectTappedNotesAtTheirFrames(device);
  EXPECT_EQ(device->DroppedBlocks(), dropped);
}

// A sound thread held up long enough to run the stream dry: once the stream has settled, the
// server is asked to keep more queued, and the player is told.
TEST_F(PulseServerTest, AStreamThatRunsDryAsksForALongerQueue) {
  auto device = SdlAudioDevice::Open();
  ASSERT_TRUE(device && device->OwnStream());
  ASSERT_TRUE(TakesSound(*device));
  std::this_thread::sleep_for(2s);  // past the stream's first moments
  const double before = device->OwnStreamLatencyAsked();
  const uint64_t underruns = device->Underruns();
  static std::atomic<int> stalls{0};
  stalls = 3;
  auto stall = [](int, void*, int, void*) {
    if (stalls > 0 && stalls-- > 0) std::this_thread::sleep_for(60ms);
  };
  ASSERT_NE(Mix_RegisterEffect(MIX_CHANNEL_POST, stall, nullptr, nullptr), 0);
  LogCapture log;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until &&
         (device->OwnStreamLatencyAsked() <= before || !log.Contains(platform::LogLevel::Warning, "Sound output ran dry")))
    std::this_thread::sleep_for(20ms);
  Mix_UnregisterAllEffects(MIX_CHANNEL_POST);
  EXPECT_GT(device->Underruns(), underruns);
  EXPECT_GT(device->OwnStreamLatencyAsked(), before + 0.001);
  EXPECT_LE(device->OwnStreamLatencyAsked(), 0.030 + 0.001);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "Sound output ran dry"));
}

TEST_F(PulseServerTest, AServerThatGoesAwayLeavesTheGameSilentButOnTime) {
  auto device = SdlAudioDevice::Open();
  ASSERT_TRUE(device && device->OwnStream());
  platform::SdlMusicPlayer player(device);
  const int id = player.Load(Fixture("vbr_22k_id3_2s.mp3"));
  ASSERT_TRUE(player.Play(id));
  ASSERT_TRUE(TakesSound(*device));
  const uint64_t dropped = device->DroppedBlocks();
  LogCapture log;
  StopServer();
  std::this_thread::sleep_for(300ms);  // the failure has been seen
  const auto from = std::chrono::steady_clock::now();
  const uint64_t startFrames = device->LastHandover().frames;
  // Locking the sound device still works: the sound thread is not stuck on the server.
  player.Pause(id);
  player.Play(id);
  std::this_thread::sleep_for(500ms);
  const double elapsed = Seconds(std::chrono::steady_clock::now() - from);
  const double handed = static_cast<double>(device->LastHandover().frames - startFrames) / device->Frequency();
  EXPECT_LE(handed, elapsed + 0.005);  // dropped at the pace it would have played, not SDL's silent one
  EXPECT_GT(handed, 0.5 * elapsed);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "takes no sound"));
  EXPECT_GT(device->DroppedBlocks(), dropped);
  device.reset();  // and it closes
}

}  // namespace
