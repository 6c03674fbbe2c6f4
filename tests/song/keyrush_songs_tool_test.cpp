// Runs the keyrush-songs program over the shipped songs, as a person checking them would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the keyrush-songs executable through a shell and judges it by its exit status and the JSON
// it prints. Each test reaches the program through Songs(), which builds the command, collects
// standard output and returns both results in a ToolRun. Tests that look at cache files, or need
// two runs to share them, name a data folder themselves. A status of -1 means that the command
// could not be started or did not exit normally.
struct ToolRun {
  int status = -1;
  std::string out;
};

// Every run gets a writable folder of its own unless the arguments name one, so that no run
// touches the user's data folder.
ToolRun Songs(const std::string& arguments) {
  ToolRun run;
  // Lives until the function returns, so the folder outlasts the program that writes into it.
  testing_support::TempDir data;
  std::string command = std::string(KEYRUSH_SONGS_PROGRAM) + " " + arguments;
  if (arguments.find("--data-dir") == std::string::npos) command += " --data-dir " + data.path().string();
  // Only standard output is captured, which keeps it parseable as JSON. The wording of error
  // messages is therefore not checked here, just the exit status.
  command += " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  // The pipe is read to its end before this call, since pclose waits for the child and a child
  // blocked on a full pipe would not finish. The result is a wait status, not an exit code, hence
  // the macros below.
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

std::string Assets() { return std::string(KEYRUSH_SOURCE_DIR) + "/assets"; }

TEST(KeyRushSongs, PrintsEveryShippedSongAndTheSecondLoadOfAMidiSongComesFromTheCache) {
  testing_support::TempDir data;
  const std::string common = "--data-dir " + data.path().string() + " --assets " + Assets() + " --all";
  const ToolRun first = Songs(common);
  ASSERT_EQ(first.status, 0) << first.out;
  const auto songs = nlohmann::json::parse(first.out);
  ASSERT_GE(songs.size(), 30u);  // every catalogue song ships a MIDI or track-text note file
  std::map<std::string, std::string> sources;
  for (const auto& song : songs) {
    const std::string id = song.at("song").at("storeID");
    sources[id] = song.at("source");
    EXPECT_GT(song.at("tileCount").get<int>(), 30) << id;
    // Rated from the play screen's own note file, on the scale's range.
    EXPECT_EQ(song.at("difficulty").at("from"), "note file") << id;
    EXPECT_GE(song.at("difficulty").at("value").get<double>(), 0.5) << id;
    EXPECT_LE(song.at("difficulty").at("value").get<double>(), 10) << id;
    EXPECT_EQ(song.at("tiles").size(), song.at("tileCount").get<size_t>());
    const auto& tiles = song.at("tiles");
    for (size_t t = 0; t < tiles.size(); ++t) {
      // A missing key ends the test here, because the lines below read some of these keys with
      // at(), which throws when the key is absent.
      for (const char* key : {"type", "subType", "startTime", "startTimeInTicks", "durationInTicks", "duration",
                              "score", "soundDelay", "duetNode", "notes"})
        ASSERT_TRUE(tiles[t].contains(key)) << id << " " << key;
      // A pair that ends a MIDI song leaves its odd-index tile an empty window: that tile alone is silent.
      if (tiles[t].at("startTimeInTicks") != tiles.back().at("startTimeInTicks")) {
        // Tiles are matched by start tick and not by index, so both tiles of a closing pair are
        // exempt, whichever is listed last.
        EXPECT_FALSE(tiles[t].at("notes").empty()) << id << " tile " << t;
      }
    }
  }
  EXPECT_EQ(sources.at("kr_ode_to_joy"), "songs/ resource");
  EXPECT_EQ(sources.at("kr_twinkle"), "track-text resource");
  EXPECT_EQ(sources.at("kr_frere_jacques"), "track-text resource");
  // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
  // string is a path that differs between machines.
  EXPECT_EQ(sources.at("kr_minuet_in_g").rfind("MIDI file file://", 0), 0u);
  EXPECT_TRUE(fs::exists(data.path() / "kr_minuet_in_g.deru"));
  EXPECT_TRUE(fs::exists(data.path() / "kr_canon_in_d.deru"));

  // The same arguments, and so the same data folder, which now holds the .deru files of the first
  // run.
  const ToolRun second = Songs(common);
  ASSERT_EQ(second.status, 0);
  const auto again = nlohmann::json::parse(second.out);
  // Songs are compared by position, so both runs must list them in the same order.
  for (size_t k = 0; k < songs.size(); ++k) {
    const std::string id = again[k].at("song").at("storeID");
    if (id == "kr_minuet_in_g" || id == "kr_canon_in_d") {
      EXPECT_EQ(again[k].at("source"), "cache file " + id + ".deru");
    }
    EXPECT_EQ(again[k].at("tiles"), songs[k].at("tiles")) << id;
  }
}

TEST(KeyRushSongs, DuetsAndShapesOfTheShippedSongs) {
  testing_support::TempDir data;
  const auto twinkle = nlohmann::json::parse(
      Songs("--data-dir " + data.path().string() + " --assets " + Assets() + " --song kr_twinkle").out);
  EXPECT_EQ(twinkle.at("level").at("duetPassages"), 4);
  int duet = 0;
  for (const auto& t : twinkle.at("tiles")) duet += t.at("duetNode").get<int>() == 1 && t.at("subType") == "Dual";
  // Two Dual tiles for each of the 4 passages, if they are spread evenly.
  EXPECT_EQ(duet, 8);

  const auto canon = nlohmann::json::parse(Songs(Assets() + "/streaming/midi/kr_canon_in_d.mid").out);
  std::map<std::string, int> shapes;
  for (const auto& t : canon.at("tiles")) ++shapes[t.at("subType").get<std::string>()];
  // operator[] yields 0 for a shape that never occurred, so a missing shape fails the comparison
  // and does not throw.
  EXPECT_EQ(shapes["Dual"], 4);
  EXPECT_EQ(shapes["Big"], 1);
}

TEST(KeyRushSongs, ThePrebuiltResourceIsWhatTheToolBuildsToday) {
  testing_support::TempDir out;
  const fs::path file = out.path() / "ode.bytes";
  ASSERT_EQ(Songs("--assets " + Assets() + " --song kr_ode_to_joy --quiet --write-cache " + file.string()).status, 0);
  std::ifstream a(file, std::ios::binary), b(Assets() + "/resources/songs/kr_ode_to_joy.bytes", std::ios::binary);
  const std::string built(std::istreambuf_iterator<char>(a), {}), shipped(std::istreambuf_iterator<char>(b), {});
  // Two files that could not be opened would both read as empty and compare equal, so this check
  // gives the next one its meaning.
  EXPECT_FALSE(built.empty());
  EXPECT_TRUE(built == shipped) << "run tools/make-assets --prebuilt <build>/bin/keyrush-songs";
}

TEST(KeyRushSongs, BadInputGivesAMessageAndANonZeroExit) {
  testing_support::TempDir dir;
  // Each temporary stream closes at the end of its statement, so the contents are on disk before
  // the program starts.
  std::ofstream(dir.path() / "bad.mid") << "not midi";
  std::ofstream(dir.path() / "bad.json") << "{\"baseBpm\":0,\"musics\":[]}";
  std::ofstream(dir.path() / "song.txt") << "x";
  // Status 2 goes with a command line that cannot be accepted, including a file of an unsupported
  // type even though it exists. Status 1 goes with an accepted command whose file or song is
  // missing or unreadable.
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"--help", 0},
      {"", 2},
      {"--bogus", 2},
      {"--ticks-per-tile 0 x.mid", 2},
      {"--song 1 --all", 2},
      {(dir.path() / "song.txt").string(), 2},
      {(dir.path() / "missing.mid").string(), 1},
      {(dir.path() / "bad.mid").string(), 1},
      {(dir.path() / "bad.json").string(), 1},
      {"--catalogue " + (dir.path() / "bad.json").string() + " --all", 1},
      {"--song no_such_song", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Songs(c.args).status, c.status) << c.args;
}

}  // namespace
