/*
 * Turns the program's arguments into a ProgramOptions or into one error message. Parsing has two
 * stages: a loop reads the arguments from left to right and stops at the first bad one, then
 * checks across options run on the complete set, so the order in which options are typed does not
 * affect those checks. Small helpers convert numbers strictly, refusing text with anything left
 * over. Making relative paths absolute is a separate step for the caller, to be done after a
 * successful parse.
 */
#include "CommandLine.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "gameplay/practice/PracticeSettings.h"
#include "platform/core/WallClock.h"
#include "platform/services/ads/VideoAdNetwork.h"

namespace Vellora::KeyRush {
namespace {

// The --frames message spells this limit out in digits, so the two have to change together.
constexpr uint64_t kMaxFrames = 1'000'000'000;
// Applies to width and height separately, and is repeated as 16384 in the --window message.
constexpr int kMaxWindowSide = 16384;

// Reads an unsigned decimal number up to max. The largest 64-bit value, 18446744073709551615, has
// 20 digits, hence the length limit; a larger number of 20 digits is reported by from_chars as out
// of range. A sign, a space or a trailing letter is refused, so "-1" and "12a" give nothing, while
// "007" is 7.
std::optional<uint64_t> WholeNumber(const std::string& text, uint64_t max) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// A plain decimal number such as "1.002" or "250"; no sign, exponent or spaces.
std::optional<double> Decimal(const std::string& text) {
  // from_chars alone would also take "-3", "1e5", "inf" and "nan", so the characters are checked
  // first.
  if (text.empty() || text.size() > 24 || text.find_first_not_of("0123456789.") != std::string::npos)
    return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1.2.3" passes the character check, but from_chars stops after "1.2", and the comparison with
  // the end refuses it. A lone "." fails as no number.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "WxH" with both sides in 1..kMaxWindowSide.
bool WindowSize(const std::string& text, int& width, int& height) {
  // Splits at the first x of either case. In "540x960x2" the second part is "960x2", which is not
  // a whole number. width and height are written only when both sides are valid, so a failure
  // leaves the defaults.
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto w = WholeNumber(text.substr(0, x), kMaxWindowSide);
  auto h = WholeNumber(text.substr(x + 1), kMaxWindowSide);
  if (!w || !h || *w == 0 || *h == 0) return false;
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return true;
}

}  // namespace

// Nothing ties this text to the parser, so an option added to or changed in ParseCommandLine needs
// its lines here too.
std::string UsageText() {
  return "Usage: keyrush [options]\n"
         "\n"
         "  --help              show this text\n"
         "  --version           show the game's version\n"
         "  --headless          no window and no sound: fixed 1/60 s frames drawn off screen\n"
         "  --demo              headless: boot, let the bot play a song to its result, report\n"
         "  --frames N          stop after N frames (headless default: 300)\n"
         "  --screenshot PATH   write the last frame as a PNG file\n"
         "  --window WxH        window (or headless image) size in pixels, default 540x960\n"
         "  --fullscreen        fill the screen\n"
         "  --data-dir DIR      writable data folder, default $XDG_DATA_HOME/keyrush\n"
         "                      (or ~/.local/share/keyrush)\n"
         "  --assets DIR        shipped content folder, default the installed one beside the program\n"
         "                      (../share/keyrush), else the build's assets folder\n"
         "  --seed N            seed of the random source (headless default: 1)\n"
         "  --log-file PATH     also write the log to this file (every line)\n"
         "  --verbose           informational log lines on stderr too (default: warnings and errors)\n"
         "  --offline           the device reports no network\n"
         "  --print-state       at exit, print the screen, start-up stages, diamonds, lives\n"
         "                      and analytics events as one line of JSON\n"
         "  --now \"YYYY-MM-DD HH:MM:SS\"\n"
         "                      start the game's calendar clock at this local time\n"
         "  --song ID           start this song (storeID or catalogue ID) once the home screen shows\n"
         "  --playlist ID,ID,...|all\n"
         "                      play these songs (or every song of the catalogue) back to back,\n"
         "                      each through its result screen and back to the song list\n"
         "  --autoplay          the bot plays the started song through the touch path\n"
         "  --import FILE...    make songs of these MIDI files (.mid, .midi, .kar), print one JSON\n"
         "                      line per file (id, title, tiles, seconds, tilesPerSecond or error),\n"
         "                      then exit (1 when a file failed)\n"
         "  --report PATH       write the run's result (score, stars, tiles, diamonds, best, judgements,\n"
         "                      hit timing, drift from the music) as JSON; the run then ends once the\n"
         "                      result has shown\n"
         "  --practice-speed S  practise the started song at speed S (0.5 to 1 in steps of 0.05), the\n"
         "                      pitch kept; nothing of the run is saved\n"
         "  --practice-loop FROM-TO\n"
         "                      practise the section from FROM to TO seconds of song time\n"
         "  --replay FILE       play this recorded run back (headless or in the window); with --report\n"
         "                      the result is the recorded run's\n"
         "  --audio-clock-rate R\n"
         "                      headless: the music clock runs R times real time (0.5 to 2)\n"
         "  --hitch MS@SECONDS  headless: one frame of MS milliseconds once the song reaches\n"
         "                      SECONDS (repeatable), as a stalled window has\n"
         "  --launched-from-notification ID\n"
         "                      start as if the player tapped local notification ID\n"
         "  --ads always|never  whether the stand-in ad network fills requests (default always)\n"
         "  --console \"CMD\"     run a GM command line once the home screen shows and print its\n"
         "                      result (repeatable, in order), e.g. --console \"gem 1000\"\n"
         "  --input-script FILE timed input lines (\"2.50 key down Space\", \"3.10 touch down 0 540 1500\")\n"
         "                      fed as the devices' input, in the window or headless; the run\n"
         "                      lasts until a second after the last line\n"
         "  --console-stdin     read remote-console command lines from standard input; a headless\n"
         "                      run keeps going until the input ends\n"
         "  --battle URL        the battle server (ws:// or wss://HOST:PORT): the Battle tab's, and for\n"
         "                      --battle-create, -join or -match\n"
         "  --battle-ca FILE    trust this CA (PEM) too for a wss:// battle server\n"
         "  --battle-create     make a room for the --song and print {\"invite\":\"CODE\"} as soon as it exists\n"
         "  --battle-join CODE  join the room of this invitation code\n"
         "  --battle-match      find an opponent near the player's battle rating (or a bot)\n"
         "                      In a battle headless frames run in real time; --report gains \"battle\"\n";
}

// Returns either the options with an empty message, or no options with the reason. Options already
// read are dropped on the first error, so a caller does not see a half-filled set.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
  ProgramOptions o;
  auto fail = [](std::string message) { return CommandLineResult{std::nullopt, std::move(message)}; };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Splits "--name=value" at the first equals sign, so "--console=gem a=b" keeps "gem a=b" as
    // its value. Only names starting with two dashes are split; "-h=1" stays whole and ends as an
    // unknown option.
    if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    // For options without a value. Something like "--headless=1" is refused and the target is left
    // alone.
    auto flag = [&](bool& target) {
      if (inlineValue) return false;
      target = true;
      return true;
    };
    // The option's value: inline, or the next argument.
    auto value = [&]() -> std::optional<std::string> {
      // An inline value does not use up the next argument. It may be empty, as in "--song=", so
      // options that need text check for that themselves. Otherwise the next argument is taken as
      // it stands, even when it starts with a dash.
      if (inlineValue) return inlineValue;
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };

