// keyrush-songs: how a person checks a song. Loads a catalogue song through the song loader, or
// reads a MIDI or track-text file directly, runs the build to its end on a headless engine and
// prints the level and every tile as JSON.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/data/GameManager.h"
#include "app/data/StoreDataModel.h"
#include "keyrush/Version.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/net/Http.h"
#include "platform/storage/Resources.h"
#include "platform/storage/Storage.h"
#include "song/cache/TileCacheFormat.h"
#include "song/difficulty/SongDifficulty.h"
#include "song/downloader/AssetDownloader.h"
#include "song/loader/SongLoader.h"
#include "song/midi/MidiParser.h"
#include "song/tracktext/TrackText.h"

namespace {

using namespace Vellora::KeyRush;
namespace fs = std::filesystem;

constexpr const char* kUsage = R"(usage: keyrush-songs [options] FILE
       keyrush-songs [options] --song ID|STOREID
       keyrush-songs [options] --all

Loads a song, builds its tiles and prints the level and the tile list as JSON.

  FILE                  a MIDI file (.mid, .midi) or a track-text file (.json), read directly
  --song ID|STOREID     a song of the catalogue, loaded through the song loader: a stored tile list
                        of the song's version if there is one, else its track-text file, else its
                        MIDI file (downloaded from songURL and kept in the tile cache)
  --all                 every song of the catalogue, in catalogue order (a JSON array)
  --catalogue FILE      the song list, with the catalogue's columns
                        (default: tools/songs/songs.csv of the source tree)
  --ticks-per-tile N    ticks of one tile for a MIDI FILE (default: its ticks per quarter note)
  --variant N           decoding variant for a track-text FILE (default: 1)
  --write-cache OUT     build afresh (ignoring stored tile lists) and write the result to OUT in
                        the tile-cache layout, as the pre-built "songs/" resources are
  --data-dir DIR        the writable folder (default: the game's own data folder)
  --assets DIR          the shipped content (default: the build's assets folder)
  --quiet               print no JSON
  --help                this text
  --version             the version of the build

"difficulty" rates how hard the song plays, from the tiles the play screen lays out (a catalogue
song's shipped note file when it has one, else the tiles built here); docs/difficulty.md explains:
  value = 0.8 tilesPerSecond + 0.4 peakTilesPerSecond + 3 quickMoves + 1 holds + 2 overHolds,
  rounded to one decimal, within 0.5 to 10. tilesPerSecond over the whole song; peak in its busiest
  5 s; quickMoves the share of steps to the next tile under 300 ms; holds the share of hold tiles;
  overHolds the share of tiles that start while a hold is still held.

A songURL without a scheme names a file under the assets' streaming/ folder.
Exit status: 0 when every song built, 1 when one failed, 2 for a bad command line.
)";

// What the command line asked for. Exactly one of file, songKey and all may be set, which main
// checks once the arguments are read.
struct Options {
  std::string file;
  std::string songKey;
  bool all = false;
  std::string catalogue = std::string(KEYRUSH_SOURCE_DIR) + "/tools/songs/songs.csv";
  // Left empty when the option is absent, so that the MIDI file's own ticks per quarter note can
  // stand in.
  std::optional<int32_t> ticksPerTile;
  int32_t variant = 1;
  std::string writeCache;
  std::string dataDir;
  std::string assetsDir;
  bool quiet = false;
};

// Returns the exit status for a bad command line, so callers can write return Usage(...).
int Usage(const std::string& problem) {
  std::cerr << "keyrush-songs: " << problem << "\n(see keyrush-songs --help)\n";
  return 2;
}

// Accepts a whole number that fits in 32 bits. stol stops at the first character it cannot use, so
// the used count catches "12x" (2 of 3 characters). It throws on text without a number and on
// overflow, which the catch turns into false. out changes only on success.
bool ReadInt(const std::string& text, int32_t& out) {
  try {
    size_t used = 0;
    const long value = std::stol(text, &used);
    if (used != text.size() || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// One result, as the loader hands it over.
struct Result {
  // The callbacks made by Runner fill this in. done means that the build ended either way, and an
  // empty error together with a level means that it worked.
  SongPtr song;
  std::string catalogueUrl;  // the song's address as the catalogue gives it
  std::string source;
  LevelPtr level;
  TileList tiles;
  std::string error;
  bool done = false;
  // Lets the difficulty rating look for a shipped note file. A file given directly takes its
  // storeID from its file name, which could match a catalogue song by chance.
  bool fromCatalogue = false;
};

nlohmann::json TileJson(const TileData& t) {
  // Starts as an explicit array so that a tile without notes prints [] and not null. Null entries
  // are skipped, so the list can be shorter than the tile's own.
  nlohmann::json notes = nlohmann::json::array();
  for (const auto& n : t.notes)
    if (n) notes.push_back({{"id", n->nodeID}, {"tick", n->tickAppear}});
  return {{"type", TileTypeName(t.type)},
          {"subType", TileTypeName(t.subType)},
          {"startTime", t.startTime},
          {"startTimeInTicks", t.startTimeInTicks},
          {"durationInTicks", t.durationInTicks},
          {"duration", t.duration},
          {"score", t.score},
          {"soundDelay", t.soundDelay},
          {"duetNode", t.duetNode},
          {"notes", notes}};
}

// The play screen's own note file for a catalogue song, else the tiles built here.
nlohmann::json DifficultyJson(const Result& r, platform::Engine& engine) {
  std::vector<DifficultyTile> tiles;
  std::string from = "tiles";
  // For storeID "abc" the resource asked for is "Mp3Source/abc_imported", passed through
  // BuiltinResourceName.
  const auto noteFile = r.song && r.fromCatalogue
                            ? engine.resources().LoadText(GameManager::BuiltinResourceName("Mp3Source/" + r.song->storeID + "_imported"))
                            : std::nullopt;
  // A note file that is absent or does not parse leads to the same fallback, the tiles built here;
  // "from" in the output says which of the two was rated.
  if (auto parsed = noteFile ? TilesOfNoteFile(*noteFile) : std::nullopt) {
    tiles = std::move(parsed->tiles);
    from = "note file";
  } else {
    for (const TileData& t : r.tiles) {
      const bool hold = t.type == TileType::LongNoteHead || t.type == TileType::LongNote;
      // Start and duration are scaled by 1000, so a tile at 1.5 is rated at 1500.
      tiles.push_back({t.startTime * 1000.0, t.duration * 1000.0, hold});
    }
  }
  const SongDifficulty d = RateDifficulty(tiles);
  // Keeps three decimals: 2.34567 becomes 2345.67, rounds to 2346 and prints as 2.346.
  auto round3 = [](double v) { return std::round(v * 1000) / 1000; };
  return {{"value", d.value},
          {"from", from},
          {"tilesPerSecond", round3(d.tilesPerSecond)},
          {"peakTilesPerSecond", round3(d.peakTilesPerSecond)},
          {"quickMoves", round3(d.quickMoves)},
          {"holds", round3(d.holds)},
          {"overHolds", round3(d.overHolds)}};
}

// Pretty at the top, one line per tile, so that a song reads tile by tile.
std::string ResultText(const Result& r, const std::string& indent, platform::Engine& engine) {
  // Needs a level, so callers must leave out failed results. The song may be null and then prints
  // as null.
  nlohmann::json level = {{"BPM", r.level->BPM},
                          {"tickPerQuarterNote", r.level->tickPerQuarterNote},
                          {"denominator", r.level->denominator},
                          {"duetPassages", r.level->dicDuetNote ? r.level->dicDuetNote->size() : 0}};
  std::string out = indent + "{\n";
  out += indent + "  \"song\": " + (r.song ? nlohmann::json(*r.song).dump() : "null") + ",\n";
  out += indent + "  \"source\": " + nlohmann::json(r.source).dump() + ",\n";
  out += indent + "  \"level\": " + level.dump() + ",\n";
  out += indent + "  \"difficulty\": " + DifficultyJson(r, engine).dump() + ",\n";
  out += indent + "  \"tileCount\": " + std::to_string(r.tiles.size()) + ",\n";
  out += indent + "  \"tiles\": [";
  // The separator goes in front of each tile but the first, so no comma trails. With no tiles the
  // bracket closes on the same line, giving "tiles": [].
  for (size_t k = 0; k < r.tiles.size(); ++k)
    out += (k ? ",\n" : "\n") + indent + "    " + TileJson(r.tiles[k]).dump();
  out += (r.tiles.empty() ? "]\n" : "\n" + indent + "  ]\n") + indent + "}";
  return out;
}

// Starts a load or a build and then steps the engine until a callback marks the Result as done.
// The callbacks hold a reference to that Result, so it has to stay alive and at the same address
// while they can still run.
class Runner {
 public:
  explicit Runner(platform::Engine& engine) : engine_(engine) {}

  // Real-time frames, so that download time-outs mean seconds; stops at `done` or after 10 minutes.
  // Frames follow one another at once, except while a download is under way.
  bool RunUntil(const std::function<bool()>& done) {
    // done is tested before the clock, so a build that ends in the last allowed frame still
    // counts, and one that ended before the first frame costs no step at all.
    auto last = std::chrono::steady_clock::now();
    const auto deadline = last + std::chrono::minutes(10);
    while (!done()) {
      // With a download under way the loop would only spin, so it gives up the processor for a
      // millisecond. Without one, frames run back to back to finish the build quickly.
      if (engine_.http().ActiveCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto now = std::chrono::steady_clock::now();
      if (now > deadline) return false;
      // Passes the real time since the previous frame, including any sleep.
      engine_.Step(std::chrono::duration<double>(now - last).count());
      last = now;
    }
    return true;
  }

  // The success callback. It takes the tiles by value and moves them into the result, and sets
  // done last, once level and tiles are in place.
  SongLoader::ParseCompleteCallback Completion(Result& r) {
    return [&r](const LevelPtr& level, TileList tiles) {
      r.level = level;
      r.tiles = std::move(tiles);
      r.done = true;
    };
  }
  // The failure callback. It sets done as well, since otherwise RunUntil would wait out its ten
  // minutes. stage is kept as a pointer, so pass a string literal; the message then reads like
  // "download: ...".
  SongLoader::ErrorCallback Failure(Result& r, const char* stage) {
    return [&r, stage](const std::string& message) {
      r.error = std::string(stage) + ": " + message;
      r.done = true;
    };
  }

  // Waits for either callback. Returns at once when the callback already ran during the call that
  // started the build.
  void Finish(Result& r) {
    if (!RunUntil([&] { return r.done; })) r.error = "the build did not finish within 10 minutes";
  }

  // The song loader's own path: stored tiles, track text or download.
  void Load(Result& r) {
    // Download and parse errors share one handler type and differ only in the stage name. The
    // returned value tells which source the loader chose, and is turned into text for the JSON
    // before the wait begins.
    const auto source = SongLoader::Instance().Load(r.song, Failure(r, "download"), nullptr, nullptr,
                                                    Failure(r, "parse"), nullptr, Completion(r));
    switch (source) {
      case SongLoader::LoadSource::BuiltInTiles: r.source = "songs/ resource"; break;
      case SongLoader::LoadSource::CachedTiles: r.source = "cache file " + SongLoader::CacheFileName(*r.song); break;
      case SongLoader::LoadSource::TrackText: r.source = "track-text resource"; break;
      case SongLoader::LoadSource::Download: r.source = "MIDI file " + r.song->songURL; break;
      case SongLoader::LoadSource::NoSong: r.source = "none"; break;
    }
    Finish(r);
  }

  // Builds from MIDI bytes already in memory. A level that cannot be made is reported straight
  // away: no routine was started, so there is nothing to wait for. Both callers pass caching as
  // false.
  void BuildMidi(Result& r, const std::vector<uint8_t>& bytes, bool caching) {
    std::string error;
    auto level = SongLoader::MakeMidiLevel(r.song, bytes, &error);
    if (!level) {
      r.error = "parse: " + error;
      return;
    }
    SongLoader::Instance().StartRoutine(SongLoader::Parse(level, nullptr, Completion(r), nullptr, caching));
    Finish(r);
  }

  // Fails in two separate ways before any routine starts: the text is not a track-text file, or it
  // is one but does not decode for this variant. r.song must be set, as it goes into the level.
  void BuildTrackText(Result& r, const std::string& text, int32_t variant) {
    std::string error;
    auto json = ReadTrackTextJson(text, &error);
    if (!json) {
      r.error = "parse: not a track-text file: " + error;
      return;
    }
    auto level = DecodeTrackText(*json, r.song, variant, &error);
    if (!level) {
      r.error = "parse: " + error;
      return;
    }
    SongLoader::Instance().StartRoutine(SongLoader::Parse(level, nullptr, Completion(r), nullptr, false));
    Finish(r);
  }

  // A catalogue song built from its note file, whatever tile lists are stored.
  void BuildAfresh(Result& r) {
    // A value of 1 or more selects the track-text path and is itself passed on as the variant;
    // anything lower means a MIDI file.
    if (r.song->isZerizUdida >= 1) {
      r.source = "track-text resource (afresh)";
      SongLoader::Instance().PIDecodeData(r.song, r.song->isZerizUdida, nullptr, Completion(r), Failure(r, "parse"));
      Finish(r);
      return;
    }
    r.source = "MIDI file " + r.song->songURL + " (afresh)";
    std::vector<uint8_t> bytes;
    bool fetched = false;
    // The download has its own flag, because done belongs to the build that follows. Only the
    // failure callback can set done during this phase.
    Vellora::Utils::AssetDownloader::Instance().DownloadAsset(
        r.song->songURL, nullptr, Failure(r, "download"),
        [&](const std::shared_ptr<platform::HttpRequest>& request) {
          bytes = request->Bytes();
          fetched = true;
        },
        15);
    // The wait ends on arrival, on failure or on the time limit, and only arrival goes on to the
    // build. The failure callback has already written its message, so the general text is used
    // just for the time limit.
    if (!RunUntil([&] { return fetched || r.done; }) || !fetched) {
      if (r.error.empty()) r.error = "download: did not finish";
      return;
    }
    BuildMidi(r, bytes, false);
  }

 private:
  platform::Engine& engine_;
};

// Writes one finished result in the tile-cache layout. It reads r.level without a check, so the
// caller must have ruled out failed results first.
bool WriteCache(const Result& r, const std::string& path) {
  SongTileData data;
  if (r.song) {
    // The stored copy keeps the catalogue's own address, not where this machine found the file.
    data.songDataModel = std::make_shared<SongDataModel>(*r.song);
    data.songDataModel->songURL = r.catalogueUrl;
  }
  data.tileList = r.tiles;
  data.BPM = r.level->BPM;
  data.tickPerQuarterNote = r.level->tickPerQuarterNote;
  data.denominator = r.level->denominator;
  data.dicNotePlay = r.level->dicNotePlay;
  data.dicDuetNote = r.level->dicDuetNote;
  std::string error;
  auto bytes = TileCache::Encode(data, &error);
  if (!bytes) {
    std::cerr << "keyrush-songs: cannot write " << path << ": " << error << "\n";
    return false;
  }
  std::error_code ec;
  // A bare file name such as "out.bin" has no parent and needs no folder. An error here is not
  // reported by itself: if the folder is really absent, the write below fails and says so.
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
  platform::Storage storage(fs::current_path(ec));
  if (!storage.WriteAtomic(fs::absolute(path, ec), *bytes)) {
    std::cerr << "keyrush-songs: cannot write " << path << "\n";
    return false;
  }
  return true;
}

// A songURL without a scheme names a packaged file of the streaming folder.
void ResolveSongUrl(SongDataModel& song, const platform::Resources& resources) {
  if (song.songURL.empty() || song.songURL.find("://") != std::string::npos) return;
  if (auto path = resources.StreamingPath(song.songURL)) song.songURL = "file://" + fs::absolute(*path).string();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    // Moves k past the value it takes. It returns false when the option is the last argument,
    // which each caller turns into its own message.
    auto value = [&](std::string& out) {
      if (k + 1 >= args.size()) return false;
      out = args[++k];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--version") {
      std::cout << "keyrush-songs " << kVersion << "\n";
      return 0;
    } else if (a == "--song") {
      if (!value(o.songKey)) return Usage("--song needs an ID or a storeID");
    } else if (a == "--all") {
      o.all = true;
    } else if (a == "--catalogue") {
      if (!value(o.catalogue)) return Usage("--catalogue needs a file");
    } else if (a == "--ticks-per-tile") {
      // Goes through a plain integer because the option itself is optional and should stay empty
      // until a valid number is known.
      int32_t n = 0;
      if (!value(v) || !ReadInt(v, n) || n <= 0) return Usage("--ticks-per-tile needs a whole number above 0");
      o.ticksPerTile = n;
    } else if (a == "--variant") {
      if (!value(v) || !ReadInt(v, o.variant) || o.variant < 1) return Usage("--variant needs a whole number, 1 or more");
    } else if (a == "--write-cache") {
      if (!value(o.writeCache)) return Usage("--write-cache needs an output file");
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return Usage("--data-dir needs a folder");
    } else if (a == "--assets") {
      if (!value(o.assetsDir)) return Usage("--assets needs a folder");
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option " + a);
    } else if (o.file.empty()) {
      o.file = a;
    } else {
      return Usage("only one FILE at a time");
    }
  }
  // Each condition adds 0 or 1. Anything but a sum of 1 is refused, so neither "no input" nor
  // "FILE with --all" gets further.
  const int modes = !o.file.empty() + !o.songKey.empty() + o.all;
  if (modes != 1) return Usage("give exactly one of FILE, --song or --all");
  // One output file cannot hold a whole catalogue.
  if (o.all && !o.writeCache.empty()) return Usage("--write-cache takes one song");

  platform::Log::SetStderrLevel(platform::LogLevel::Warning);
  platform::EngineOptions engineOptions;
  engineOptions.dataDir = o.dataDir;
  engineOptions.assetsDir = o.assetsDir;
  // --write-cache must not leave a tile cache behind in the game's own folder.
  std::optional<fs::path> scratch;
  if (!o.writeCache.empty() && o.dataDir.empty()) {
    // The process number gives runs at the same time separate folders, such as keyrush-songs-4242.
    // A folder named with --data-dir is used as given and is not deleted at the end.
    scratch = fs::temp_directory_path() / ("keyrush-songs-" + std::to_string(::getpid()));
    engineOptions.dataDir = scratch->string();
  }
  int status = 0;
  {
    // Lives in its own block so that the engine is destroyed before the scratch folder it writes
    // to is removed.
    platform::Engine engine(engineOptions);
    Runner runner(engine);
    std::vector<Result> results;

    if (!o.file.empty()) {
      auto bytes = platform::ReadWholeFile(o.file);
      if (!bytes) {
        std::cerr << "keyrush-songs: cannot read " << o.file << "\n";
        return 1;
      }
      Result r;
      r.song = std::make_shared<SongDataModel>();
      // A file has no catalogue entry, so its name without the extension serves as both storeID
      // and name: "moon.mid" becomes "moon".
      r.song->storeID = r.song->name = fs::path(o.file).stem().string();
      r.catalogueUrl = o.file;
      const std::string ext = fs::path(o.file).extension().string();
      if (ext == ".json") {
        // The same field that marks a catalogue song as track text and carries its variant.
        r.song->isZerizUdida = o.variant;
        r.source = "track-text file " + o.file;
        runner.BuildTrackText(r, std::string(bytes->begin(), bytes->end()), o.variant);
      } else if (ext == ".mid" || ext == ".midi") {
        // Parsed once just to learn the file's ticks per quarter note, the default size of a tile.
        // A file with 480 ticks per quarter gets 480 per tile unless --ticks-per-tile says
        // otherwise. A broken file also stops here.
        MidiData probe;
        std::string error;
        if (!MidiParser::ParseNotesData(*bytes, probe, nullptr, &error)) {
          std::cerr << "keyrush-songs: " << o.file << ": " << error << "\n";
          return 1;
        }
        r.song->ticksPerTile = o.ticksPerTile.value_or(static_cast<int32_t>(probe.deltaTickPerQuarterNote));
        r.source = "MIDI file " + o.file;
        runner.BuildMidi(r, *bytes, false);
      } else {
        return Usage(o.file + ": expected a .mid, .midi or .json file");
      }
      results.push_back(std::move(r));
    } else {
      auto text = platform::ReadWholeFile(o.catalogue);
      if (!text) {
        std::cerr << "keyrush-songs: cannot read the catalogue " << o.catalogue << "\n";
        return 1;
      }
      std::string error;
      auto store = StoreDataModel::Parse(std::string(text->begin(), text->end()), &error);
      if (!store) {
        // Parse can return nothing without giving a reason, in which case the message says "no
        // songs".
        std::cerr << "keyrush-songs: " << o.catalogue << ": " << (error.empty() ? "no songs" : error) << "\n";
        return 1;
      }
      std::vector<SongPtr> songs;
      // The key is compared with the storeID and with the numeric ID written as text, so either
      // form finds the song.
      for (const auto& song : store->listAllSongs)
        if (o.all || song->storeID == o.songKey || std::to_string(song->ID) == o.songKey) songs.push_back(song);
      if (songs.empty()) {
        std::cerr << "keyrush-songs: no song " << o.songKey << " in " << o.catalogue << "\n";
        return 1;
      }
      for (const auto& song : songs) {
        Result r;
        r.fromCatalogue = true;
        // Has to come before ResolveSongUrl, which overwrites songURL. WriteCache later puts this
        // address back into the stored copy.
        r.catalogueUrl = song->songURL;
        ResolveSongUrl(*song, engine.resources());
        r.song = song;
        // Writing a cache must not copy a tile list stored earlier, so it takes the path that
        // builds from the note file.
        if (o.writeCache.empty())
          runner.Load(r);
        else
          runner.BuildAfresh(r);
        results.push_back(std::move(r));
      }
    }

    std::string out = o.all ? "[\n" : "";
    for (size_t k = 0; k < results.size(); ++k) {
      const Result& r = results[k];
      const std::string name = r.song ? r.song->storeID : "?";
      // A failed song is named on standard error and skipped, so with --all the songs after it are
      // still printed while the exit status becomes 1.
      if (!r.error.empty() || !r.level) {
        std::cerr << "keyrush-songs: " << name << ": " << (r.error.empty() ? "no result" : r.error) << "\n";
        status = 1;
        continue;
      }
      if (!o.writeCache.empty() && !WriteCache(r, o.writeCache)) status = 1;
      // With --all the text starts as "[\n", two characters long, so a greater length means that a
      // song has been added and needs a comma after it. If the first song fails, the second
      // therefore gets no stray comma.
      if (out.size() > 2) out += ",\n";
      out += ResultText(r, o.all ? "  " : "", engine);
    }
    out += o.all ? "\n]\n" : "\n";
    // A list is printed even when some songs failed, as the others are still useful. A single song
    // is printed only when nothing went wrong, writing the cache included.
    if (!o.quiet && (o.all || status == 0)) std::cout << out;
  }
  if (scratch) {
    // Errors while deleting are ignored: a leftover temporary folder does not change the outcome
    // of the run.
    std::error_code ec;
    fs::remove_all(*scratch, ec);
  }
  return status;
}
