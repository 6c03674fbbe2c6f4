// Making songs of a player's own MIDI files: which notes are the tune, the tiles the song pipeline
// builds from the written layout, the rendered backing, identity by content, and bad files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "MidiWriter.h"
#include "platform/audio/AudioFileInfo.h"
#include "platform/audio/NotePlayer.h"
#include "platform/core/Engine.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Storage.h"
#include "song/import/ImportLibrary.h"
#include "song/import/ImportNow.h"
#include "song/import/MidiImport.h"
#include "song/loader/SongLoader.h"
#include "song/midi/MidiFile.h"
#include "song/tiles/TileBuilder.h"
#include "song/tracktext/TrackText.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
namespace Import = Vellora::KeyRush::Import;
using song_test::MidiFileBytes;
using song_test::MidiTrackWriter;

// A shipped asset that can't be read comes back as an empty vector, so the failure shows in the
// caller's ASSERT on the parsed result, not here.
std::vector<uint8_t> Shipped(const std::string& name) {
  auto bytes = platform::ReadWholeFile(fs::path(KEYRUSH_TEST_ASSETS) / "streaming" / "midi" / name);
  return bytes.value_or(std::vector<uint8_t>{});
}

// A bass line of low notes, a melody of eighths a fifth higher, and drums.
MidiTrackWriter Bass(uint8_t channel, int bars = 2) {
  MidiTrackWriter t;
  // The 480 ticks a quarter must match the division the callers pass to MidiFileBytes. Note-offs
  // come 10 ticks before the next beat (470, then 480), so the repeated key 40 is released before
  // it is struck again.
  for (int q = 0; q < bars * 4; ++q) {
    t.NoteOn(static_cast<uint32_t>(q * 480), 40, 90, channel);
    t.NoteOff(static_cast<uint32_t>(q * 480 + 470), 40, channel);
  }
  return t;
}
// Keys cycle through 72 to 76, far above the bass's 40, and neighbouring notes differ in key. With
// 240 ticks to a note, two bars give 16 notes against the bass's eight.
MidiTrackWriter Melody(uint8_t channel, int bars = 2) {
  MidiTrackWriter t;
  for (int e = 0; e < bars * 8; ++e) {
    const auto key = static_cast<uint8_t>(72 + (e % 5));
    t.NoteOn(static_cast<uint32_t>(e * 240), key, 100, channel);
    t.NoteOff(static_cast<uint32_t>(e * 240 + 230), key, channel);
  }
  return t;
}
MidiTrackWriter Drums(int bars = 2) {
  MidiTrackWriter t;
  for (int q = 0; q < bars * 4; ++q) {
    t.NoteOn(static_cast<uint32_t>(q * 480), 36, 100, Import::kDrumChannel);
    t.NoteOff(static_cast<uint32_t>(q * 480 + 100), 36, Import::kDrumChannel);
  }
  return t;
}

// The order of the list fixes the track numbers the tune test expects: conductor 0, bass 1, melody
// 2, drums 3. Two bars at 500000 microseconds a quarter last 4 s, which the backing length check
// relies on.
std::vector<uint8_t> MultiTrack() {
  MidiTrackWriter conductor;
  conductor.Tempo(0, 500000);
  return MidiFileBytes(480, {conductor, Bass(1), Melody(2), Drums()});
}

TEST(ImportTuneTest, TheMelodyIsFoundOnAnyTrackOrChannelAndTheGamesOwnLayoutKeepsTrackOne) {
  auto multi = Vellora::KeyRush::Midi::ReadFile(MultiTrack());
  ASSERT_TRUE(multi);
  auto tune = Import::ChooseTune(*multi);
  ASSERT_TRUE(tune);
  // Track and channel are both 2 here because the melody is third in the list and was written on
  // channel 2. No other track uses that channel, hence ownsChannel.
  EXPECT_EQ(tune->track, 2);
  EXPECT_EQ(tune->channel, 2);
  EXPECT_TRUE(tune->ownsChannel);
  EXPECT_FALSE(tune->gameLayout);

  // Format 0: one track, the melody on its own channel.
  MidiTrackWriter single;
  // Both voices start at the same ticks on one track, so track number and timing can't tell them
  // apart; channel and pitch are the differences that matter.
  for (int e = 0; e < 8; ++e) {
    single.NoteOn(static_cast<uint32_t>(e * 240), 40, 90, 0).NoteOn(static_cast<uint32_t>(e * 240), 76, 100, 3);
    single.NoteOff(static_cast<uint32_t>(e * 240 + 200), 40, 0).NoteOff(static_cast<uint32_t>(e * 240 + 200), 76, 3);
  }
  auto format0 = Vellora::KeyRush::Midi::ReadFile(MidiFileBytes(480, {single}, 0));
  ASSERT_TRUE(format0);
  tune = Import::ChooseTune(*format0);
  ASSERT_TRUE(tune);
  EXPECT_EQ(tune->channel, 3);
  // Eight of the sixteen notes: all those on channel 3 and none of the bass on channel 0.
  EXPECT_EQ(tune->notes.size(), 8u);

  // In the game's own layout the tune is expected on track 1 because of the layout, which
  // gameLayout reports; the multi-track file above must not be taken for one.
  auto own = Vellora::KeyRush::Midi::ReadFile(Shipped("kr_ode_to_joy.mid"));
  ASSERT_TRUE(own);
  EXPECT_TRUE(Import::IsGameLayout(*own));
  tune = Import::ChooseTune(*own);
  ASSERT_TRUE(tune);
  EXPECT_EQ(tune->track, 1);
  EXPECT_TRUE(tune->gameLayout);
}

