/*
 * Loads songs through SongLoader with a real engine and temporary folders, and checks which source
 * is chosen, which callbacks come in which order, and what is left on disk. MidiSong places a file
 * in a served folder and points the song at it by a file URL, so downloads need no network. Calls
 * records the callbacks of a load, and RunUntil steps the engine until that load ends, because
 * downloads and longer parses finish over frames. Loads from stored tiles finish inside the call
 * and need no stepping. The song's version ties the tests together, since it decides whether
 * stored tiles may be used.
 */
#include "song/loader/SongLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MidiWriter.h"
#include "platform/core/Engine.h"
#include "song/cache/FileSystem.h"
#include "song/cache/TileCacheFormat.h"
#include "support/EngineFixture.h"

namespace {

using namespace Vellora::KeyRush;
using song_test::MidiFileBytes;
using song_test::MidiTrackWriter;
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file can be read as soon as the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Records every callback of one load in the order they came.
struct Calls {
  std::vector<std::string> events;
  std::vector<float> downloadProgress;
  // Parse progress is kept out of the events list, so the exact comparisons of that list do not
  // depend on how many slices a parse took.
  std::vector<float> parseProgress;
  LevelPtr level;
  TileList tiles;
  std::string error;
  bool complete = false;

  // The callbacks hold a pointer to this object, so it must stay alive until the load has ended.
  // Some fire before Load returns, and the record may already be complete when the caller gets the
  // source.
  SongLoader::LoadSource Load(const SongPtr& song) {
    return SongLoader::Instance().Load(
        song,
        [this](const std::string& e) { events.push_back("downloadError"); error = e; },
        [this](float p) { events.push_back("downloadProgress"); downloadProgress.push_back(p); },
        [this] { events.push_back("downloadComplete"); },
        [this](const std::string& e) { events.push_back("parseError"); error = e; },
        [this](float p) { parseProgress.push_back(p); },
        [this](const LevelPtr& l, const TileList& t) {
          events.push_back("parseComplete");
          level = l;
          tiles = t;
          complete = true;
        });
  }
  // An error counts through its text, so a failure ends the wait only because its message is not
  // empty.
  bool Ended() const { return complete || !error.empty(); }
};

class SongLoaderTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto options = Options();
    // Resources are read from a folder that starts empty, so a test sees just the built-in songs
    // it writes itself.
    options.assetsDir = assets_.path().string();
    engine_ = std::make_unique<platform::Engine>(options);
  }
  void TearDown() override {
    // The engine goes first, while the base fixture and the temporary folders it works with still
    // exist.
    engine_.reset();
    EngineFixture::TearDown();
  }

  // Steps this test's own engine, which is the current one.
  bool RunUntil(const std::function<bool()>& done, int frames = 600) {
    // The condition is tested before each step, so a load that is already over costs no frame. The
    // limit turns a load that hangs into a failed test.
    for (int k = 0; k < frames && !done(); ++k) engine_->Step(kFrame);
    return done();
  }

  SongPtr MidiSong(const std::string& storeID, const std::vector<uint8_t>& bytes, int version = 1) {
    const fs::path file = served_.path() / (storeID + ".mid");
    WriteFile(file, bytes);
    auto song = std::make_shared<SongDataModel>();
    song->storeID = storeID;
    song->name = storeID;
    song->songURL = "file://" + file.string();
    song->version = version;
    // This equals one quarter note of the files built by TwoTrackMidi, so each of their notes
    // becomes one tile.
    song->ticksPerTile = 480;
    return song;
  }

  // Track 0 holds the tempo and the sounds, track 1 the tiles, as the loader requires. The notes
  // follow each other without gaps, so the tile count equals the argument, and tests tell one file
  // from another by that number.
  static std::vector<uint8_t> TwoTrackMidi(int notes = 12) {
    MidiTrackWriter playback, tiles;
    playback.Tempo(0, 500000);
    for (int k = 0; k < notes; ++k) {
      playback.Note(k * 480, k * 480 + 480, static_cast<uint8_t>(60 + k % 12));
      tiles.Note(k * 480, k * 480 + 480, static_cast<uint8_t>(60 + k % 12));
    }
    return MidiFileBytes(480, {playback, tiles});
  }

  testing_support::TempDir assets_;
  testing_support::TempDir served_;
  std::unique_ptr<platform::Engine> engine_;
};

