#pragma once
// The keyrush program's command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Vellora::KeyRush {

// The song the demo plays when none is named.
inline constexpr const char* kDemoSong = "kr_ode_to_joy";

// One frame of `ms` milliseconds once the played song reaches `atSeconds` (--hitch).
struct Hitch {
  double ms = 0;
  double atSeconds = 0;
};

struct ProgramOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool demo = false;  // implies headless
  bool fullscreen = false;
  bool offline = false;     // the device reports no network
  bool printState = false;  // print the game's state as JSON at exit
  bool verbose = false;     // informational log lines on stderr too
  bool autoplay = false;    // the bot plays the song through the touch path
  std::string song;         // storeID or catalogue ID to start once the home screen shows
  std::vector<std::string> playlist;  // songs played back to back; {"all"}: the whole catalogue
  std::string report;       // where to write the result of the run as JSON
  std::optional<int32_t> launchedFromNotification;  // the id of the notification the player tapped
  std::optional<std::string> now;  // "YYYY-MM-DD HH:MM:SS", local time the clock starts at
  std::optional<std::string> ads;  // "always" or "never": the local ad network's fill
  std::string dataDir;    // empty: the user's default data folder
  std::string assetsDir;  // empty: the installed content beside the program, else the build's assets folder
  std::string screenshot;
  std::string inputScript;  // timed key and touch lines fed as device input
  std::string replay;       // a recorded run to play back
  std::optional<double> practiceSpeed;                     // practice at this speed (0.5 to 1)
  std::optional<std::pair<double, double>> practiceLoop;  // practice this section (song seconds)
  std::string logFile;
  std::optional<uint64_t> frames;
  std::optional<uint64_t> seed;
  std::vector<std::string> importFiles;   // --import: MIDI files to make songs of, then exit
  std::vector<std::string> consoleLines;  // --console, in order: GM command lines run at the home screen
  bool consoleStdin = false;              // remote-console command lines from standard input
  bool windowGiven = false;  // --window was given: it wins over the remembered window
  std::optional<double> audioClockRate;   // headless: the simulated music clock's rate against real time
  std::vector<Hitch> hitches;             // headless: long frames at song times
  std::string battleUrl;      // --battle: ws:// or wss://HOST:PORT of a battle server
  std::string battleCa;       // --battle-ca: a CA file trusted for a wss:// server
  enum class BattleMode { None, Create, Join, Match } battleMode = BattleMode::None;
  std::string battleCode;     // --battle-join
  int windowWidth = 540;
  int windowHeight = 960;
};

struct CommandLineResult {
  std::optional<ProgramOptions> options;  // empty on an error
  std::string error;
};

// `args` without the program name. Both "--frames 30" and "--frames=30" are taken.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

// Makes the path options absolute against `folder` (the current folder at launch), so that a relative
// path means what it means in the player's shell and not a place inside the data folder.
void ResolvePaths(ProgramOptions& options, const std::filesystem::path& folder);

}  // namespace Vellora::KeyRush