TEST(ImportTuneTest, TheHighestVoiceKeepsTheTopOfChordsAndDropsInnerVoicesUnderAHeldNote) {
  std::vector<Import::TuneNote> notes = {
      {0, 480, 0, 72, 100}, {0, 480, 0, 64, 100}, {240, 480, 0, 60, 100}, {480, 960, 0, 74, 100}};
  // Traced through: 72 and 64 both start at tick 0 and the higher stays; 60 starts at 240 while 72
  // still sounds until 480, so it is dropped; 74 starts at 480, just as 72 ends, and is kept.
  auto line = Import::HighestVoice(notes);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0].key, 72);
  EXPECT_EQ(line[1].key, 74);
}

TEST(ImportSongTest, AFileInTheGamesLayoutGetsTheTilesThePipelineBuildsFromItDirectly) {
  const auto bytes = Shipped("kr_ode_to_joy.mid");
  auto prepared = Import::PrepareSong(bytes, "kr_ode_to_joy.mid");
  ASSERT_TRUE(std::holds_alternative<Import::PreparedSong>(prepared)) << std::get<Import::ImportError>(prepared).message;
  const auto& song = std::get<Import::PreparedSong>(prepared);

  // The direct path gets a copy of the prepared song's own catalogue data, so the two tile lists
  // differ only if the import itself changes something on the way.
  auto catalogueEntry = std::make_shared<Vellora::KeyRush::SongDataModel>(song.song.song);
  std::string error;
  auto level = Vellora::KeyRush::SongLoader::MakeMidiLevel(catalogueEntry, bytes, &error);
  ASSERT_TRUE(level) << error;
  const auto direct = Vellora::KeyRush::BuildTilesNow(level);
  ASSERT_EQ(song.song.notes.size(), direct.size());
  for (size_t k = 0; k < direct.size(); ++k) {
    // Tiles built directly count in seconds and imported notes in milliseconds, hence the factor
    // of 1000; half a millisecond leaves room for float rounding.
    EXPECT_NEAR(song.song.notes[k].timeMs, direct[k].startTime * 1000, 0.5) << k;
    // The song ends on a pair, whose second tile's window closes where it opens.
    if (k + 2 < direct.size()) {
      EXPECT_FALSE(song.song.notes[k].sounds.empty()) << k;
    }
  }
  EXPECT_LE(song.song.tilesPerSecond, Import::kMaxTilesPerSecond);
}

TEST(ImportSongTest, FastTunesAreCoarsenedToAtMostSixTilesASecondAndTheThinnedNotesStillSound) {
  // Sixteenths at 150 bpm: ten a second.
  MidiTrackWriter fast;
  // 400000 microseconds a quarter make a sixteenth of 120 ticks last 100 ms. That is above the
  // tile limit, so the import has to choose a coarser grid.
  fast.Tempo(0, 400000);
  for (int s = 0; s < 64; ++s) {
    const auto key = static_cast<uint8_t>(70 + s % 7);
    fast.NoteOn(static_cast<uint32_t>(s * 120), key).NoteOff(static_cast<uint32_t>(s * 120 + 110), key);
  }
  auto prepared = Import::PrepareSong(MidiFileBytes(480, {fast}, 0), "fast.mid");
  ASSERT_TRUE(std::holds_alternative<Import::PreparedSong>(prepared));
  const auto& song = std::get<Import::PreparedSong>(prepared).song;
  EXPECT_LE(song.tilesPerSecond, Import::kMaxTilesPerSecond);
  // Eighths: every other sixteenth makes a tile, five a second.
  EXPECT_EQ(song.ticksPerTile, 240);
  size_t sounds = 0;
  // Counted over all tiles because a coarsened tile can carry several sounds: the sixteenths that
  // get no tile of their own must turn up in a neighbour's list. A lost note would make the sum
  // less than 64.
  for (const auto& n : song.notes) sounds += n.sounds.size();
  EXPECT_EQ(sounds, 64u) << "every note of the tune sounds from some tile";
}