TEST_F(SongLoaderTest, MidiSongIsDownloadedBuiltStoredAndThenLoadedFromTheCacheFile) {
  auto song = MidiSong("ode", TwoTrackMidi());
  Calls first;
  EXPECT_EQ(first.Load(song), SongLoader::LoadSource::Download);
  // Waiting for either outcome makes a failed load stop here at once with its message, instead of
  // using up the frames.
  ASSERT_TRUE(RunUntil([&] { return first.Ended(); })) << first.error;
  ASSERT_TRUE(first.complete) << first.error;
  EXPECT_EQ(first.events.front(), "downloadProgress");
  EXPECT_EQ(first.downloadProgress.front(), 0);
  EXPECT_EQ(std::count(first.events.begin(), first.events.end(), "downloadComplete"), 1);
  EXPECT_EQ(first.tiles.size(), 12u);
  EXPECT_EQ(first.level->songData, song);
  EXPECT_EQ(first.level->BPM, 120);
  EXPECT_EQ(first.level->tickPerQuarterNote, 480);
  // A fresh build keeps the parsed notes on the level. The cached load further down has none,
  // which is how the two can be told apart.
  EXPECT_EQ(first.level->noteData->size(), 12u);
  EXPECT_TRUE(first.parseProgress.empty());  // twelve notes build within the first frame's slice
  ASSERT_TRUE(fs::exists(dataDir() / "ode.deru"));

  // The second load takes the cache file: complete within the call, no progress, no download.
  Calls second;
  EXPECT_EQ(second.Load(song), SongLoader::LoadSource::CachedTiles);
  // No frame has been stepped since Load was called, so the exact list shows that both callbacks
  // came from within it.
  EXPECT_EQ(second.events, (std::vector<std::string>{"downloadComplete", "parseComplete"}));
  ASSERT_EQ(second.tiles.size(), first.tiles.size());
  for (size_t k = 0; k < first.tiles.size(); ++k) {
    EXPECT_EQ(second.tiles[k].startTimeInTicks, first.tiles[k].startTimeInTicks);
    EXPECT_EQ(second.tiles[k].type, first.tiles[k].type);
    ASSERT_EQ(second.tiles[k].notes.size(), first.tiles[k].notes.size());
  }
  EXPECT_EQ(second.level->songData, song);
  // The cache file holds the tiles and the timing values, not the notes they were built from, so
  // code that uses a level must expect these two to be null.
  EXPECT_FALSE(second.level->noteData);
  EXPECT_FALSE(second.level->playbackData);
  EXPECT_EQ(second.level->BPM, 120);
}

TEST_F(SongLoaderTest, AnotherVersionIsLoadedAfreshAndReplacesTheCacheFile) {
  auto song = MidiSong("minuet", TwoTrackMidi(), 1);
  Calls first;
  first.Load(song);
  ASSERT_TRUE(RunUntil([&] { return first.Ended(); }));
  // The stored tiles carry version 1, so raising the number on the same song is enough to make
  // them unusable.
  song->version = 2;
  // The new file has 20 notes against 12, so the tile count shows whether the old tiles were used.
  WriteFile(served_.path() / "minuet.mid", TwoTrackMidi(20));
  Calls second;
  EXPECT_EQ(second.Load(song), SongLoader::LoadSource::Download);
  ASSERT_TRUE(RunUntil([&] { return second.Ended(); }));
  EXPECT_EQ(second.tiles.size(), 20u);
  // Reading the file back shows that the rebuilt tiles replaced the old ones under the same name,
  // which does not contain the version.
  auto stored = FileSystem::Load("minuet.deru");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->songDataModel->version, 2);
  EXPECT_EQ(stored->tileList.size(), 20u);
}