    if (name == "--help" || name == "-h") {
      if (!flag(o.help)) return fail(name + " takes no value");
    } else if (name == "--version") {
      if (!flag(o.version)) return fail(name + " takes no value");
    } else if (name == "--headless") {
      if (!flag(o.headless)) return fail(name + " takes no value");
    } else if (name == "--demo") {
      if (!flag(o.demo)) return fail(name + " takes no value");
    } else if (name == "--fullscreen") {
      if (!flag(o.fullscreen)) return fail(name + " takes no value");
    } else if (name == "--offline") {
      if (!flag(o.offline)) return fail(name + " takes no value");
    } else if (name == "--autoplay") {
      if (!flag(o.autoplay)) return fail(name + " takes no value");
    } else if (name == "--song") {
      auto v = value();
      if (!v || v->empty()) return fail("--song needs a storeID or catalogue ID");
      o.song = *v;
    } else if (name == "--playlist") {
      auto v = value();
      if (!v) return fail("--playlist needs song IDs separated by commas, or all");
      // A second --playlist replaces the first and does not add to it.
      o.playlist.clear();
      // The bound includes the size so that a trailing comma yields an empty last ID. For "a,b"
      // start goes 0, 2, 4 and gives two IDs; for "a," it goes 0, 2, 3 and gives "a" and "", which
      // the check below refuses. Empty text likewise gives one empty ID.
      for (size_t start = 0; start <= v->size();) {
        size_t comma = v->find(',', start);
        if (comma == std::string::npos) comma = v->size();
        o.playlist.push_back(v->substr(start, comma - start));
        start = comma + 1;
      }
      // "all" is accepted only by itself, since mixing it with IDs has no clear meaning.
      for (const std::string& id : o.playlist)
        if (id.empty() || (id == "all" && o.playlist.size() > 1))
          return fail("--playlist: '" + *v + "' is not song IDs separated by commas, or all");
    } else if (name == "--launched-from-notification") {
      auto v = value();
      // The limit is that of int32_t, so the cast below cannot change the number.
      auto n = v ? WholeNumber(*v, std::numeric_limits<int32_t>::max()) : std::nullopt;
      if (!n) return fail("--launched-from-notification needs a notification id (a whole number)");
      o.launchedFromNotification = static_cast<int32_t>(*n);
    } else if (name == "--console") {
      auto v = value();
      if (!v) return fail("--console needs a GM command line such as \"gem 1000\"");
      // Added to a list, because the option may be repeated and its lines are to run in the order
      // given.
      o.consoleLines.push_back(*v);
    } else if (name == "--import") {
      // Takes a list of files, unlike the other options. An inline file comes first, then each
      // argument up to the next one starting with two dashes: "--import a.mid b.mid --headless"
      // collects two files and leaves --headless for the loop.
      if (inlineValue) {
        if (inlineValue->empty()) return fail("--import needs a file");
        o.importFiles.push_back(*inlineValue);
      }
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.importFiles.push_back(args[++i]);
      if (o.importFiles.empty()) return fail("--import needs at least one MIDI file");
    } else if (name == "--console-stdin") {
      if (!flag(o.consoleStdin)) return fail(name + " takes no value");
    } else if (name == "--battle") {
      auto v = value();
      if (!v || (v->rfind("ws://", 0) != 0 && v->rfind("wss://", 0) != 0))
        return fail("--battle needs a server address such as ws://127.0.0.1:7004 or wss://battle.example.org:7004");
      o.battleUrl = *v;
    } else if (name == "--battle-ca") {
      const auto v = value();
      if (!v || v->empty()) return fail("--battle-ca needs a CA certificate file (PEM)");
      o.battleCa = *v;
    } else if (name == "--battle-create" || name == "--battle-match") {
      // A throwaway target: flag is used here only to refuse an inline value, since the real
      // result is an enum.
      bool set = false;
      if (!flag(set)) return fail(name + " takes no value");
      // Also refuses the same mode given twice, because any earlier mode counts.
      if (o.battleMode != ProgramOptions::BattleMode::None) return fail("one of --battle-create, -join, -match");
      o.battleMode = name == "--battle-create" ? ProgramOptions::BattleMode::Create : ProgramOptions::BattleMode::Match;
    } else if (name == "--battle-join") {
      auto v = value();
      if (!v || v->empty()) return fail("--battle-join needs an invitation code");
      if (o.battleMode != ProgramOptions::BattleMode::None) return fail("one of --battle-create, -join, -match");
      o.battleMode = ProgramOptions::BattleMode::Join;
      o.battleCode = *v;
    } else if (name == "--verbose") {
      if (!flag(o.verbose)) return fail(name + " takes no value");
    } else if (name == "--print-state") {
      if (!flag(o.printState)) return fail(name + " takes no value");
    } else if (name == "--now") {
      auto v = value();
      // Parsed here only to refuse bad input early; the option keeps the text itself. --ads below
      // works the same way.
      if (!v || !platform::WallClock::ParseLocal(*v))
        return fail("--now needs a local time such as \"2027-01-05 08:30:00\", from 1970-01-01 00:00:00 to "
                    "9999-12-31 23:59:59");
      o.now = *v;
    } else if (name == "--ads") {
      auto v = value();
      if (!v || !platform::ParseAdFill(*v)) return fail("--ads needs always or never");
      o.ads = *v;
    } else if (name == "--data-dir" || name == "--assets" || name == "--screenshot" || name == "--log-file" ||
               name == "--report" || name == "--input-script" || name == "--replay") {
      auto v = value();
      if (!v || v->empty()) return fail(name + " needs a path");
      // The last choice has no test of its own and stands for --log-file. A path option added to
      // the condition above needs its own line here, or its value would land in logFile.
      std::string& target = name == "--data-dir"     ? o.dataDir
                            : name == "--assets"     ? o.assetsDir
                            : name == "--screenshot" ? o.screenshot
                            : name == "--report"     ? o.report
                            : name == "--input-script" ? o.inputScript
                            : name == "--replay"     ? o.replay
                                                     : o.logFile;
      target = *v;
    } else if (name == "--practice-speed") {
      auto v = value();
      auto s = v ? Decimal(*v) : std::nullopt;
      // Compares the typed speed with the step it snaps to. The small tolerance absorbs
      // floating-point rounding, while 0.77, which is 0.02 from the nearest step, is refused and
      // not silently changed. The snapped value is the one stored, so later code gets the exact
      // step.
      auto snapped = s ? Uni::PracticeSettings::SnapSpeed(*s) : std::nullopt;
      if (!snapped || std::abs(*snapped - *s) > 1e-6)
        return fail("--practice-speed needs a speed from 0.5 to 1 in steps of 0.05, such as 0.75");
      o.practiceSpeed = *snapped;
    } else if (name == "--practice-loop") {
      auto v = value();
      // The search begins at the second character, so a leading dash is not taken for the
      // separator: "-5-10" splits into "-5" and "10", and Decimal refuses the sign. In "12.5-30"
      // the dash is at index 4, giving 12.5 and 30.
      const size_t dash = v ? v->find('-', 1) : std::string::npos;
      auto from = dash != std::string::npos ? Decimal(v->substr(0, dash)) : std::nullopt;
      auto to = dash != std::string::npos ? Decimal(v->substr(dash + 1)) : std::nullopt;
      // TO must lie after FROM, so a section of zero length is refused.
      if (!from || !to || *from < 0 || *to <= *from)
        return fail("--practice-loop needs FROM-TO in seconds of song time, such as 12.5-30");
      o.practiceLoop = std::make_pair(*from, *to);
    } else if (name == "--audio-clock-rate") {
      auto v = value();
      auto r = v ? Decimal(*v) : std::nullopt;
      if (!r || *r < 0.5 || *r > 2) return fail("--audio-clock-rate needs a rate from 0.5 to 2, such as 1.002");
      o.audioClockRate = *r;
    } else if (name == "--hitch") {
      auto v = value();
      // "250@20" splits at index 3 into 250 ms and 20 s. A second @ ends up in the seconds part,
      // where Decimal refuses it.
      const size_t at = v ? v->find('@') : std::string::npos;
      auto ms = at != std::string::npos ? Decimal(v->substr(0, at)) : std::nullopt;
      auto seconds = at != std::string::npos ? Decimal(v->substr(at + 1)) : std::nullopt;
      if (!ms || !seconds || *ms <= 0 || *ms > 10000 || *seconds < 0)
        return fail("--hitch needs MS@SECONDS, such as 250@20 (1 to 10000 ms, at 0 s or later)");
      // Kept in the order typed and not sorted by time.
      o.hitches.push_back({*ms, *seconds});
    } else if (name == "--frames") {
      auto v = value();
      if (!v) return fail("--frames needs a number of frames");
      auto n = WholeNumber(*v, kMaxFrames);
      if (!n || *n == 0) return fail("--frames: '" + *v + "' is not a whole number from 1 to 1000000000");
      o.frames = *n;
    } else if (name == "--seed") {
      auto v = value();
      if (!v) return fail("--seed needs a number");
      // The full unsigned 64-bit range is allowed, 0 included, so the seed itself cannot serve as
      // a sign that none was given.
      auto n = WholeNumber(*v, std::numeric_limits<uint64_t>::max());
      if (!n) return fail("--seed: '" + *v + "' is not a whole number from 0 to 18446744073709551615");
      o.seed = *n;
    } else if (name == "--window") {
      auto v = value();
      if (!v) return fail("--window needs a size such as 540x960");
      if (!WindowSize(*v, o.windowWidth, o.windowHeight))
        return fail("--window: '" + *v + "' is not a size such as 540x960 (each side 1 to 16384)");
      // Tells a size that was asked for from the default, even when both are 540x960.
      o.windowGiven = true;
    } else if (name.rfind("-", 0) == 0) {
      // Shows the name without its inline value, so "--foo=1" is reported as --foo.
      return fail("unknown option: " + name);
    } else {
      return fail("unexpected argument: " + name);
    }
  }
  // From here on the checks compare options with each other, which works only after the whole line
  // has been read.
  if (!o.playlist.empty() && !o.song.empty()) return fail("--song and --playlist cannot be used together");
  if (!o.replay.empty() && (!o.song.empty() || !o.playlist.empty() || o.autoplay))
    return fail("--replay plays its own song: not with --song, --playlist or --autoplay");
  // Joining, creating and matching all need a server, while --battle without any of them is
  // allowed.
  if (o.battleMode != ProgramOptions::BattleMode::None && o.battleUrl.empty())
    return fail("--battle-create, --battle-join and --battle-match need --battle URL");
  if (o.battleMode != ProgramOptions::BattleMode::None && !o.playlist.empty())
    return fail("a battle plays one song: no --playlist");
  // Comes before the --headless check below, so that --demo with --hitch is accepted: by then
  // headless is already on. A song or playlist given by the user is kept, and the demo song only
  // fills the gap.
  if (o.demo) {
    o.headless = true;
    o.autoplay = true;
    if (o.song.empty() && o.playlist.empty()) o.song = kDemoSong;
  }
  // The window plays on the sound device's own clock and real frames.
  if (!o.headless && (o.audioClockRate || !o.hitches.empty()))
    return fail(std::string(o.audioClockRate ? "--audio-clock-rate" : "--hitch") + " needs --headless");
  return {o, ""};
}

// Makes relative paths absolute against folder, so they keep their meaning if the working
// directory changes later. Changes the options in place; a second call with an absolute folder has
// no further effect.
void ResolvePaths(ProgramOptions& options, const std::filesystem::path& folder) {
  auto resolve = [&folder](std::string& path) {
    // An empty path means "not given" and must stay empty, or it would turn into the folder
    // itself. Normalising works on the text alone, so files that do not exist yet, such as a
    // screenshot, are fine: "shots/../a.png" in /home/u becomes /home/u/a.png.
    if (!path.empty() && std::filesystem::path(path).is_relative()) path = (folder / path).lexically_normal().string();
  };
  // Pointers, so that resolve changes the options themselves and not copies. A new path option has
  // to be added here to be resolved.
  for (std::string* path : {&options.dataDir, &options.assetsDir, &options.screenshot, &options.logFile,
                            &options.report, &options.inputScript, &options.replay})
    resolve(*path);
  for (std::string& path : options.importFiles) resolve(path);
}

}  // namespace Vellora::KeyRush