TEST(ImportSongTest, TempoChangesMoveTheTilesWithTheMusic) {
  // Four quarters at 120 bpm, then four at 60: the fifth note starts at 2 s, the sixth at 3 s.
  MidiTrackWriter conductor, t;
  // The second tempo starts at tick 1920, which is four quarters of 480. The fifth note falls
  // exactly on the change, so it tests the time gathered so far, and the sixth tests the new
  // tempo: at the old one it would come at 2.5 s.
  conductor.Tempo(0, 500000).Tempo(1920, 1000000);
  for (int q = 0; q < 8; ++q) t.NoteOn(static_cast<uint32_t>(q * 480), 72).NoteOff(static_cast<uint32_t>(q * 480 + 470), 72);
  auto prepared = Import::PrepareSong(MidiFileBytes(480, {conductor, t}), "tempo.mid");
  ASSERT_TRUE(std::holds_alternative<Import::PreparedSong>(prepared)) << std::get<Import::ImportError>(prepared).message;
  const auto& notes = std::get<Import::PreparedSong>(prepared).song.notes;
  ASSERT_EQ(notes.size(), 8u);
  EXPECT_NEAR(notes[4].timeMs, 2000, 2);
  EXPECT_NEAR(notes[5].timeMs, 3000, 2);
}

TEST(ImportSongTest, ANoteOfNoLengthStillSoundsAndSoDoEveryTileAfterIt) {
  // Some sequencers write a note-off at the very tick of its note-on (here the sixth note); the
  // file is played like that by any synthesizer, and its tiles sound like any other.
  MidiTrackWriter t;
  // No tempo event is written, so the MIDI default of 120 bpm applies. For k = 5 both the note-on
  // and the note-off land on tick 2400.
  for (uint32_t k = 0; k < 16; ++k) {
    const auto key = static_cast<uint8_t>(72 + k % 3);
    t.NoteOn(k * 480, key).NoteOff(k * 480 + (k == 5 ? 0 : 400), key);
  }
  auto prepared = Import::PrepareSong(MidiFileBytes(480, {t}), "blip.mid");
  ASSERT_TRUE(std::holds_alternative<Import::PreparedSong>(prepared)) << std::get<Import::ImportError>(prepared).message;
  const auto& notes = std::get<Import::PreparedSong>(prepared).song.notes;
  ASSERT_EQ(notes.size(), 16u);
  for (size_t k = 0; k < notes.size(); ++k) {
    // Exactly one sound a tile, with its own key: as neighbouring keys differ (72, 73, 74, 72 and
    // so on), a sound that slipped to the next tile would show as a wrong key, not only as a
    // missing one.
    ASSERT_EQ(notes[k].sounds.size(), 1u) << k;
    EXPECT_EQ(notes[k].sounds[0].key, 72 + static_cast<int>(k % 3)) << k;
  }
}

// Files another program wrote (abc2midi, from tunes of our own): a header track, voices on
// tracks of their own, chords spread over a few ticks, grace notes, a drum channel, tempo changes.
TEST(ImportSongTest, FilesWrittenByAnotherProgramGetTheirMelodyAndEveryTileSounds) {
  const fs::path folder = fs::path(KEYRUSH_TEST_FIXTURES) / "song" / "fuzz-seeds" / "midi_import";
  const struct {
    const char* file;
    const char* title;
    size_t tiles;
  } cases[] = {{"two_voices_repeat.mid", "Morning Walk", 76},
               {"triplets_tempo_change.mid", "Three Steps", 17},
               {"chords_and_drums.mid", "Clock Tower", 26}};
  for (const auto& c : cases) {
    // Adds the file name to the failures inside this round of the loop. An ASSERT that fails still
    // ends the whole test, so later files are then not tried.
    SCOPED_TRACE(c.file);
    const auto bytes = platform::ReadWholeFile(folder / c.file);
    ASSERT_TRUE(bytes);
    auto prepared = Import::PrepareSong(*bytes, c.file);
    ASSERT_TRUE(std::holds_alternative<Import::PreparedSong>(prepared)) << std::get<Import::ImportError>(prepared).message;
    const auto& song = std::get<Import::PreparedSong>(prepared).song;
    EXPECT_EQ(song.song.name, c.title);
    EXPECT_EQ(song.notes.size(), c.tiles);
    for (const auto& n : song.notes) {
      ASSERT_FALSE(n.sounds.empty()) << n.timeMs;
      // The melody, never the bass voice or the drums below it.
      for (const auto& sound : n.sounds) EXPECT_GE(sound.key, 60) << n.timeMs;
    }
    // Comparing as std::string compares the text; two plain char pointers would compare addresses.
    // The 8 s come from 12 quarters at 1.5 quarters a second.
    if (std::string(c.file) == "triplets_tempo_change.mid") {
      // Four bars of 3/4 at a dotted quarter of 60 take 8 s; then quarters at 140 a minute.
      EXPECT_NEAR(song.notes[10].timeMs, 8000, 3);
      // Taking the gap between two tiles tests the new tempo by itself, about 428.6 ms a quarter,
      // whatever error the first eight seconds may have gathered.
      EXPECT_NEAR(song.notes[11].timeMs - song.notes[10].timeMs, 60000.0 / 140, 3);
    }
  }
}

