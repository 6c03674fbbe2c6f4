/*
 * Checks the tile cache first as bytes in memory and then as files. Sample() supplies the record
 * that the tests encode, damage, save and reload; the format tests call TileCache directly, while
 * the file tests go through FileSystem with the data folder and log of the engine fixture. Input
 * that cannot be used gives an empty result and not a partial record, and the file tests also
 * check what is logged about it.
 */
#include "song/cache/TileCacheFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/storage/Storage.h"
#include "song/cache/FileSystem.h"
#include "support/EngineFixture.h"

namespace {

using namespace Vellora::KeyRush;

// A record with two tiles and a sound table that refer to the same note objects, so that a round
// trip can show whether sharing survives. It has no duet table, because a filled one cannot be
// encoded.
SongTileData Sample() {
  SongTileData data;
  auto song = std::make_shared<SongDataModel>();
  song->ID = 7;
  song->name = "Ode to Joy";
  song->author = "L. v. Beethoven";
  song->songURL = "midi/x.mid";
  song->storeID = "x";
  song->version = 3;
  song->pricePrimary = 50;
  song->starsToUnlock = 2;
  song->LvToUnlock = 4;
  song->maxBPM = 132;
  song->ticksPerTile = 480;
  song->speedModifier = 1.25f;
  song->battleSpeedFactor = 0.75f;
  song->speedPerStar = std::vector<float>{1.0f, 1.5f};
  song->type = SongItemType::Hot;
  song->isZerizUdida = 0;
  data.songDataModel = song;
  data.BPM = 132;
  data.tickPerQuarterNote = 480;
  data.denominator = 3;

  auto shared = MakeNote(0.5f, 64, 0.25f, 240, 480, 480, 0.8f);
  shared->duetNode = 1;
  shared->isEndLine = true;
  auto other = MakeNote(1.0f, 67, 0.5f, 480, 960, 0, 1.0f);
  TileData a;
  a.notes = {shared, other};
  a.type = TileType::LongNote;
  a.subType = TileType::Dual;
  a.soundDelay = 0.125f;
  a.startTime = 0.5f;
  a.startTimeInTicks = 480;
  a.durationInTicks = 960;
  a.duration = 1;
  a.score = 2;
  a.duetNode = 1;
  TileData b;
  // The same object as the first note of the other tile, not a copy with equal values.
  b.notes = {shared};
  b.score = 1;
  data.tileList = {a, b};
  // The table is keyed by the note object itself. Its list holds one note that a tile also uses
  // and one, pitch 72, that belongs to no tile, so notes reachable only through the table must be
  // stored too.
  data.dicNotePlay = std::make_shared<NotePlayMap>();
  (*data.dicNotePlay)[other] = std::make_shared<NoteList>(NoteList{shared, MakeNote(2.0f, 72, 0.5f, 480, 1920, 0, 1)});
  return data;
}

TEST(TileCacheFormat, RoundTripKeepsEveryFieldAndSharedNotes) {
  const SongTileData in = Sample();
  auto bytes = TileCache::Encode(in);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(TileCache::Encode(in), bytes);  // the same record gives the same bytes
  std::string error;
  auto out = TileCache::Decode(*bytes, &error);
  ASSERT_TRUE(out) << error;
  // Both sides are dereferenced, as decoding makes a new song object and the pointers would
  // differ.
  EXPECT_EQ(*out->songDataModel, *in.songDataModel);
  EXPECT_EQ(out->BPM, 132);
  EXPECT_EQ(out->tickPerQuarterNote, 480);
  EXPECT_EQ(out->denominator, 3);
  ASSERT_EQ(out->tileList.size(), 2u);
  for (size_t t = 0; t < 2; ++t) {
    const auto &x = in.tileList[t], &y = out->tileList[t];
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.subType, y.subType);
    EXPECT_EQ(x.soundDelay, y.soundDelay);
    EXPECT_EQ(x.startTime, y.startTime);
    EXPECT_EQ(x.startTimeInTicks, y.startTimeInTicks);
    EXPECT_EQ(x.durationInTicks, y.durationInTicks);
    EXPECT_EQ(x.duration, y.duration);
    EXPECT_EQ(x.score, y.score);
    EXPECT_EQ(x.duetNode, y.duetNode);
    ASSERT_EQ(x.notes.size(), y.notes.size());
    for (size_t n = 0; n < x.notes.size(); ++n) EXPECT_TRUE(x.notes[n]->SameValues(*y.notes[n]));
  }
  // One note object in two tiles stays one object, and the sound table's key is a tile's note.
  EXPECT_EQ(out->tileList[0].notes[0], out->tileList[1].notes[0]);
  ASSERT_TRUE(out->dicNotePlay);
  ASSERT_EQ(out->dicNotePlay->size(), 1u);
  const auto& [key, list] = *out->dicNotePlay->begin();
  // Pointers are compared on purpose: a key with equal values but another identity would not be
  // found when looked up by a tile's note.
  EXPECT_EQ(key, out->tileList[0].notes[1]);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0], out->tileList[0].notes[0]);
  EXPECT_EQ((*list)[1]->nodeID, 72);
  EXPECT_FALSE(out->dicDuetNote);

  // Null pointers must come back null and not as empty objects.
  SongTileData bare;  // no song, no maps
  auto bareOut = TileCache::Decode(*TileCache::Encode(bare));
  ASSERT_TRUE(bareOut);
  EXPECT_FALSE(bareOut->songDataModel);
  EXPECT_FALSE(bareOut->dicNotePlay);
}

