/*
 * Checks a store of typed values that is read from prefs.json when constructed, changed in memory
 * and written back by Save alone. Each test has its own temporary folder, and a second Preferences
 * on the same Storage plays the next run of the game. Tests of damaged input write the file first
 * and start the LogCapture before constructing Preferences, because the warnings come from
 * loading. They also check that the rejected text survives under another name once a save has
 * replaced prefs.json.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/storage/Preferences.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

using platform::Preferences;
using platform::Storage;
using testing_support::LogCapture;
using testing_support::TempDir;

TEST(Preferences, KeepsTypedValuesAndGivesDefaultsForMissingOrOtherTypes) {
  TempDir dir;
  Storage storage(dir.path());
  Preferences prefs(storage);
  EXPECT_FALSE(prefs.HasKey("LastSongIDPlayed"));
  EXPECT_EQ(prefs.GetInt("LastSongIDPlayed"), 0);
  EXPECT_EQ(prefs.GetInt("LastSongIDPlayed", 7), 7);
  EXPECT_EQ(prefs.GetString("DailyReward", "none"), "none");

  prefs.SetInt("LastSongIDPlayed", 42);
  prefs.SetFloat("Volume", 0.25f);
  prefs.SetString("DailyReward", "2026-01-01|3");
  EXPECT_EQ(prefs.GetInt("LastSongIDPlayed"), 42);
  EXPECT_EQ(prefs.GetFloat("Volume"), 0.25f);
  EXPECT_EQ(prefs.GetString("DailyReward"), "2026-01-01|3");
  // A value asked for with the wrong type gives the default, as the value is of another kind.
  EXPECT_EQ(prefs.GetString("LastSongIDPlayed", "d"), "d");
  // Numbers are not converted between kinds: 0.25 asked for as an int gives the default -1, not a
  // truncated 0.
  EXPECT_EQ(prefs.GetInt("Volume", -1), -1);
  EXPECT_EQ(prefs.GetFloat("DailyReward", 1.5f), 1.5f);

  prefs.SetString("LastSongIDPlayed", "now text");  // a key changes kind when set again
  EXPECT_EQ(prefs.GetInt("LastSongIDPlayed", -1), -1);
  EXPECT_EQ(prefs.GetString("LastSongIDPlayed"), "now text");

  prefs.DeleteKey("Volume");
  EXPECT_FALSE(prefs.HasKey("Volume"));
  // Deleting a key that does not exist is harmless.
  prefs.DeleteKey("never there");
  prefs.DeleteAll();
  EXPECT_FALSE(prefs.HasKey("DailyReward"));
}

TEST(Preferences, PersistOnlyOnSaveAndKeepEveryKind) {
  TempDir dir;
  Storage storage(dir.path());
  {
    Preferences prefs(storage);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would yield a wider type.
    prefs.SetInt("Level Up Progress - Songs", -2147483647 - 1);
    prefs.SetInt("max", 2147483647);
    prefs.SetFloat("whole", 2.0f);  // must come back as a float, not an int
    // The smallest normal float, which comes back equal only if the file keeps enough digits.
    prefs.SetFloat("tiny", 1.17549435e-38f);
    prefs.SetString("text", "ünïcödé \"quoted\"\n");
    prefs.SetString("digits", "123");  // must stay text
    EXPECT_FALSE(storage.Exists("prefs.json"));
    ASSERT_TRUE(prefs.Save());
    // Set after the save and then dropped with the object, which shows that destruction does not
    // write.
    prefs.SetInt("unsaved", 1);
  }
  Preferences again(storage);
  EXPECT_EQ(again.GetInt("Level Up Progress - Songs"), -2147483647 - 1);
  EXPECT_EQ(again.GetInt("max"), 2147483647);
  EXPECT_EQ(again.GetFloat("whole", -1.0f), 2.0f);
  EXPECT_EQ(again.GetFloat("tiny"), 1.17549435e-38f);
  EXPECT_EQ(again.GetString("text"), "ünïcödé \"quoted\"\n");
  EXPECT_EQ(again.GetString("digits"), "123");
  EXPECT_FALSE(again.HasKey("unsaved"));

  again.DeleteAll();
  ASSERT_TRUE(again.Save());
  // A new instance is asked because "again" is empty in memory whether or not the save reached the
  // file.
  EXPECT_FALSE(Preferences(storage).HasKey("max"));
}

TEST(Preferences, CorruptFileStartsEmptyAndIsKeptUntilTheNextSave) {
  TempDir dir;
  Storage storage(dir.path());
  const std::string broken = "{\"LastSongIDPlayed\": 12, \"Dail";
  // Three ways to be unusable: JSON cut off inside a key, valid JSON that is not an object, and an
  // empty file.
  for (const std::string& bad : {broken, std::string("[1,2,3]"), std::string()}) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(storage.WriteText("prefs.json", bad));
    // The copy from the previous round has to go, or this round's would get a numbered name and
    // the comparison below would see the older text.
    storage.Delete("prefs.json.corrupt");
    LogCapture log;
    Preferences prefs(storage);
    EXPECT_FALSE(prefs.HasKey("LastSongIDPlayed"));
    EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "is corrupt"));
    // Nothing is lost: the file is untouched and a copy is kept beside it.
    EXPECT_EQ(storage.ReadText("prefs.json"), bad);
    EXPECT_EQ(storage.ReadText("prefs.json.corrupt"), bad);
    prefs.SetInt("fresh", 1);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(Preferences(storage).GetInt("fresh"), 1);
    EXPECT_EQ(storage.ReadText("prefs.json.corrupt"), bad);
  }
}

TEST(Preferences, AFileOverEightMebibytesIsNotReadAndSurvivesTheNextSave) {
  TempDir dir;
  Storage storage(dir.path());
  // The padding alone fills the limit of 8 * 1024 * 1024 = 8388608 bytes, so the text around it
  // takes the file over. The song key stands first, where a partial read would find it.
  const std::string huge = "{\"LastSongIDPlayed\": 12, \"pad\": \"" + std::string(Storage::kDataFileLimit, 'x') + "\"}";
  ASSERT_TRUE(storage.WriteText("prefs.json", huge));
  LogCapture log;
  Preferences prefs(storage);
  EXPECT_FALSE(prefs.HasKey("LastSongIDPlayed"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "larger than 8388608 bytes"));
  prefs.SetInt("fresh", 1);
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(Preferences(storage).GetInt("fresh"), 1);
  // The size is passed as the limit because the default one would refuse this file again.
  EXPECT_EQ(storage.ReadText("prefs.json.too-large", huge.size()), huge);
}

TEST(Preferences, EarlierCorruptCopiesAreNotOverwritten) {
  TempDir dir;
  Storage storage(dir.path());
  ASSERT_TRUE(storage.WriteText("prefs.json", "first bad"));
  { Preferences prefs(storage); }
  // Constructing Preferences is enough to make the copy, so the bad file can be replaced straight
  // away. The first copy takes the plain name and the next one gets ".1".
  ASSERT_TRUE(storage.WriteText("prefs.json", "second bad"));
  { Preferences prefs(storage); }
  EXPECT_EQ(storage.ReadText("prefs.json.corrupt"), "first bad");
  EXPECT_EQ(storage.ReadText("prefs.json.corrupt.1"), "second bad");
}

TEST(Preferences, UnreadableValuesAreSkippedAndTheFileCopied) {
  TempDir dir;
  Storage storage(dir.path());
  // Lists and nulls are not kinds the store holds, 99999999999 is above the int maximum of
  // 2147483647, and 1e39 is above the float maximum of about 3.4e38. Each is dropped alone and its
  // neighbours still load.
  const std::string text =
      R"({"ok": 5, "list": [1], "huge": 99999999999, "nothing": null, "name": "Ann", "vast": 1e39, "half": 0.5})";
  ASSERT_TRUE(storage.WriteText("prefs.json", text));
  LogCapture log;
  Preferences prefs(storage);
  EXPECT_EQ(prefs.GetInt("ok"), 5);
  EXPECT_EQ(prefs.GetString("name"), "Ann");
  EXPECT_FALSE(prefs.HasKey("list"));
  EXPECT_FALSE(prefs.HasKey("huge"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "huge"));
  EXPECT_FALSE(prefs.HasKey("vast"));  // beyond float
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "vast"));
  EXPECT_EQ(prefs.GetFloat("half"), 0.5f);
  // The copy keeps the skipped values, which a later save would leave out of prefs.json.
  EXPECT_EQ(storage.ReadText("prefs.json.corrupt"), text);
}

TEST(Preferences, SaveFailureIsReported) {
  TempDir dir;
  Storage storage(dir.path());
  ASSERT_TRUE(storage.CreateDirectories("prefs.json"));  // a folder where the file should go
  Preferences prefs(storage);
  prefs.SetInt("a", 1);
  // Started after construction, so the message has to come from Save and not from loading the
  // folder.
  LogCapture log;
  EXPECT_FALSE(prefs.Save());
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "prefs.json"));
}