TEST(ImportSongTest, DuetTilesGetBothSetsOfTheirPassageAndOtherTilesKeepTheirOwnNotes) {
  using namespace Vellora::KeyRush;
  // A non-zero duetNode marks a tile as part of a duet, and the start tick is what NotesOfTiles
  // looks up in the duet table. The start in seconds serves as the zero point for the sounds'
  // offsets.
  const auto tile = [](float start, int32_t tick, int32_t duetNode, NoteList notes) {
    TileData t;
    t.startTime = start;
    t.startTimeInTicks = static_cast<float>(tick);
    t.duration = 0.5f;
    t.duetNode = duetNode;
    t.notes = std::move(notes);
    return t;
  };
  // Note times are given in seconds on the song's clock, not relative to the tile that will play
  // them.
  const auto note = [](float at, int32_t key) { return MakeNote(at, key, 0.5f, 500, 0, 0, 1.0f); };
  // The passage at tick 960 (1 s): its first set two notes half a second apart, its second one.
  DuetMap duets;
  duets[960].AddNote1(std::make_shared<NoteList>(NoteList{note(1.0f, 60), note(1.5f, 64)}));
  duets[960].AddNote2(std::make_shared<NoteList>(NoteList{note(1.0f, 62)}));
  // Key 71 is in neither set of the passage, so the checks can tell whether a tile sounds the
  // table's notes or its own.
  const NoteList own{note(1.0f, 71)};
  // Four cases in order: the two tiles of the passage at tick 960, a plain tile, and a tile marked
  // as a duet whose tick 2880 has no entry in the table.
  const TileList tiles = {tile(1.0f, 960, 1, own), tile(1.0f, 960, 1, own), tile(2.0f, 1920, 0, {note(2.0f, 67)}),
                          tile(3.0f, 2880, 1, {note(3.0f, 69)})};

  const auto notes = Import::NotesOfTiles(tiles, &duets);
  ASSERT_EQ(notes.size(), 4u);
  // Both tiles of the pair get the complete sets, not one half each. The first set goes to sounds
  // and the second to duetSounds.
  for (size_t k : {0u, 1u}) {
    EXPECT_EQ(notes[k].duetPassage, 960) << k;
    ASSERT_EQ(notes[k].sounds.size(), 2u) << k;
    EXPECT_EQ(notes[k].sounds[0].key, 60);
    EXPECT_EQ(notes[k].sounds[1].key, 64);
    // Offsets count in milliseconds from the tile's start: the note at 1.5 s on a tile at 1.0 s
    // gives 500.
    EXPECT_FLOAT_EQ(notes[k].sounds[1].offsetMs, 500);
    EXPECT_EQ(notes[k].sounds[1].velocity, 127);
    ASSERT_EQ(notes[k].duetSounds.size(), 1u) << k;
    EXPECT_EQ(notes[k].duetSounds[0].key, 62);
  }
  // A tile of no passage, and a duet tile whose tick the table does not know, sound as without a table.
  const auto plain = Import::NotesOfTiles(tiles, nullptr);
  for (size_t k : {2u, 3u}) {
    EXPECT_FALSE(notes[k].IsDuet()) << k;
    EXPECT_TRUE(notes[k].duetSounds.empty()) << k;
    ASSERT_EQ(notes[k].sounds.size(), 1u) << k;
    EXPECT_EQ(notes[k].sounds[0].key, plain[k].sounds[0].key) << k;
  }
  for (const auto& n : plain) EXPECT_FALSE(n.IsDuet());
  // Without the table even a tile marked as a duet falls back to its own note.
  EXPECT_EQ(plain[0].sounds[0].key, 71);

  // A decoded duet token: its pair of tiles finds the table's passage at their start tick.
  PTJsonData json;
  json.baseBpm = 120;
  json.musics.push_back({});
  json.musics[0].baseBeats = 1;
  json.musics[0].scores = {"g1[L],5<c1[L],e1[L]>,g1[L]"};
  auto level = DecodeTrackText(json, std::make_shared<SongDataModel>(), 0);
  // The table must exist before its raw pointer is taken below; level keeps ownership and outlives
  // the call.
  ASSERT_TRUE(level && level->dicDuetNote);
  const auto decoded = Import::NotesOfTiles(BuildTilesNow(level), level->dicDuetNote.get());
  std::vector<int32_t> passages;
  for (const auto& n : decoded) passages.push_back(n.duetPassage);
  // Comparing the whole list checks number, order and passage of the tiles at once. The first
  // token fills one beat of 480 ticks, so the duet's pair starts at tick 480.
  EXPECT_EQ(passages, (std::vector<int32_t>{Import::kNoDuetPassage, 480, 480, Import::kNoDuetPassage}));
  ASSERT_EQ(decoded[1].sounds.size(), 2u);
  EXPECT_EQ(decoded[1].sounds[0].key, 60);
  EXPECT_EQ(decoded[1].sounds[1].key, 64);
  EXPECT_FALSE(decoded[1].duetSounds.empty());
}

