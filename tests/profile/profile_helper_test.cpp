/*
 * Drives the player profile from JSON text to record and back, through first launch, reload,
 * damaged or unreadable files, the rules on when a change is saved, and the messages that follow.
 * The tests put a file in place if they need one, boot the profile, change it through setters or
 * list pointers, then look at the stored file, the log, the notices and the delivered messages. A
 * restart drops what is in memory, so what is read afterwards comes from disk.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ProfileFixture.h"
#include "app/bus/MessageBus.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/files/SecretSettings.h"
#include "platform/storage/DataNotices.h"
#include "platform/storage/Storage.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/profile/ProfileGameData.h"
#include "profile/profile/ProfileHelper.h"

using namespace Vellora::Utils;
using Vellora::KeyRush::ScoreItemModel;
using Vellora::KeyRush::UserDataModel;
using platform::LogLevel;

namespace {

class ProfileHelperTest : public profile_testing::ProfileFixture {
 protected:
  ProfileHelper& profile() { return ProfileHelper::Instance(); }
};

// Compares the exact text, so a renamed, moved or added key fails here. A bare record already
// carries totalExp 999999 and level 100, and an unset list or string is written as null, not left
// out.
TEST(UserDataModelTest, WritesEveryKeyInOrderAsCompactJson) {
  UserDataModel record;
  EXPECT_EQ(ProfileHelper::GetJSONString(record),
            R"({"totalExp":999999,"level":100,"life":0,"diamond":0,"listHighscore":null,"listBoughtSongs":null,)"
            R"("listFavoriteSongs":[],"isLoggedInFacebook":false,"timeStartCountdown":0.0,)"
            R"("achievementPropertiesValueCSV":null,"achievementUnlockedAndClaimedCSV":null,"wins":0,"loses":0,)"
            R"("battleRating":0,"lastsyncDevice":null,"dataVersion":0,"modelVersion":0})");

  record.listHighscore.emplace();
  // The braces fill score, star, crown and name in that order, which the JSON below repeats: 500,
  // 2, 1, ode.
  record.listHighscore->push_back(std::make_shared<ScoreItemModel>(ScoreItemModel{500, 2, 1, "ode"}));
  record.timeStartCountdown = 1766435400.25;
  record.achievementPropertiesValueCSV = "a,b";
  std::string text = ProfileHelper::GetJSONString(record);
  EXPECT_NE(text.find(R"("listHighscore":[{"highestScore":500,"highestStar":2,"highestCrown":1,"itemName":"ode"}])"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("timeStartCountdown":1766435400.25)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("achievementPropertiesValueCSV":"a,b")"), std::string::npos) << text;
}

TEST(UserDataModelTest, ParsingKeepsConstructorValuesForAbsentKeysAndRefusesNonRecords) {
  auto empty = ProfileHelper::ParseUserDataModel("");
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->listHighscore);
  EXPECT_TRUE(empty->listHighscore->empty());

  // Keys that are present overwrite, unknown ones are passed over, and absent ones keep what the
  // constructor set: no high-score list, but an empty favourites list.
  auto partial = ProfileHelper::ParseUserDataModel(R"({"diamond":7,"wins":3,"unknownKey":true})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->diamond, 7);
  EXPECT_EQ(partial->wins, 3);
  EXPECT_EQ(partial->totalExp, 999999);
  EXPECT_EQ(partial->level, 100);
  EXPECT_FALSE(partial->listHighscore);
  ASSERT_TRUE(partial->listFavoriteSongs);

  // Back and forth gives the same text.
  auto again = ProfileHelper::ParseUserDataModel(ProfileHelper::GetJSONString(*partial));
  ASSERT_TRUE(again);
  EXPECT_EQ(ProfileHelper::GetJSONString(*again), ProfileHelper::GetJSONString(*partial));

  // One value of the wrong type refuses the whole text, even inside a list: [null] and [1] fail as
  // {} does. A null list is accepted, as the round trip above writes one.
  for (const char* bad : {"null", "[1,2]", "42", "{\"diamond\":\"lots\"}", "{\"listHighscore\":{}}",
                          "{\"listHighscore\":[null]}", "{\"listBoughtSongs\":[1]}", "{not json", "\"text\""})
    EXPECT_FALSE(ProfileHelper::ParseUserDataModel(bad)) << bad;
}

// Start-up has two steps. Initialize alone leaves no record, so the getters answer 0 or null;
// InitializeUserData then finds no file and creates a record with 20 diamonds and 20 lives.
TEST_F(ProfileHelperTest, FirstLaunchMakesANewProfileWrittenOnlyByTheFirstSave) {
  // Before loading, the guarded accessors answer their defaults.
  EXPECT_EQ(profile().TotalExp(), -1);
  EXPECT_EQ(profile().MaxLife(), 20);
  profile().Initialize();
  EXPECT_EQ(profile().CurrentDiamond(), 0);
  EXPECT_EQ(profile().CurrentLife(), 0);
  EXPECT_EQ(profile().ListHighScore(), nullptr);

  profile().InitializeUserData();
  EXPECT_TRUE(profile().IsInitialized());
  EXPECT_EQ(profile().CurrentDiamond(), 20);
  EXPECT_EQ(profile().CurrentLife(), 20);
  EXPECT_EQ(profile().Level(), 100);
  EXPECT_EQ(profile().TotalExp(), 999999);
  ASSERT_NE(profile().ListHighScore(), nullptr);
  EXPECT_TRUE(profile().ListHighScore()->empty());
  ASSERT_NE(profile().ListBoughtSongs(), nullptr);
  EXPECT_TRUE(profile().ListBoughtSongs()->empty());
  EXPECT_TRUE(profile().ListFavoriteSongs()->empty());
  EXPECT_EQ(profile().RawUserData()->lastsyncDevice, ProfileGameData::DeviceId());
  EXPECT_FALSE(std::filesystem::exists(UserDataPath()));

  profile().SaveLocalUserData();
  // The first save raises dataVersion from 0 to 1; later tests use that counter to tell how many
  // saves took place.
  nlohmann::json stored = StoredUserData();
  EXPECT_EQ(stored["diamond"], 20);
  EXPECT_EQ(stored["dataVersion"], 1);
  EXPECT_EQ(stored["lastsyncDevice"], ProfileGameData::DeviceId());
}

TEST_F(ProfileHelperTest, AProfileWrittenByOneRunIsReadBackByTheNext) {
  BootProfile();
  profile().SetCurrentDiamond(75);
  profile().SetCurrentLife(12);
  profile().SetLastLifeCountdownUnixTimeStamp(1766435400.5);
  profile().ListBoughtSongs()->push_back("canon");
  profile().ListFavoriteSongs()->push_back("ode");
  profile().ListHighScore()->push_back(std::make_shared<ScoreItemModel>(ScoreItemModel{880, 3, 1, "canon"}));
  profile().SetWins(4);
  profile().SetAchievementPropertiesCSV(std::string("p1,p2"));
  profile().PushUserData();
  // Taken after the push, since a save raises dataVersion. The comparison below then also shows
  // that loading changes nothing in the record.
  const std::string written = profile().SerializedUserData();

  RestartEngine();
  StartServices();
  BootProfile();
  EXPECT_TRUE(profile().IsUserDataLoaded());
  EXPECT_EQ(profile().SerializedUserData(), written);
  EXPECT_EQ(profile().CurrentDiamond(), 75);
  EXPECT_EQ(profile().CurrentLife(), 12);
  EXPECT_DOUBLE_EQ(profile().LastLifeCountdownUnixTimeStamp(), 1766435400.5);
  EXPECT_EQ(*profile().ListBoughtSongs(), std::vector<std::string>{"canon"});
  EXPECT_EQ(*profile().ListFavoriteSongs(), std::vector<std::string>{"ode"});
  ASSERT_EQ(profile().ListHighScore()->size(), 1u);
  EXPECT_EQ(profile().ListHighScore()->front()->highestScore, 880);
  EXPECT_EQ(profile().Wins(), 4);
  EXPECT_EQ(profile().AchievementPropertiesCSV(), "p1,p2");
  // A value that was never set is stored as null and comes back as no value, not as an empty
  // string.
  EXPECT_EQ(profile().AchievementUnlockedAndClaimedCSV(), std::nullopt);
}

// Callers add to these lists through the returned pointers, so a load must turn a missing or null
// list into an empty one.
TEST_F(ProfileHelperTest, StoredProfilesWithoutListsGetEmptyLists) {
  for (const char* fixture : {"profile_without_lists.json", "profile_null_lists.json"}) {
    SCOPED_TRACE(fixture);
    WriteUserData(FixtureText(fixture));
    BootProfile();
    EXPECT_EQ(profile().CurrentDiamond(), 55);
    EXPECT_EQ(profile().CurrentLife(), 7);
    EXPECT_EQ(profile().TotalExp(), 1200);
    EXPECT_EQ(profile().Level(), 100);  // whatever the stored level says
    ASSERT_NE(profile().ListHighScore(), nullptr);
    EXPECT_TRUE(profile().ListHighScore()->empty());
    ASSERT_NE(profile().ListBoughtSongs(), nullptr);
    EXPECT_TRUE(profile().ListBoughtSongs()->empty());
    ASSERT_NE(profile().ListFavoriteSongs(), nullptr);
    EXPECT_TRUE(profile().ListFavoriteSongs()->empty());
    EXPECT_TRUE(CorruptCopies().empty());

    // The lists are the record's own, so what other parts add is saved.
    profile().ListBoughtSongs()->push_back("canon");
    profile().SaveLocalUserData();
    EXPECT_EQ(StoredUserData()["listBoughtSongs"], nlohmann::json::array({"canon"}));
    EXPECT_EQ(StoredUserData()["dataVersion"], 13);

    RestartEngine();
    StartServices();
    std::filesystem::remove(UserDataPath());
  }
}

// encrypt picks how the bytes are written; notARecord tells whether the de-serialize message is
// expected, which is logged where decryption worked but the text was no profile.
struct UnreadableCase {
  const char* name;
  std::string bytes;  // as stored on disk
  bool encrypt;       // store `bytes` as encrypted text
  bool notARecord;    // decrypts, but the text is not a profile
};

// In each of these cases the player gets a new profile, and the old bytes survive under another
// name.
TEST_F(ProfileHelperTest, AnUnreadableProfileIsKeptAsideAndReplacedByANewOne) {
  const std::vector<UnreadableCase> cases = {
      {"not base64", "this is not what we wrote", false, false},
      {"base64 that does not decrypt", "QUJDREVGR0hJSktMTU5PUA==", false, false},
      {"not json", "{\"diamond\":120,", true, true},
      {"json but not a record", "[1,2,3]", true, true},
      {"a field of the wrong type", "{\"diamond\":\"lots\"}", true, true},
  };
  // The optional number at the end leaves room for a second copy with the same time stamp.
  const std::regex copyName(R"(userdata\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
  for (const UnreadableCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.encrypt)
      WriteUserData(c.bytes);
    else
      WriteRawUserData(c.bytes);
    // Read back from disk because the encrypted cases differ there from c.bytes; the kept copy
    // must match it byte for byte.
    const std::string original = *RawUserDataBytes();
    log().Clear();

    BootProfile();
    EXPECT_EQ(profile().CurrentDiamond(), 20);
    EXPECT_EQ(profile().CurrentLife(), 20);
    // Not loaded means made anew. The social login depends on the difference: a cloud profile
    // replaces a record that was not loaded.
    EXPECT_FALSE(profile().IsUserDataLoaded());
    EXPECT_EQ(log().Contains("Could not de-serialize user data..."), c.notARecord);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Unreadable user data kept as "));

    auto copies = CorruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(std::regex_match(copies[0].filename().string(), copyName)) << copies[0];
    EXPECT_TRUE(log().Contains(copies[0].string()));
    EXPECT_EQ(FileText(copies[0]), original);

    // The new profile's save does not touch the kept copy.
    profile().SaveLocalUserData();
    EXPECT_EQ(StoredUserData()["diamond"], 20);
    EXPECT_EQ(FileText(copies[0]), original);

    // Leftover copies would break the next case, which expects exactly one.
    RestartEngine();
    StartServices();
    for (const auto& p : CorruptCopies()) std::filesystem::remove(p);
    std::filesystem::remove(UserDataPath());
  }
}

// When the settings cannot be read, a failed decryption says nothing about the profile, as the
// password may be the wrong one. The file is then left in place and saving is refused.
TEST_F(ProfileHelperTest, AProfileIsNeitherKeptAsideNorSavedOverWhileTheSettingsFail) {
  // The player's own password, then a typo in the settings file: the built-in password is all
  // that is left, and the profile does not decrypt with it.
  const platform::Storage storage(dataDir());
  ASSERT_TRUE(storage.WriteText("settings.json", R"({"dataFilePassword":"players-own-password"})"));
  // The restart makes the engine read the password, so that WriteUserData encrypts with it.
  RestartEngine();
  StartServices();
  WriteUserData(R"({"diamond":520})");
  const std::string original = *RawUserDataBytes();
  // The trailing comma makes this invalid JSON, so the password in it is not used.
  ASSERT_TRUE(storage.WriteText("settings.json", "{\"dataFilePassword\":\"players-own-password\",}"));
  RestartEngine();
  StartServices();
  ASSERT_TRUE(engine().secrets().Failed());

  log().Clear();
  BootProfile();
  EXPECT_TRUE(CorruptCopies().empty());
  EXPECT_TRUE(log().Contains(LogLevel::Error, "not read, as the settings could not be read"));
  EXPECT_FALSE(profile().SaveLocalUserData());
  // The pause saves by its own route, which has to hold back as well.
  profile().OnApplicationPause(true);
  EXPECT_EQ(RawUserDataBytes(), original);

  // Mended, the settings give the profile back.
  ASSERT_TRUE(storage.WriteText("settings.json", R"({"dataFilePassword":"players-own-password"})"));
  RestartEngine();
  StartServices();
  BootProfile();
  EXPECT_EQ(profile().CurrentDiamond(), 520);
  EXPECT_TRUE(CorruptCopies().empty());
}

TEST_F(ProfileHelperTest, AProfileThatCannotBeReadIsLeftAsItIsAndNotSavedOver) {
  // Something is there but reading it fails (here a folder; for a player, a file without read
  // permission): that is no damage, so nothing is moved aside or written over it.
  std::filesystem::create_directories(UserDataPath() / "inside");
  log().Clear();
  BootProfile();
  EXPECT_TRUE(profile().IsInitialized());
  EXPECT_TRUE(CorruptCopies().empty());
  EXPECT_TRUE(log().Contains(LogLevel::Error, "Could not read " + UserDataPath().string()));
  EXPECT_FALSE(profile().SaveLocalUserData());
  EXPECT_TRUE(std::filesystem::is_directory(UserDataPath() / "inside"));
  // Take hands out one notice per call and nothing once they are used up. It is called after the
  // refused save, so a second notice from that save would show up below.
  auto& notices = engine().Service<platform::DataNotices>();
  auto first = notices.Take();
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("left as it is"), std::string::npos) << *first;
  // A save refused because the file is kept is no new failure to announce.
  EXPECT_FALSE(notices.Take());
}

TEST_F(ProfileHelperTest, TheFirstFailedSaveAndTheNextGoodOneAreToldToThePlayer) {
  BootProfile();
  ASSERT_TRUE(profile().SaveLocalUserData());
  auto& notices = engine().Service<platform::DataNotices>();
  EXPECT_FALSE(notices.Take());
  // A folder in the file's place after the load makes every save fail, as a full disk would.
  std::filesystem::remove(UserDataPath());
  // The save cannot put a file where a folder stands. The profile itself was loaded normally, so
  // saving is still tried and really fails, unlike in the test before.
  std::filesystem::create_directories(UserDataPath() / "blocker");
  log().Clear();
  EXPECT_FALSE(profile().SaveLocalUserData());
  EXPECT_FALSE(profile().SaveLocalUserData());
  EXPECT_TRUE(log().Contains(LogLevel::Error, "Progress could not be saved: "));
  // Two saves failed, yet one notice waits: the first failure is told and further ones are silent
  // until a save works again.
  auto failed = notices.Take();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->rfind("Progress could not be saved: ", 0), 0u) << *failed;
  EXPECT_FALSE(notices.Take()) << "told once, not at every retry";

  // remove_all, since the folder is not empty. The first save that works again is announced, the
  // one after it is not.
  std::filesystem::remove_all(UserDataPath());
  EXPECT_TRUE(profile().SaveLocalUserData());
  EXPECT_EQ(notices.Take(), "Progress is saved again");
  EXPECT_TRUE(profile().SaveLocalUserData());
  EXPECT_FALSE(notices.Take());
  EXPECT_EQ(StoredUserData()["diamond"], 20);
}

// Both boots may fall in the same second, so the second copy needs a name of its own instead of
// replacing the first.
TEST_F(ProfileHelperTest, RepeatedDamageKeepsEveryCopy) {
  WriteRawUserData("first damaged file");
  BootProfile();
  RestartEngine();
  StartServices();
  WriteRawUserData("second damaged file");
  BootProfile();

  auto copies = CorruptCopies();
  ASSERT_EQ(copies.size(), 2u);
  std::vector<std::string> kept;
  for (const auto& p : copies) kept.push_back(*FileText(p));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first damaged file", "second damaged file"}));
}

TEST_F(ProfileHelperTest, AProfileOverItsSizeLimitIsKeptAsideUnreadAndANewOneStarts) {
  // One byte past the limit of 8388608, which is 8 MiB. Size is handled apart from damage: the
  // file is kept under a .too-large name, not as a corrupt copy.
  WriteRawUserData(std::string(platform::Storage::kDataFileLimit + 1, 'A'));
  log().Clear();
  BootProfile();
  EXPECT_EQ(profile().CurrentDiamond(), 20);
  EXPECT_TRUE(log().Contains(LogLevel::Warning, "larger than 8388608 bytes"));
  const auto aside = std::filesystem::path(UserDataPath().string() + ".too-large");
  ASSERT_TRUE(std::filesystem::exists(aside));
  EXPECT_EQ(std::filesystem::file_size(aside), platform::Storage::kDataFileLimit + 1);
  profile().SaveLocalUserData();
  EXPECT_EQ(StoredUserData()["diamond"], 20);
  EXPECT_TRUE(std::filesystem::exists(aside));
}

// A number that does not fit its field becomes 0 with a warning, and the rest of the record stays.
// Wrapped to 32 bits, 1e10 would have come out as 1410065408. A wrong type, by contrast, refuses
// the whole record.
TEST_F(ProfileHelperTest, ANumberOutOfRangeIsADamagedFieldNotAWrappedValue) {
  WriteUserData(R"({"diamond":1e10,"life":-3000000000,"wins":4,"timeStartCountdown":1.5e9,)"
                R"("listHighscore":[{"itemName":"canon","highestScore":9e99,"highestStar":2}]})");
  log().Clear();
  BootProfile();
  EXPECT_TRUE(profile().IsUserDataLoaded());
  // 0 here, not 20: the stored record is kept, so the starting values of a new profile do not
  // apply.
  EXPECT_EQ(profile().CurrentDiamond(), 0);
  EXPECT_EQ(profile().CurrentLife(), 0);
  EXPECT_EQ(profile().RawUserData()->wins, 4);
  EXPECT_EQ(profile().LastLifeCountdownUnixTimeStamp(), 1.5e9);
  ASSERT_EQ(profile().RawUserData()->listHighscore->size(), 1u);
  EXPECT_EQ((*profile().RawUserData()->listHighscore)[0]->highestScore, 0);
  EXPECT_EQ((*profile().RawUserData()->listHighscore)[0]->highestStar, 2);
  for (const char* field : {"diamond", "life", "highestScore"})
    EXPECT_TRUE(log().Contains(LogLevel::Warning, UserDataPath().string() + ": field " + std::string(field))) << field;
  profile().SaveLocalUserData();
  EXPECT_EQ(StoredUserData()["diamond"], 0);
}

TEST_F(ProfileHelperTest, AnEmptyFileIsANewProfileWithNothingToKeep) {
  WriteRawUserData("");
  BootProfile();
  EXPECT_EQ(profile().CurrentDiamond(), 20);
  EXPECT_TRUE(CorruptCopies().empty());
}

// Setting diamonds does three things: it raises the changed flag, saves unless a run is on, and
// queues a message for the next frame.
TEST_F(ProfileHelperTest, DiamondChangesSaveAtOnceOutsideGameplayAndAnnounceNextFrame) {
  BootProfile();
  std::string scene = "Music_";
  // The lambda captures scene by reference, so assigning to it later changes the scene that the
  // profile sees.
  profile().SetCurrentSceneQuery([&] { return scene; });
  CountMessages({MessageBusType::DiamondChanged, MessageBusType::LifeChanged});

  profile().SetCurrentDiamond(35);
  EXPECT_TRUE(profile().IsUserDataChanged());
  EXPECT_EQ(StoredUserData()["diamond"], 35);
  EXPECT_EQ(Delivered(MessageBusType::DiamondChanged), 0);  // not in the frame of the change
  StepFrames(1);
  EXPECT_EQ(Delivered(MessageBusType::DiamondChanged), 1);

  // The same value again: no save, no flag, no message.
  profile().PushUserData();
  // The push above lowered the flag, which the setter's own save had left up. Any further save
  // would raise this version.
  const int version = StoredUserData()["dataVersion"];
  profile().SetCurrentDiamond(35);
  EXPECT_FALSE(profile().IsUserDataChanged());
  EXPECT_EQ(StoredUserData()["dataVersion"], version);
  StepFrames(2);
  EXPECT_EQ(Delivered(MessageBusType::DiamondChanged), 1);

  // During a run the file waits; the change is still flagged and announced.
  scene = "OnManager";
  profile().SetCurrentDiamond(10);
  EXPECT_EQ(StoredUserData()["diamond"], 35);
  EXPECT_TRUE(profile().IsUserDataChanged());
  StepFrames(1);
  EXPECT_EQ(Delivered(MessageBusType::DiamondChanged), 2);
  EXPECT_EQ(Delivered(MessageBusType::LifeChanged), 0);
}

// Unlike the diamond setter, this one flags the change but does not write the file, which is still
// absent below because the boot did not write one either.
TEST_F(ProfileHelperTest, LifeChangesFlagAndAnnounceWithoutSaving) {
  BootProfile();
  CountMessages({MessageBusType::LifeChanged});
  profile().SetCurrentLife(19);
  EXPECT_EQ(profile().OldLife(), 20);
  EXPECT_TRUE(profile().IsUserDataChanged());
  EXPECT_FALSE(std::filesystem::exists(UserDataPath()));
  EXPECT_EQ(Delivered(MessageBusType::LifeChanged), 0);
  StepFrames(1);
  EXPECT_EQ(Delivered(MessageBusType::LifeChanged), 1);

  profile().SetCurrentLife(19);
  StepFrames(2);
  EXPECT_EQ(Delivered(MessageBusType::LifeChanged), 1);
  // No clamping to the maximum.
  profile().SetCurrentLife(45);
  EXPECT_EQ(profile().CurrentLife(), 45);
}

// After Initialize alone there is no record to change. The setters must neither queue a message
// nor keep the value for the record made later, which starts at 20, 20 and 0.
TEST_F(ProfileHelperTest, ChangesBeforeTheProfileIsInitialisedAreIgnored) {
  profile().Initialize();
  CountMessages({MessageBusType::DiamondChanged, MessageBusType::LifeChanged});
  profile().SetCurrentDiamond(500);
  profile().SetCurrentLife(3);
  profile().SetLastLifeCountdownUnixTimeStamp(10);
  StepFrames(2);
  EXPECT_TRUE(deliveries.empty());
  profile().InitializeUserData();
  EXPECT_EQ(profile().CurrentDiamond(), 20);
  EXPECT_EQ(profile().CurrentLife(), 20);
  EXPECT_EQ(profile().LastLifeCountdownUnixTimeStamp(), 0);
}

TEST_F(ProfileHelperTest, ThePeriodicCheckSavesOnlyWhenDirtyAndNotInGameplayOrStartUp) {
  // Set before the boot, which arms the check. At 60 frames to a second, one interval is 60 frames
  // and the ticks fall on frames 60, 120, 180 and so on.
  SetSaveInterval(1.0f);
  BootProfile();
  EXPECT_FLOAT_EQ(profile().TimeToPushData(), 1.0f);
  std::string scene = "Music_";
  profile().SetCurrentSceneQuery([&] { return scene; });

  StepFrames(150);  // two and a half intervals, nothing changed
  EXPECT_FALSE(std::filesystem::exists(UserDataPath()));

  profile().SetCurrentLife(15);
  // From frame 150 to 215 just the tick at 180 falls in between, and it saves and lowers the flag.
  StepFrames(65);  // the next tick finds it dirty
  ASSERT_TRUE(std::filesystem::exists(UserDataPath()));
  EXPECT_EQ(StoredUserData()["life"], 15);
  EXPECT_FALSE(profile().IsUserDataChanged());
  const int version = StoredUserData()["dataVersion"];
  StepFrames(130);
  EXPECT_EQ(StoredUserData()["dataVersion"], version);  // clean: no more writes

  for (const char* holding : {"OnManager", "FirstLoad"}) {
    SCOPED_TRACE(holding);
    scene = holding;
    profile().SetCurrentLife(profile().CurrentLife() - 1);
    // 130 frames hold at least two ticks, and both scenes hold the save back while the change
    // stays flagged.
    StepFrames(130);
    EXPECT_EQ(StoredUserData()["dataVersion"], version);
    EXPECT_TRUE(profile().IsUserDataChanged());
  }
  scene = "Finish";
  StepFrames(65);
  // 15 less one for each of the two scenes is 13; the first tick after them saves both changes at
  // once.
  EXPECT_EQ(StoredUserData()["life"], 13);
  EXPECT_FALSE(profile().IsUserDataChanged());
}

// The two saves per event show in dataVersion: 0 at boot, 2 after the pause, 4 after the resume
// and 6 after the second pause.
TEST_F(ProfileHelperTest, EveryPauseAndResumeSavesTwice) {
  BootProfile();
  engine().SetApplicationPaused(true);
  EXPECT_EQ(StoredUserData()["dataVersion"], 2);
  engine().SetApplicationPaused(false);
  EXPECT_EQ(StoredUserData()["dataVersion"], 4);

  // A change made during a run reaches the file with the pause.
  std::string scene = "OnManager";
  profile().SetCurrentSceneQuery([&] { return scene; });
  profile().SetCurrentDiamond(3);
  EXPECT_EQ(StoredUserData()["diamond"], 20);
  engine().SetApplicationPaused(true);
  EXPECT_EQ(StoredUserData()["diamond"], 3);
  EXPECT_EQ(StoredUserData()["dataVersion"], 6);
  EXPECT_FALSE(profile().IsUserDataChanged());
}

// With no record yet, a pause must not leave a file, since the next start would read it as a
// stored profile.
TEST_F(ProfileHelperTest, PauseBeforeAnyRecordWritesNothing) {
  profile().Initialize();
  engine().SetApplicationPaused(true);
  EXPECT_FALSE(std::filesystem::exists(UserDataPath()));
  log().Clear();
  profile().PushUserData();
  EXPECT_TRUE(log().Contains(LogLevel::Warning, "Trying to push null data. No-go."));
  EXPECT_FALSE(std::filesystem::exists(UserDataPath()));
}

TEST_F(ProfileHelperTest, DataChangedAnnouncesTheFourMessagesInOrder) {
  BootProfile();
  // Subscribed in the reverse of the expected order, so the order seen comes from the
  // announcements and not from the subscriptions.
  CountMessages({MessageBusType::UserDataChanged, MessageBusType::SongRecordChanged, MessageBusType::LifeChanged,
                 MessageBusType::DiamondChanged});
  profile().AnnouceDataChanged();
  StepFrames(1);
  EXPECT_EQ(deliveries, (std::vector<MessageBusType>{MessageBusType::DiamondChanged, MessageBusType::LifeChanged,
                                                     MessageBusType::SongRecordChanged,
                                                     MessageBusType::UserDataChanged}));
}

TEST_F(ProfileHelperTest, AdoptingAProfileTextReplacesTheRecordOnlyWhenItIsOne) {
  BootProfile();
  // Held to compare identity: a refused text must leave the same record object in place, not an
  // equal copy.
  auto before = profile().RawUserData();
  EXPECT_FALSE(profile().UpdateUserDataFromString("{broken"));
  EXPECT_EQ(profile().RawUserData(), before);

  CountMessages({MessageBusType::DiamondChanged, MessageBusType::UserDataChanged});
  EXPECT_TRUE(profile().UpdateUserDataFromString(R"({"diamond":321,"listHighscore":null})"));
  EXPECT_EQ(profile().CurrentDiamond(), 321);
  EXPECT_TRUE(profile().IsUserDataLoaded());
  ASSERT_NE(profile().ListHighScore(), nullptr);
  StepFrames(1);
  EXPECT_EQ(Delivered(MessageBusType::DiamondChanged), 1);
  EXPECT_EQ(Delivered(MessageBusType::UserDataChanged), 1);
}

// Two different facts: the link stored in the record decides the lives maximum, while
// IsLoggedInFacebook answers true for either the link or the account query.
TEST_F(ProfileHelperTest, MaxLifeFollowsTheLinkAndTheSocialAccountAnswersLogin) {
  BootProfile();
  EXPECT_EQ(profile().MaxLife(), ProfileGameData::MaxLifeGuestUser());
  EXPECT_FALSE(profile().IsLoggedInFacebook());
  EXPECT_EQ(profile().Email(), "");
  profile().RawUserData()->isLoggedInFacebook = true;
  EXPECT_EQ(profile().MaxLife(), ProfileGameData::MaxLifeLinkedUser());
  EXPECT_TRUE(profile().IsLoggedInFacebook());

  profile().RawUserData()->isLoggedInFacebook = false;
  profile().SetSocialAccountQuery([] { return true; }, [] { return std::string("player@example.org"); });
  EXPECT_TRUE(profile().IsLoggedInFacebook());
  EXPECT_EQ(profile().Email(), "player@example.org");
  EXPECT_EQ(profile().MaxLife(), ProfileGameData::MaxLifeGuestUser());  // the link, not the login, raises it
}

}  // namespace

namespace {

// In frames, the first boot would tick at 60; the second, made at 30, ticks at 90. At frame 70
// there is still no file, so the first check is gone; by 95 there has been one save, hence version
// 1.
TEST_F(ProfileHelperTest, ARetriedStartUpKeepsOneSubscriptionAndOneDirtyCheck) {
  SetSaveInterval(1.0f);
  BootProfile();
  StepFrames(30);
  BootProfile();  // half an interval later: the dirty check now ticks from here
  // A second subscription would handle each login message twice.
  EXPECT_EQ(MessageBus::Instance().SubscriberCount(MessageBusType::FacebookLoggedIn), 1u);
  profile().SetCurrentLife(10);
  StepFrames(40);  // past where the first check would have ticked
  EXPECT_FALSE(std::filesystem::exists(UserDataPath()));
  StepFrames(25);
  EXPECT_EQ(StoredUserData()["dataVersion"], 1);
}

}  // namespace