TEST(TileCacheFormat, DuetPassagesCannotBeStored) {
  SongTileData data = Sample();
  data.dicDuetNote = std::make_shared<DuetMap>();
  EXPECT_TRUE(TileCache::Encode(data));  // an empty table is fine
  (*data.dicDuetNote)[0] = PTDuetNote{};
  std::string error;
  // A record with duet passages is refused with a reason, so the passages are not dropped
  // silently.
  EXPECT_FALSE(TileCache::Encode(data, &error));
  EXPECT_FALSE(error.empty());
}

TEST(TileCacheFormat, TruncatedCorruptOrOtherLayoutIsRefused) {
  const auto bytes = *TileCache::Encode(Sample());
  // Tries each shorter length, from no bytes at all to one byte less than the whole.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // A copy of exactly n bytes, so a read past the end shows under the sanitizers.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    EXPECT_FALSE(TileCache::Decode(cut)) << n;
  }
  for (size_t k = 0; k < bytes.size(); ++k) {
    auto flipped = bytes;
    // The mask changes four bits of a single byte. Going through all positions shows that damage
    // is noticed wherever it falls, in the header as well as in the content.
    flipped[k] ^= 0x5A;
    EXPECT_FALSE(TileCache::Decode(flipped)) << k;
  }
  auto longer = bytes;
  // Bytes after the end are refused too, so the length has to match exactly.
  longer.push_back(0);
  EXPECT_FALSE(TileCache::Decode(longer));
  auto otherLayout = bytes;
  otherLayout[4] = 1;  // files of the first layout, from older builds
  std::string error;
  EXPECT_FALSE(TileCache::Decode(otherLayout, &error));
  // The rest of the bytes are unchanged, and the message must still name the layout and not just
  // report a damaged file.
  EXPECT_NE(error.find("layout 1"), std::string::npos);
}

// Gives each test an engine whose data folder is the one FileSystem reads and writes.
class TileCacheFiles : public testing_support::EngineFixture {};