TEST(ImportSongTest, StoredRecordsKeepTheSecondSetOfDuetTilesAndOlderRecordsWithoutItStillLoad) {
  // A record in the older form, without duetPassage or duetSounds; their absence must read as no
  // duet and not as an error.
  const auto old = Import::ParseImportedSong(
      R"({"song":{"storeID":"my_0123456789ab"},"bpm":120,"notes":[)"
      R"({"timeMs":500,"durationMs":250,"sounds":[{"key":72,"velocity":100,"offsetMs":0,"durationMs":200}]}]})");
  ASSERT_TRUE(old);
  ASSERT_EQ(old->notes.size(), 1u);
  EXPECT_FALSE(old->notes[0].IsDuet());
  EXPECT_TRUE(old->notes[0].duetSounds.empty());
  ASSERT_EQ(old->notes[0].sounds.size(), 1u);
  EXPECT_EQ(old->notes[0].sounds[0].key, 72);

  Import::ImportedSong song = *old;
  // The sound's values stand in the order key, velocity, offset and duration, as in the JSON
  // above. The second set below uses four different numbers, so swapped fields would not go
  // unnoticed.
  Import::ImportedNote duet{750, 250, {{60, 90, 0, 200}}};
  duet.duetPassage = 1440;
  duet.duetSounds = {{64, 80, 10, 300}};
  song.notes.push_back(duet);
  const nlohmann::json stored = song;
  // The second set is written just for notes that have one, so a record without duets keeps the
  // shape that the older form has.
  EXPECT_FALSE(stored["notes"][0].contains("duetSounds")) << "other notes keep the older form";
  // Goes through the dumped text and not the json object, so the way back is the one a stored
  // record takes.
  const auto back = Import::ParseImportedSong(stored.dump());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->notes.size(), 2u);
  EXPECT_FALSE(back->notes[0].IsDuet());
  EXPECT_EQ(back->notes[1].duetPassage, 1440);
  ASSERT_EQ(back->notes[1].duetSounds.size(), 1u);
  EXPECT_EQ(back->notes[1].duetSounds[0].key, 64);
  EXPECT_FLOAT_EQ(back->notes[1].duetSounds[0].durationMs, 300);
  EXPECT_EQ(back->notes[1].sounds[0].key, 60);
}

// Numbers from a stored record that do not fit their fields keep the defaults, as in every other
// record; a field of the wrong kind refuses the record.
TEST(ImportSongTest, StoredNumbersOutOfTheirFieldsRangeKeepTheDefaultsAndAWrongKindRefusesTheRecord) {
  // 1e39 is beyond the largest float (about 3.4e38) and 4294967296 is 2 to the 32nd, which would
  // wrap to key 0 in a 32-bit field. The good values beside them, 12.5 and 250, must survive: the
  // fallback is per field, not per record.
  const auto song = Import::ParseImportedSong(
      R"({"song":{"storeID":"my_0123456789ab"},"bpm":1e300,"ticksPerTile":1e12,"importedAt":1e300,)"
      R"("seconds":12.5,"notes":[{"timeMs":1e39,"durationMs":250,"sounds":[{"key":4294967296}]}]})");
  ASSERT_TRUE(song);
  // A freshly made song supplies the expected values, so a changed default needs no change here.
  const Import::ImportedSong defaults;
  EXPECT_EQ(song->bpm, defaults.bpm);
  EXPECT_EQ(song->ticksPerTile, defaults.ticksPerTile);
  EXPECT_EQ(song->importedAt, defaults.importedAt);
  EXPECT_FLOAT_EQ(song->seconds, 12.5f);
  ASSERT_EQ(song->notes.size(), 1u);
  EXPECT_EQ(song->notes[0].timeMs, 0);
  EXPECT_FLOAT_EQ(song->notes[0].durationMs, 250);
  ASSERT_EQ(song->notes[0].sounds.size(), 1u);
  EXPECT_EQ(song->notes[0].sounds[0].key, Import::TapSound{}.key);

  // Text where a number belongs and an object where the list of notes belongs: here
  // ParseImportedSong returns nothing at all, unlike for a number that is merely too large.
  EXPECT_FALSE(Import::ParseImportedSong(R"({"song":{"storeID":"my_0123456789ab"},"bpm":"fast"})"));
  EXPECT_FALSE(Import::ParseImportedSong(R"({"song":{"storeID":"my_0123456789ab"},"notes":{}})"));
}