TEST_F(SongLoaderTest, BuiltInTilesOfTheRightVersionCompleteAtOnceAndOtherVersionsAreNotReplaced) {
  SongTileData prebuilt;
  prebuilt.songDataModel = std::make_shared<SongDataModel>();
  prebuilt.songDataModel->version = 4;
  // These values differ from the MIDI file's 120 beats and 480 ticks, and the three tiles below
  // from its five notes, so the checks can tell which source was used.
  prebuilt.BPM = 90;
  prebuilt.denominator = 2;
  prebuilt.tickPerQuarterNote = 96;
  prebuilt.tileList.resize(3);
  // Built-in tiles use the same encoding as cache files, but are found among the resources by the
  // song's storeID.
  WriteFile(assets_.path() / "resources/songs/canon.bytes", *TileCache::Encode(prebuilt));

  auto song = MidiSong("canon", TwoTrackMidi(5), 4);
  Calls once;
  EXPECT_EQ(once.Load(song), SongLoader::LoadSource::BuiltInTiles);
  EXPECT_EQ(once.events, (std::vector<std::string>{"downloadComplete", "parseComplete"}));
  EXPECT_EQ(once.tiles.size(), 3u);
  EXPECT_EQ(once.level->BPM, 90);
  EXPECT_EQ(once.level->tickPerQuarterNote, 96);

  // A cache file of the right version does not stand in for a built-in list of another version.
  prebuilt.songDataModel->version = 5;
  // The save must come before the version is set back to 4. The song then asks for 5, which the
  // cache file has and the built-in list does not.
  ASSERT_TRUE(FileSystem::Save(prebuilt, "canon.deru"));
  song->version = 5;
  prebuilt.songDataModel->version = 4;
  WriteFile(assets_.path() / "resources/songs/canon.bytes", *TileCache::Encode(prebuilt));
  Calls fresh;
  EXPECT_EQ(fresh.Load(song), SongLoader::LoadSource::Download);
  ASSERT_TRUE(RunUntil([&] { return fresh.Ended(); }));
  // Five tiles can only come from the MIDI file, since both stored lists hold three.
  EXPECT_EQ(fresh.tiles.size(), 5u);
}

TEST_F(SongLoaderTest, CorruptCacheFileIsTreatedAsAbsent) {
  auto song = MidiSong("twinkle", TwoTrackMidi(3));
  WriteText(dataDir() / "twinkle.deru", "KRTC\x01\x00\x00\x00garbage");
  Calls calls;
  EXPECT_EQ(calls.Load(song), SongLoader::LoadSource::Download);
  // An unreadable cache file costs a warning and not the load, which goes on to download.
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "Could not read tile cache file"));
  ASSERT_TRUE(RunUntil([&] { return calls.Ended(); }));
  EXPECT_EQ(calls.tiles.size(), 3u);
  // The build has overwritten the unreadable file, so the next load can use it.
  EXPECT_TRUE(FileSystem::Load("twinkle.deru"));
}

TEST_F(SongLoaderTest, UnreadableMidiOrMissingTracksEndInOnParseError) {
  MidiTrackWriter only;
  only.Note(0, 480, 60);
  struct Case {
    const char* storeID;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o'}, "Could not read the MIDI file of text: not a MIDI file"},
      {"smpte", MidiFileBytes(0xE728, {only}), "time-code"},
      {"single", MidiFileBytes(480, {only}), "needs track 0 (sounds) and track 1 (tiles); it has 1 track(s)"},
  };
  for (auto& c : cases) {
    Calls calls;
    calls.Load(MidiSong(c.storeID, c.bytes));
    ASSERT_TRUE(RunUntil([&] { return calls.Ended(); })) << c.storeID;
    EXPECT_FALSE(calls.complete);
    EXPECT_EQ(calls.events.back(), "parseError");
    // The download counts as complete even when its content is useless; the content is judged
    // afterwards, in the parse.
    EXPECT_EQ(std::count(calls.events.begin(), calls.events.end(), "downloadComplete"), 1) << c.storeID;
    EXPECT_NE(calls.error.find(c.message), std::string::npos) << calls.error;
    // A failed parse must leave no cache file, or a later load would take it for finished tiles.
    EXPECT_FALSE(fs::exists(dataDir() / (std::string(c.storeID) + ".deru")));
  }
}

TEST_F(SongLoaderTest, ADamagedDownloadIsNotKeptSoTheNextLoadFetchesItAgain) {
  auto song = MidiSong("mended", {'h', 'e', 'l', 'l', 'o'});
  Calls broken;
  broken.Load(song);
  ASSERT_TRUE(RunUntil([&] { return broken.Ended(); }));
  EXPECT_EQ(broken.events.back(), "parseError");

  // The host now serves the file whole; the same version must come from it, not the bad copy.
  WriteFile(served_.path() / "mended.mid", TwoTrackMidi());
  Calls mended;
  mended.Load(song);
  ASSERT_TRUE(RunUntil([&] { return mended.Ended(); }));
  EXPECT_TRUE(mended.complete) << mended.error;
}