TEST_F(TileCacheFiles, SaveLoadAndUnreadableFilesTreatedAsAbsent) {
  EXPECT_FALSE(FileSystem::FileExisting("x.deru"));
  EXPECT_FALSE(FileSystem::Load("x.deru"));
  // A missing cache is an ordinary case, so neither call may log anything.
  EXPECT_TRUE(log().Entries().empty());

  ASSERT_TRUE(FileSystem::Save(Sample(), "x.deru"));
  EXPECT_EQ(FileSystem::SavePath("x.deru"), (dataDir() / "x.deru").string());
  EXPECT_TRUE(FileSystem::FileExisting("x.deru"));
  auto loaded = FileSystem::Load("x.deru");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->tileList.size(), 2u);

  SongTileData withDuets = Sample();
  withDuets.dicDuetNote = std::make_shared<DuetMap>();
  (*withDuets.dicDuetNote)[5] = PTDuetNote{};
  // The refusal must leave the x.deru saved above untouched.
  EXPECT_FALSE(FileSystem::Save(withDuets, "x.deru"));
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "duet"));
  EXPECT_TRUE(FileSystem::Load("x.deru"));  // the old file is still whole

  const auto path = dataDir() / "x.deru";
  const auto size = std::filesystem::file_size(path);
  std::filesystem::resize_file(path, size - 9);
  // Empties the log, so the warning checked below can only come from the load that follows.
  log().Clear();
  EXPECT_FALSE(FileSystem::Load("x.deru"));
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "Could not read tile cache file"));
}

TEST_F(TileCacheFiles, NamesThatLeadOutOfTheDataFolderAreRefused) {
  // A separator is refused even where the path would stay inside the data folder, as in a/b.deru.
  for (const char* name : {"../outside.deru", "a/b.deru", "..", ""}) {
    EXPECT_FALSE(FileSystem::Save(Sample(), name)) << name;
    EXPECT_FALSE(FileSystem::Load(name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dataDir().parent_path() / "outside.deru"));
}

TEST_F(TileCacheFiles, ALargeCacheIsReadAndTheCopiesAnOlderLimitRenamedGoOnceItIsRebuilt) {
  // Far over the limit of the small data files, as the cache of a long imported song is.
  SongTileData big = Sample();
  // The tile list doubles each time, 2, 4, 8 and so on, until the encoded record passes the limit.
  while (TileCache::Encode(big)->size() <= platform::Storage::kDataFileLimit) {
    // The copy is needed because a vector cannot insert a range of its own elements: growing it
    // invalidates the iterators being read.
    const auto more = big.tileList;
    big.tileList.insert(big.tileList.end(), more.begin(), more.end());
  }
  const std::string renamed = (dataDir() / "big.deru.too-large").string();
  std::ofstream(renamed) << "renamed by an older build";
  std::ofstream(renamed + ".2") << "and again";
  // Saving also removes the renamed copies, both the plain name and the numbered one.
  ASSERT_TRUE(FileSystem::Save(big, "big.deru"));
  EXPECT_FALSE(std::filesystem::exists(renamed));
  EXPECT_FALSE(std::filesystem::exists(renamed + ".2"));
  auto loaded = FileSystem::Load("big.deru");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->tileList.size(), big.tileList.size());
  // Loading must not move the large file aside either, or the cache would be gone at the next
  // start.
  EXPECT_TRUE(std::filesystem::exists(dataDir() / "big.deru"));
  EXPECT_FALSE(std::filesystem::exists(renamed));
}

TEST_F(TileCacheFiles, BuiltInResourcesMissingOrCorrupt) {
  testing_support::TempDir assets;
  std::filesystem::create_directories(assets.path() / "resources/songs");
  const auto bytes = *TileCache::Encode(Sample());
  std::ofstream(assets.path() / "resources/songs/good.bytes", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(assets.path() / "resources/songs/bad.bytes", std::ios::binary) << "KRTC not really";
  auto options = Options();
  options.assetsDir = assets.path().string();
  // FileSystem is not handed an engine, so constructing this one is what brings the temporary
  // assets folder into use.
  platform::Engine engine(options);

  EXPECT_TRUE(FileSystem::LoadResource("songs/good"));
  EXPECT_FALSE(FileSystem::LoadResource("songs/none"));
  EXPECT_TRUE(log().Contains("Cannot find resource: songs/none"));
  // A damaged resource gives the same empty result as a missing one. Only the log tells them
  // apart, and damage is logged as an error.
  EXPECT_FALSE(FileSystem::LoadResource("songs/bad"));
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "Could not de-serialize level data with exception: "));
}

}  // namespace