// Input files are kept out of the data folder so that DataFiles() shows what an import itself
// added there, and not the file it was given.
class ImportLibraryTest : public testing_support::EngineFixture {
 protected:
  // The player's files stand beside the data folder, and go with it.
  fs::path InputDir() const { return dataDir() / ".." / (dataDir().filename().string() + "-in"); }
  // Runs before the base class's TearDown because InputDir() is worked out from dataDir(). With
  // the error code, remove_all doesn't throw.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(InputDir(), ec);
    EngineFixture::TearDown();
  }
  fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = InputDir() / name;
    fs::create_directories(path.parent_path());
    engine().storage().WriteAtomic(path, bytes);
    return path;
  }
  // Collects paths, folders included, but no contents: comparing two of these sets reveals entries
  // added or removed, not a file rewritten in place.
  std::set<std::string> DataFiles() const {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dataDir())) files.insert(e.path().string());
    return files;
  }
};

TEST_F(ImportLibraryTest, AnImportedSongHasItsRecordTilesAndBackingAndReimportKeepsOneSongDeleteRemovesAll) {
  const auto bytes = MultiTrack();
  const fs::path file = Write("duo.mid", bytes);
  auto line = Import::ImportFileNow(file.string());
  ASSERT_FALSE(line.contains("error")) << line.dump();
  const std::string id = line["id"];
  // The id comes from the bytes alone; the file name plays no part, which is why again.mid below
  // ends up as the same song.
  EXPECT_EQ(id, Import::SongIdFor(bytes));
  EXPECT_EQ(line["title"], "duo");
  EXPECT_GT(line["tiles"].get<int>(), 0);

  auto& library = Import::ImportLibrary::Instance();
  // This pointer belongs to the library and is used only up to the length checks, before Load()
  // and Delete() change what the library holds.
  const Import::ImportedSong* song = library.Find(id);
  ASSERT_NE(song, nullptr);
  auto backing = platform::ReadWholeFile(library.AudioPath(id, false));
  ASSERT_TRUE(backing);
  auto info = platform::ProbeAudio(*backing);
  ASSERT_TRUE(info && info->durationMs);
  EXPECT_EQ(info->format, platform::AudioFormat::Ogg);
  const auto& last = song->notes.back();
  // Two bars at 120 bpm, then the instruments' release.
  EXPECT_GE(*info->durationMs, last.timeMs + last.durationMs);
  // 4000 ms of music plus at most 2000 ms for the last notes to die away.
  EXPECT_LT(*info->durationMs, 4000 + 2000);
  EXPECT_TRUE(platform::ReadWholeFile(library.AudioPath(id, true)));
  EXPECT_TRUE(engine().storage().Exists(engine().storage().Resolve(id + ".deru")));

  // The same bytes again are the same song; a fresh start reads it back.
  ASSERT_FALSE(Import::ImportFileNow(Write("again.mid", bytes).string()).contains("error"));
  // Load() rebuilds the list from the data folder, so a second record left by the repeated import
  // would show up here as a second song.
  library.Load();
  ASSERT_EQ(library.Songs().size(), 1u);
  EXPECT_EQ(library.Songs()[0]->storeID, id);

  const auto before = DataFiles();
  EXPECT_TRUE(library.Delete(id));
  EXPECT_EQ(library.Find(id), nullptr);
  for (const std::string& f : DataFiles()) EXPECT_EQ(f.find(id), std::string::npos) << f;
  // Searching for the id alone would also pass if the files didn't carry it in their names; the
  // smaller count proves that something was really removed.
  EXPECT_LT(DataFiles().size(), before.size());
  // Reading the folder again makes sure that no leftover record brings the song back.
  library.Load();
  EXPECT_TRUE(library.Songs().empty());
}

