/*
 * Checks the keyrush program from its command line to its exit code. ParseCommandLine turns
 * arguments into either options or an error text, ResolvePaths makes the given relative paths
 * absolute, and RunProgram runs the game with such options, writes to two streams and returns a
 * code. The program tests fill ProgramOptions by hand instead of parsing, and run headless on a
 * data folder inside a temporary one. They tell a request that cannot be used (kExitUsage) from a
 * run that went wrong (kExitFailure).
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Program.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "support/EngineFixture.h"

namespace {

using namespace Vellora::KeyRush;
using Args = std::vector<std::string>;

// Mixes --name value with --name=value in one list, so a value taken from the wrong argument would
// shift the ones after it.
TEST(KeyrushCommandLine, TakesEveryOptionInBothForms) {
  auto r = ParseCommandLine({"--headless", "--data-dir", "/tmp/d", "--assets=/tmp/a", "--frames", "30",
                             "--screenshot", "out.png", "--seed=42", "--window", "800x600", "--fullscreen",
                             "--log-file", "k.log"});
  ASSERT_TRUE(r.options) << r.error;
  const ProgramOptions& o = *r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.demo);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.assetsDir, "/tmp/a");
  EXPECT_EQ(o.frames, 30u);
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.windowWidth, 800);
  EXPECT_EQ(o.windowHeight, 600);
  EXPECT_EQ(o.logFile, "k.log");

  auto defaults = ParseCommandLine({});
  ASSERT_TRUE(defaults.options);
  EXPECT_FALSE(defaults.options->headless);
  EXPECT_FALSE(defaults.options->frames);
  EXPECT_FALSE(defaults.options->seed);
  EXPECT_EQ(defaults.options->windowWidth, 540);
  EXPECT_EQ(defaults.options->windowHeight, 960);

  auto demo = ParseCommandLine({"--demo"});
  ASSERT_TRUE(demo.options);
  // --demo brings headless with it, while the first list shows that --headless does not bring
  // demo.
  EXPECT_TRUE(demo.options->headless);
  EXPECT_TRUE(ParseCommandLine({"--help"}).options->help);
  // 2 to the 64th less one, the largest seed; one more is refused in the next test.
  EXPECT_EQ(ParseCommandLine({"--seed", "18446744073709551615"}).options->seed, 18446744073709551615u);
}

TEST(KeyrushCommandLine, BadValuesAreErrorsThatNameTheOption) {
  // Each row pairs arguments with the option or stray word its error has to name. Among them are
  // moments just outside the years 1970 to 9999, a 29 February in a year without one, playlists
  // with an empty entry or with all beside a song, and the clock and hitch options given without
  // --headless.
  const std::pair<Args, std::string> cases[] = {
      {{"--frames", "abc"}, "--frames"},
      {{"--frames", "0"}, "--frames"},
      {{"--frames", "-5"}, "--frames"},
      {{"--frames", "12x"}, "--frames"},
      {{"--frames", "99999999999999999999999"}, "--frames"},
      {{"--frames"}, "--frames"},
      {{"--seed", "one"}, "--seed"},
      {{"--seed", "18446744073709551616"}, "--seed"},
      {{"--window", "800"}, "--window"},
      {{"--window", "0x600"}, "--window"},
      {{"--window", "800x"}, "--window"},
      {{"--window", "100000x100"}, "--window"},
      {{"--data-dir"}, "--data-dir"},
      {{"--screenshot="}, "--screenshot"},
      {{"--headless=yes"}, "--headless"},
      {{"--bogus"}, "--bogus"},
      {{"stray"}, "stray"},
      {{"--now", "1969-12-31 23:59:59"}, "--now"},
      {{"--now", "10000-01-01 00:00:00"}, "--now"},
      {{"--now", "2027-02-29 12:00:00"}, "--now"},
      {{"--playlist"}, "--playlist"},
      {{"--playlist", ""}, "--playlist"},
      {{"--playlist", "1,,2"}, "--playlist"},
      {{"--playlist", "kr_twinkle,"}, "--playlist"},
      {{"--playlist", "all,1"}, "--playlist"},
      {{"--song", "1", "--playlist", "2"}, "--playlist"},
      {{"--headless", "--audio-clock-rate", "3"}, "--audio-clock-rate"},
      {{"--headless", "--audio-clock-rate", "-1"}, "--audio-clock-rate"},
      {{"--audio-clock-rate", "1.002"}, "--audio-clock-rate"},  // the window has a real clock
      {{"--headless", "--hitch", "250"}, "--hitch"},
      {{"--headless", "--hitch", "0@20"}, "--hitch"},
      {{"--headless", "--hitch", "250@-1"}, "--hitch"},
      {{"--hitch", "250@20"}, "--hitch"},
  };
  for (const auto& [args, named] : cases) {
    auto r = ParseCommandLine(args);
    EXPECT_FALSE(r.options) << args[0];
    EXPECT_NE(r.error.find(named), std::string::npos) << r.error;
  }
  EXPECT_NE(UsageText().find("--screenshot PATH"), std::string::npos);
  // A hitch reads milliseconds@seconds: 250@20 is 250 ms at second 20. The option may be repeated,
  // in either form, and the entries keep their order, so index 1 holds 100 ms at 7.5 s.
  auto sync = ParseCommandLine({"--headless", "--audio-clock-rate", "0.998", "--hitch", "250@20", "--hitch=100@7.5"});
  ASSERT_TRUE(sync.options) << sync.error;
  EXPECT_DOUBLE_EQ(*sync.options->audioClockRate, 0.998);
  ASSERT_EQ(sync.options->hitches.size(), 2u);
  EXPECT_DOUBLE_EQ(sync.options->hitches[1].ms, 100);
  EXPECT_DOUBLE_EQ(sync.options->hitches[1].atSeconds, 7.5);
  // The two ends of the accepted range, each one second inside a value refused above.
  for (const char* held : {"1970-01-01 00:00:00", "9999-12-31 23:59:59"})
    EXPECT_TRUE(ParseCommandLine({"--now", held}).options) << held;
}

TEST(KeyrushCommandLine, APlaylistKeepsItsSongsInOrderWithRepeats) {
  auto r = ParseCommandLine({"--playlist", "kr_twinkle,2,kr_twinkle", "--autoplay"});
  ASSERT_TRUE(r.options) << r.error;
  // Entries are kept as text, so names and numbers mix, and the second kr_twinkle is not merged
  // with the first.
  EXPECT_EQ(r.options->playlist, (Args{"kr_twinkle", "2", "kr_twinkle"}));
  EXPECT_TRUE(r.options->song.empty());
  EXPECT_EQ(ParseCommandLine({"--playlist=all"}).options->playlist, Args{"all"});
  // The demo plays the playlist instead of its own song.
  auto demo = ParseCommandLine({"--demo", "--playlist", "3"});
  ASSERT_TRUE(demo.options) << demo.error;
  EXPECT_TRUE(demo.options->song.empty());
}

TEST(KeyrushCommandLine, RelativePathsAreTakenFromTheCurrentFolder) {
  auto r = ParseCommandLine({"--data-dir", "a/b", "--report", "run.json", "--screenshot", "/tmp/shot.png",
                             "--log-file", "../k.log", "--input-script", "s.txt"});
  ASSERT_TRUE(r.options) << r.error;
  ProgramOptions o = *r.options;
  // Joins each relative path to the folder given and works out the .. as well:
  // /home/player/games/../k.log becomes /home/player/k.log.
  ResolvePaths(o, "/home/player/games");
  EXPECT_EQ(o.dataDir, "/home/player/games/a/b");
  EXPECT_EQ(o.report, "/home/player/games/run.json");
  EXPECT_EQ(o.screenshot, "/tmp/shot.png");  // absolute: as given
  EXPECT_EQ(o.logFile, "/home/player/k.log");
  EXPECT_EQ(o.inputScript, "/home/player/games/s.txt");
  EXPECT_TRUE(o.assetsDir.empty());  // not given: the build's folder
}

TEST(KeyrushProgram, RunsHeadlessAndRefusesUnusableFolders) {
  testing_support::TempDir dir;
  std::ostringstream out, err;
  ProgramOptions o;
  // The parser would set headless for --demo; options filled by hand need both.
  o.headless = true;
  o.demo = true;
  o.frames = 20;
  o.dataDir = (dir.path() / "data").string();
  o.screenshot = (dir.path() / "demo.png").string();
  EXPECT_EQ(RunProgram(o, out, err), kExitOk) << err.str();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "demo.png"));
  EXPECT_NE(out.str().find("20 frames"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Start-up stages done"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(o.screenshot), std::string::npos) << out.str();

  // The later runs copy o and spoil one path each. They share out and err, which keep the earlier
  // text, so each check looks for words of its own failure.
  ProgramOptions badAssets = o;
  badAssets.assetsDir = (dir.path() / "no-such-assets").string();
  EXPECT_EQ(RunProgram(badAssets, out, err), kExitUsage);
  EXPECT_NE(err.str().find("--assets"), std::string::npos);

  // A folder that is there but holds no game content is as unusable as none.
  ProgramOptions emptyAssets = o;
  std::filesystem::create_directories(dir.path() / "not-assets");
  emptyAssets.assetsDir = (dir.path() / "not-assets").string();
  EXPECT_EQ(RunProgram(emptyAssets, out, err), kExitUsage);
  EXPECT_NE(err.str().find("holds no game content"), std::string::npos) << err.str();

  ProgramOptions badShot = o;
  badShot.demo = false;
  badShot.screenshot = (dir.path() / "missing" / "folder" / "x.png").string();
  EXPECT_EQ(RunProgram(badShot, out, err), kExitFailure);
  EXPECT_NE(err.str().find("screenshot"), std::string::npos);
}

TEST(KeyrushProgram, ASongNotInTheCatalogueIsABadCommandLine) {
  testing_support::TempDir dir;
  struct Case {
    std::string song;
    std::vector<std::string> playlist;
    std::string option;
  };
  // The second case puts a known song after the unknown one: a single bad entry is enough to
  // refuse the list, and the message names both the entry and the option it came from.
  for (const Case& c : {Case{"nosuch", {}, "--song"}, Case{"", {"nosuch", "kr_twinkle"}, "--playlist"}}) {
    std::ostringstream out, err;
    ProgramOptions o;
    o.headless = true;
    o.dataDir = (dir.path() / "data").string();
    o.song = c.song;
    o.playlist = c.playlist;
    EXPECT_EQ(RunProgram(o, out, err), kExitUsage) << c.option << "\n" << err.str();
    EXPECT_NE(err.str().find("keyrush: " + c.option + ": no song nosuch in the catalogue"), std::string::npos)
        << err.str();
  }
}

TEST(KeyrushProgram, AFileSizeLimitMakesWritesFailInsteadOfKillingTheGame) {
  testing_support::TempDir dir;
  // The limit is set in a child because it holds for a whole process and would hit the test
  // runner's own files.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Smaller than the preferences the game writes when it quits.
    rlimit limit{64, 64};
    // Past the limit a write raises SIGXFSZ, whose default action kills the process. Only with
    // that signal ignored or handled does the write come back as an error the game can survive.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream out, err;
    ProgramOptions o;
    o.headless = true;
    o.frames = 5;
    o.dataDir = (dir.path() / "data").string();
    RunProgram(o, out, err);
    // _exit skips destructors and exit handlers: the child has its own copy of dir and must not
    // delete the parent's folder. The code from RunProgram is dropped, as surviving is what counts
    // here.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(KeyrushProgram, BrokenSettingsStopTheProgramBeforeAnyDataIsTouched) {
  testing_support::TempDir dir;
  const std::filesystem::path data = dir.path() / "data";
  std::filesystem::create_directories(data);
  {
    // Valid JSON with a number where a text belongs, so the type check has to stop the run. The
    // temporary streams close at the end of their statements, before RunProgram reads the folder.
    std::ofstream(data / "settings.json") << "{\"dataFilePassword\": 7}";
    std::ofstream(data / "userdata") << "kept as it is";
  }
  std::ostringstream out, err;
  ProgramOptions o;
  o.headless = true;
  o.frames = 5;
  o.dataDir = data.string();
  EXPECT_EQ(RunProgram(o, out, err), kExitUsage);
  EXPECT_NE(err.str().find((data / "settings.json").string()), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("dataFilePassword is number, not a text"), std::string::npos) << err.str();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(data)) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, so the names are sorted. The exact list shows that the
  // refused run added no file and removed none.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"settings.json", "userdata"}));
}

}  // namespace