TEST_F(SongLoaderTest, DownloadFailureReachesOnDownloadError) {
  auto song = MidiSong("gone", TwoTrackMidi());
  // The file is removed after the song has been given its URL, so the loader still chooses a
  // download and fails while fetching.
  fs::remove(served_.path() / "gone.mid");
  Calls calls;
  calls.Load(song);
  ASSERT_TRUE(RunUntil([&] { return calls.Ended(); }));
  EXPECT_EQ(calls.events.back(), "downloadError");
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "Download error: "));
}

TEST_F(SongLoaderTest, TrackTextSongReportsDownloadThenDecodesOverFrames) {
  // Track text is looked up by the song's name, while the cache and built-in tiles go by storeID,
  // so the two are set to different values here.
  WriteText(assets_.path() / "resources/json/Frere Jacques.json",
            R"({"baseBpm":120,"musics":[{"id":1,"baseBeats":1,"scores":["c1[L],d1[L],e1[L],c1[L]"]}]})");
  auto song = std::make_shared<SongDataModel>();
  song->storeID = "frere";
  song->name = "Frere Jacques";
  // This flag sends the loader to the track text; the song has no URL to fall back on.
  song->isZerizUdida = 1;
  Calls calls;
  EXPECT_EQ(calls.Load(song), SongLoader::LoadSource::TrackText);
  // The download callbacks come within the call although nothing is fetched, and the tiles are
  // still missing at this point, because decoding waits for the engine to step.
  EXPECT_EQ(calls.events, (std::vector<std::string>{"downloadProgress", "downloadComplete"}));
  EXPECT_EQ(calls.downloadProgress, std::vector<float>{0});
  ASSERT_TRUE(RunUntil([&] { return calls.Ended(); }, 3));
  ASSERT_EQ(calls.tiles.size(), 4u);
  // The third note, e1, is pitch 64, four semitones above c1 at 60.
  EXPECT_EQ(calls.tiles[2].notes.front()->nodeID, 64);
  EXPECT_TRUE(calls.level->dicNotePlay);
  EXPECT_FALSE(fs::exists(dataDir() / "frere.deru"));  // track-text songs are not cached

  // What the decoder cannot use ends in OnParseError with a message.
  WriteText(assets_.path() / "resources/json/Broken.json", "{\"baseBpm\":0}");
  WriteText(assets_.path() / "resources/json/NotJson.json", "{");
  const std::pair<std::string, std::string> bad[] = {
      {"Missing", "Cannot find resource: json/Missing"},
      {"Broken", "baseBpm is 0"},
      {"NotJson", "Failed to de-serialize object for file json/NotJson"},
  };
  for (const auto& [name, message] : bad) {
    // Working on a copy keeps the flag that selects track text and leaves the shared song
    // unchanged.
    auto broken = std::make_shared<SongDataModel>(*song);
    broken->name = name;
    Calls failing;
    failing.Load(broken);
    // No frame is stepped here, so these failures must be reported before Load returns.
    EXPECT_EQ(failing.events.back(), "parseError") << name;
    EXPECT_NE(failing.error.find(message), std::string::npos) << failing.error;
  }
}

TEST_F(SongLoaderTest, DownloadAndParseSongsFillsTheCacheForEveryMidiSong) {
  std::vector<SongPtr> songs = {MidiSong("a", TwoTrackMidi(4)), MidiSong("b", TwoTrackMidi(30))};
  SongLoader::Instance().DownloadAndParseSongs(songs);
  // This call takes no callbacks, so the files appearing in the data folder are the sign that it
  // has finished.
  ASSERT_TRUE(RunUntil([&] { return fs::exists(dataDir() / "a.deru") && fs::exists(dataDir() / "b.deru"); }));
  // The two songs have 4 and 30 notes, so the count also shows that their results were not mixed
  // up.
  EXPECT_EQ(FileSystem::Load("b.deru")->tileList.size(), 30u);
}

}  // namespace