TEST_F(ImportLibraryTest, BadFilesGetTheirMessageAndLeaveTheDataFolderAsItWas) {
  MidiTrackWriter empty;
  empty.Tempo(0, 500000);
  // Just two notes, yet the expected message is about the length, so the length has to be judged
  // before the number of notes.
  MidiTrackWriter late;
  late.NoteOn(0, 72).NoteOff(480, 72).NoteOn(2'600'000, 72).NoteOff(2'600'480, 72);  // ~21.7 min at 120 bpm
  auto damaged = MultiTrack();
  // Thirty bytes keep the whole 14-byte header chunk and the 8-byte track header, then stop inside
  // the first track. The file is still recognised as MIDI and so counts as damaged, not as some
  // other kind of file.
  damaged.resize(30);
  MidiTrackWriter few;
  // Seven notes are refused here, while other tests import songs of eight, so together they pin
  // the limit from both sides.
  for (uint32_t k = 0; k < 7; ++k) few.Note(k * 480, k * 480 + 400, static_cast<uint8_t>(60 + k));
  auto oversized = MultiTrack();
  // Grown with zeros from a file that imports well, to one byte over the limit, so its size is the
  // reason left to refuse it.
  oversized.resize(Import::kMaxFileBytes + 1);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"notes.txt", {'h', 'e', 'l', 'l', 'o'}, "not a MIDI file"},
      {"cut.mid", damaged, "the MIDI file is damaged"},
      {"silent.mid", MidiFileBytes(480, {empty}), "the file has no notes"},
      {"drums.mid", MidiFileBytes(480, {Drums()}), "the file has only drums"},
      {"long.mid", MidiFileBytes(480, {late}), "the song is longer than 20 minutes"},
      {"few.mid", MidiFileBytes(480, {few}), "too few notes to make a song"},
      // Refused by its size before it is read: no 100 MB file is parsed into a gigabyte.
      {"huge.mid", oversized, "the file is larger than 16 MiB"},
  };
  const auto before = DataFiles();
  for (const auto& c : cases) {
    auto line = Import::ImportFileNow(Write(c.name, c.bytes).string());
    ASSERT_TRUE(line.contains("error")) << c.name;
    // rfind with position 0 tests whether the text starts with the message; the import may add
    // details after it.
    EXPECT_EQ(line["error"].get<std::string>().rfind(c.message, 0), 0u) << c.name << ": " << line.dump();
    // Compared after every file, so that anything left behind is reported under the name of the
    // file that caused it.
    EXPECT_EQ(DataFiles(), before) << c.name;
  }
}

TEST_F(ImportLibraryTest, NamesInAnOlderCodePageBecomeUtf8AndTheSongLoadsAgain) {
  // "Für Élise – ñ" as a sequencer of the nineties stores it, in a file named "café.mid" in Latin-1.
  MidiTrackWriter tune;
  // A track name event: 0xFF 0x03, then the length 14, which must equal the number of bytes after
  // it. Byte 0x96 is an en dash in Windows-1252 but a control code in Latin-1, so the expected
  // title needs the former.
  tune.Event(0, {0xFF, 0x03, 14, 'F', 0xFC, 'r', ' ', 0xC9, 'l', 'i', 's', 'e', ' ', 0x96, ' ', 0xF1, '!'});
  for (uint32_t k = 0; k < 16; ++k) tune.Note(k * 480, k * 480 + 400, static_cast<uint8_t>(60 + k % 8));
  auto line = Import::ImportFileNow(Write("caf\xE9.mid", MidiFileBytes(480, {tune})).string());
  // An ordinary dump() throws on text that is not valid UTF-8, the very thing under test; with
  // replace the failure message can still be printed.
  ASSERT_FALSE(line.contains("error")) << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  EXPECT_EQ(line["title"], "F\u00fcr \u00c9lise \u2013 \u00f1!");
  auto& library = Import::ImportLibrary::Instance();
  library.Load();
  ASSERT_EQ(library.Songs().size(), 1u);
  EXPECT_EQ(library.Songs()[0]->name, "F\u00fcr \u00c9lise \u2013 \u00f1!");
  // The author field holds the name of the imported file, whose lone byte 0xE9 has to be converted
  // just as the title's bytes are.
  EXPECT_EQ(library.Songs()[0]->author, "caf\u00e9.mid");
}

TEST_F(ImportLibraryTest, ASongWhoseRecordWouldNotLoadAgainIsRefusedBeforeItsMusicIsMade) {
  // Eighth-note chords of 120 keys for four minutes: every tap sounds its chord, 115200 sounds.
  MidiTrackWriter dense;
  // 960 chords, 240 ticks or a quarter of a second apart, with 120 keys each. Four minutes and
  // four chords a second stay within the limits on length and tiles, so the number of sounds is
  // what gets the song refused.
  for (uint32_t k = 0; k < 4 * 60 * 4; ++k)
    for (uint8_t key = 4; key < 124; ++key) dense.Note(k * 240, k * 240 + 200, key);
  const auto before = DataFiles();
  auto line = Import::ImportFileNow(Write("dense.mid", MidiFileBytes(480, {dense})).string());
  ASSERT_TRUE(line.contains("error")) << line.dump();
  EXPECT_EQ(line["error"].get<std::string>().rfind("the song has too many notes to keep", 0), 0u) << line.dump();
  // An unchanged folder shows that neither a record nor any music was left behind by the refused
  // import.
  EXPECT_EQ(DataFiles(), before);
}

TEST(ImportSongTest, AnOverlongTrackNameMakesATitleOfAListLinesLength) {
  // A track named by 5000 characters of two bytes each: the title keeps the first 120, whole.
  std::vector<uint8_t> body = {0x00, 0xFF, 0x03, 0xCE, 0x10};  // 10000 bytes follow
  // 0xC3 0xA9 is one character in UTF-8, so a title cut at 120 characters has 240 bytes; counting
  // bytes instead would give half as many characters.
  for (int k = 0; k < 5000; ++k) body.insert(body.end(), {0xC3, 0xA9});
  for (uint8_t k = 0; k < 16; ++k) {
    const auto key = static_cast<uint8_t>(60 + k % 8);
    // Times are variable-length numbers: 0x83 0x10 is 3 * 128 + 16 = 400 ticks of sound, and the
    // 80 before the next note completes a quarter of 480.
    body.insert(body.end(), {static_cast<uint8_t>(k ? 80 : 0), 0x90, key, 100, 0x83, 0x10, 0x80, key, 0});
  }
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  // The header says format 0, one track and 0x01E0 = 480 ticks a quarter. The track length fills
  // only its two low bytes, enough for this body of 10153 bytes; a body of 65536 or more would
  // need the upper two as well.
  std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0,
                                static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
  bytes.insert(bytes.end(), body.begin(), body.end());
  auto prepared = Import::PrepareSong(bytes, "long.mid");
  ASSERT_TRUE(std::holds_alternative<Import::PreparedSong>(prepared)) << std::get<Import::ImportError>(prepared).message;
  std::string expected;
  for (int k = 0; k < 120; ++k) expected += "\u00e9";
  EXPECT_EQ(std::get<Import::PreparedSong>(prepared).song.song.name, expected);
}

TEST_F(ImportLibraryTest, AStoredRecordNamesNoFileOutsideTheImportFolder) {
  // A hand-edited or damaged record: the song still plays its tiles, and no name of it reaches past
  // the import folder (its music is played and its MIDI file read from there).
  ASSERT_TRUE(engine().storage().WriteText(engine().storage().Resolve(Import::SongFileName("my_0123456789ab")),
                                           R"({"song":{"storeID":"my_0123456789ab"},"bpm":120,)"
                                           R"("backingAudio":"../../outside.ogg","fullAudio":"/etc/hostname",)"
                                           R"("midiFile":"..","notes":[{"timeMs":0,"durationMs":250,"sounds":[]}]})"));
  auto& library = Import::ImportLibrary::Instance();
  // The record was written straight to storage and not imported, so the library learns of it here.
  library.Load();
  ASSERT_NE(library.Find("my_0123456789ab"), nullptr);
  // The three names try a path that climbs out, an absolute one and a bare "..". Each is answered
  // with an empty path, while the song itself stays in the library.
  EXPECT_EQ(library.AudioPath("my_0123456789ab", false), "");
  EXPECT_EQ(library.AudioPath("my_0123456789ab", true), "");
  EXPECT_EQ(library.MidiPath("my_0123456789ab"), "");
}

TEST_F(ImportLibraryTest, WithoutASoundFontTheSongIsMadeWithoutMusicAfterOneWarning) {
  // Points the sound font preference at a file that doesn't exist, so the result doesn't depend on
  // the fonts installed on the machine.
  engine().preferences().SetString(platform::kSoundFontPreference, (dataDir() / "none.sf2").string());
  auto first = Import::ImportFileNow(Write("a.mid", MultiTrack()).string());
  ASSERT_FALSE(first.contains("error")) << first.dump();
  MidiTrackWriter other;
  // Different bytes make a different song, so the second import has to look for the font anew and
  // can't simply reuse the first one's result.
  for (uint32_t k = 0; k < 8; ++k) other.Note(k * 480, k * 480 + 400, 72);
  ASSERT_FALSE(Import::ImportFileNow(Write("b.mid", MidiFileBytes(480, {other})).string()).contains("error"));
  int warnings = 0;
  // The comparison adds 1 for each matching log entry; the total over both imports has to stay at
  // one.
  for (const auto& e : log().Entries()) warnings += e.message.find("No General MIDI sound font found") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(Import::ImportLibrary::Instance().AudioPath(first["id"], false), "");
}

}  // namespace
