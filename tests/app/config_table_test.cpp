#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tables/ConfigUserLevel.h"
#include "platform/core/Engine.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

using Vellora::KeyRush::ConfigUserLevel;
using Vellora::KeyRush::ConfigUserLevelItem;
using testing_support::EngineFixture;
using testing_support::LogCapture;

namespace {

// These five columns are where the "5 expected" in the field count errors comes from. The record
// also has maxTurn, which no column fills.
const std::string kHeader = "level\tEXPInTotal\tExpNeedtoNextLevel\tRewardRuby\tMultiExp\n";

// Lists the levels in table order, so one comparison checks which rows are held and their order,
// also after a load that stopped halfway.
std::vector<int32_t> Levels(const ConfigUserLevel& table) {
  std::vector<int32_t> out;
  for (const auto& row : table) out.push_back(row->level);
  return out;
}

// A table whose load hook fails, for the paths where indexing goes wrong after the rows were read.
class BadHookTable : public Vellora::Utils::GConfigDataTable<ConfigUserLevelItem> {
 protected:
  // The record has no field "rank", so this returns false and sets the error once the rows are
  // already in the table.
  bool OnDataLoaded(std::string* error) override { return RebuildIndexField<int32_t>("rank", error); }
};

}  // namespace

TEST(ConfigUserLevelTest, ReadsRowsAndIndexesThemByLevel) {
  ConfigUserLevel table;
  EXPECT_EQ(table.GetName(), "ConfigUserLevel");
  EXPECT_FALSE(table.isLoaded());
  std::string error;
  // The header ends in \n and the rows in \r\n, so both line ends have to work within one text.
  ASSERT_TRUE(table.LoadFromString(kHeader + "1\t0\t100\t5\t1\r\n2\t100\t250\t10\t1.5\r\n3\t350\t0\t0\t2.25\r\n", &error))
      << error;
  EXPECT_TRUE(table.isLoaded());
  EXPECT_EQ(table.count(), 3u);
  EXPECT_TRUE(table.IsFieldIndexed("level"));

  auto row = table.GetConfigUserByLevel(2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->EXPInTotal, 100);
  EXPECT_EQ(row->ExpNeedtoNextLevel, 250);
  EXPECT_EQ(row->RewardRuby, 10);
  EXPECT_FLOAT_EQ(row->MultiExp, 1.5f);
  // The text has no maxTurn column, so 15 is the value the record starts with.
  EXPECT_EQ(row->maxTurn, 15);
  EXPECT_FLOAT_EQ(table.GetConfigUserByLevel(3)->MultiExp, 2.25f);
  EXPECT_EQ(table.GetConfigUserByLevel(4), nullptr);
}

TEST(ConfigUserLevelTest, HeaderOnlyLoadsNothingAndBuildsNoIndex) {
  ConfigUserLevel table;
  ASSERT_TRUE(table.LoadFromString(kHeader));
  EXPECT_TRUE(table.isLoaded());
  EXPECT_TRUE(table.isEmpty());
  // Without rows no index is built. A lookup then reports a missing index, not a missing key, as
  // the error below shows.
  EXPECT_FALSE(table.IsFieldIndexed("level"));
  EXPECT_EQ(table.GetConfigUserByLevel(1), nullptr);
  std::string error;
  EXPECT_EQ(table.FindRecordByIndex<int32_t>("level", 1, &error), nullptr);
  EXPECT_EQ(error, "Index not found 1: level");
}

TEST(ConfigUserLevelTest, DuplicateLevelGivesTheFirstRowAndBothInOrder) {
  ConfigUserLevel table;
  // RewardRuby numbers the three rows of level 5 as 1, 2 and 3, so the checks can tell them apart.
  // The single lookup must give 1, the list lookup all three in text order.
  ASSERT_TRUE(table.LoadFromString(kHeader + "4\t0\t10\t0\t1\n5\t10\t20\t1\t1\n5\t30\t40\t2\t1\n5\t70\t80\t3\t1\n"));
  ASSERT_NE(table.GetConfigUserByLevel(5), nullptr);
  EXPECT_EQ(table.GetConfigUserByLevel(5)->RewardRuby, 1);
  auto all = table.FindRecordsByIndex<int32_t>("level", 5);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->RewardRuby, 1);
  EXPECT_EQ(all[1]->RewardRuby, 2);
  EXPECT_EQ(all[2]->RewardRuby, 3);
  EXPECT_EQ(table.FindRecordsByIndex<int32_t>("level", 4).size(), 1u);
  EXPECT_TRUE(table.FindRecordsByIndex<int32_t>("level", 6).empty());
}

TEST(ConfigUserLevelTest, SkipsEmptyAndCommentLinesButNotBlankOnes) {
  ConfigUserLevel table;
  std::string error;
  // A line is a comment when // follows any leading blanks or tabs. The last row has no line feed
  // and must still be read.
  ASSERT_TRUE(table.LoadFromString(kHeader + "\n1\t0\t1\t0\t1\n   // indented comment\n\t//tab too\n//x\t1\n\n2\t1\t1\t0\t1", &error))
      << error;
  EXPECT_EQ(Levels(table), (std::vector<int32_t>{1, 2}));

  ConfigUserLevel spaces;
  EXPECT_FALSE(spaces.LoadFromString(kHeader + "1\t0\t1\t0\t1\n   \n", &error));
  EXPECT_EQ(error, "Line 3: 1 fields, 5 expected");
}

TEST(ConfigUserLevelTest, RowErrorsNameTheLineAndField) {
  struct Bad {
    std::string row;
    std::string error;
  };
  // A row with an empty second cell still has five fields, so it passes the count and fails as a
  // number. 99999999999 is above 2147483647, the largest 32-bit int, and is refused, not cut down.
  // A float needs a point, so "1,5" fails.
  const std::vector<Bad> cases = {
      {"x\t0\t1\t0\t1", "Line 2: field level is not a valid int: 'x'"},
      {"1\t0\t1\t0", "Line 2: 4 fields, 5 expected"},
      {"1\t\t1\t0\t1", "Line 2: field EXPInTotal is not a valid int: ''"},
      {"1\t0\t99999999999\t0\t1", "Line 2: field ExpNeedtoNextLevel is not a valid int: '99999999999'"},
      {"1\t0\t1\t2x\t1", "Line 2: field RewardRuby is not a valid int: '2x'"},
      {"1\t0\t1\t0\t1,5", "Line 2: field MultiExp is not a valid float: '1,5'"},
  };
  for (const Bad& c : cases) {
    ConfigUserLevel table;
    std::string error;
    EXPECT_FALSE(table.LoadFromString(kHeader + c.row + "\n", &error)) << c.row;
    EXPECT_EQ(error, c.error);
    // A row that cannot be read leaves the table unloaded. A failing load hook does not, see
    // FailingLoadHookFailsTheLoad.
    EXPECT_FALSE(table.isLoaded());
  }
  // Blanks around numbers and extra columns are tolerated.
  ConfigUserLevel table;
  // The sixth field is ignored, so five is the least a row may have, not the exact number.
  ASSERT_TRUE(table.LoadFromString(kHeader + " 7 \t0\t1\t0\t 1.25\textra\n"));
  EXPECT_FLOAT_EQ(table.GetConfigUserByLevel(7)->MultiExp, 1.25f);
}

TEST(ConfigUserLevelTest, LoadingAgainReplacesAndAppendingExtends) {
  ConfigUserLevel table;
  std::string error;
  // Text without even a header is an error, while a header alone loads as an empty table.
  EXPECT_FALSE(table.LoadFromString("", &error));
  EXPECT_EQ(error, "Content is null or empty");

  ASSERT_TRUE(table.LoadFromString(kHeader + "1\t0\t1\t0\t1\n"));
  ASSERT_TRUE(table.LoadFromString(kHeader + "2\t0\t1\t0\t1\n"));
  EXPECT_EQ(Levels(table), (std::vector<int32_t>{2}));

  LogCapture log;
  // Each appended text brings its own header line, and its rows go behind those already there. The
  // index has to cover them too, which the lookup of level 4 checks.
  EXPECT_TRUE(table.AppendConfigFromData(kHeader + "3\t0\t1\t0\t1\n"));
  EXPECT_TRUE(table.AppendConfigFromData(kHeader + "4\t0\t1\t0\t1\n"));
  EXPECT_EQ(Levels(table), (std::vector<int32_t>{2, 3, 4}));
  // The flag is down again only because both appends succeeded. After a failed append it stays up,
  // as the next test shows.
  EXPECT_FALSE(table.isAppendLoading());
  EXPECT_TRUE(table.isLoaded());
  EXPECT_NE(table.GetConfigUserByLevel(4), nullptr);
  EXPECT_TRUE(log.Entries().empty());
}

TEST(ConfigUserLevelTest, AppendFailureIsLoggedWithTheDataAndKeepsWhatWasRead) {
  LogCapture log;
  ConfigUserLevel empty;
  EXPECT_FALSE(empty.AppendConfigFromData(""));
  // The logged message is the error, a line feed and then the whole input, which is empty here.
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Fail To Parse configSongData:Content is null or empty\n"));
  EXPECT_TRUE(empty.isAppendLoading());

  ConfigUserLevel table;
  const std::string data = kHeader + "1\t0\t1\t0\t1\n2\t0\t1\t0\t1\nbad\t0\t1\t0\t1\n4\t0\t1\t0\t1\n";
  EXPECT_FALSE(table.AppendConfigFromData(data));
  ASSERT_FALSE(log.Entries().empty());
  EXPECT_EQ(log.Entries().back().message, "Fail To Parse configSongData:Line 4: field level is not a valid int: 'bad'\n" + data);
  EXPECT_TRUE(table.isAppendLoading());
  EXPECT_FALSE(table.isLoaded());
  EXPECT_EQ(Levels(table), (std::vector<int32_t>{1, 2}));
}

TEST(ConfigUserLevelTest, FailingLoadHookFailsTheLoad) {
  BadHookTable table;
  std::string error;
  EXPECT_FALSE(table.LoadFromString(kHeader + "1\t0\t1\t0\t1\n", &error));
  EXPECT_EQ(error, "Field [rank] not found");
  // The table counts as loaded although the load returned false, because the rows were read before
  // the hook ran. A caller has to look at the return value, as isLoaded() alone does not tell
  // success.
  EXPECT_TRUE(table.isLoaded());

  LogCapture log;
  BadHookTable appended;
  EXPECT_FALSE(appended.AppendConfigFromData(kHeader + "1\t0\t1\t0\t1\n"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Fail To Parse configSongData:Field [rank] not found\n"));
  // A hook failure ends an append like a bad row does: the flag stays up and the rows already read
  // are kept.
  EXPECT_TRUE(appended.isAppendLoading());
  EXPECT_EQ(appended.count(), 1u);
}

TEST(ConfigUserLevelTest, IndexErrors) {
  ConfigUserLevel table;
  ASSERT_TRUE(table.LoadFromString(kHeader + "1\t0\t1\t0\t1.5\n2\t0\t1\t0\t1.5\n"));
  std::string error;

  EXPECT_FALSE(table.RebuildIndexField<int32_t>("rank", &error));
  EXPECT_EQ(error, "Field [rank] not found");
  // The key type has to match the type of the field, so an int field takes no float index. The
  // refused rebuild leaves the int index in place, which the type mismatch checks further down
  // rely on.
  EXPECT_FALSE(table.RebuildIndexField<float>("level", &error));
  EXPECT_EQ(error, "Field [level] cannot be read as the index key type");

  // All these lookups use key 1, so the digit in the message is not the key: it is 1 for the
  // single lookup and 2 for the list lookup. The list lookup also joins the field name without ":
  // ".
  EXPECT_EQ(table.FindRecordByIndex<int32_t>("", 1, &error), nullptr);
  EXPECT_EQ(error, "Index not found 1.");
  EXPECT_EQ(table.FindRecordByIndex<int32_t>("rank", 1, &error), nullptr);
  EXPECT_EQ(error, "Index not found 1: rank");
  EXPECT_TRUE(table.FindRecordsByIndex<int32_t>("", 1, &error).empty());
  EXPECT_EQ(error, "Index not found 2.");
  EXPECT_TRUE(table.FindRecordsByIndex<int32_t>("rank", 1, &error).empty());
  EXPECT_EQ(error, "Index not found 2rank");
  // An index exists for "level" but was built with int32_t keys. Asking with a float is reported
  // as a type mismatch, not as a missing index.
  EXPECT_TRUE(table.FindRecordsByIndex<float>("level", 1.0f, &error).empty());
  EXPECT_EQ(error, "Index type mismatch");
  EXPECT_EQ(table.FindRecordByIndex<float>("level", 1.0f, &error), nullptr);
  EXPECT_EQ(error, "Index type mismatch");

  // Any field of the record can be indexed, also one the text does not carry.
  ASSERT_TRUE(table.RebuildIndexField<float>("MultiExp"));
  EXPECT_EQ(table.FindRecordsByIndex<float>("MultiExp", 1.5f).size(), 2u);
  ASSERT_TRUE(table.RebuildIndexField<int32_t>("maxTurn"));
  EXPECT_EQ(table.FindRecordsByIndex<int32_t>("maxTurn", 15).size(), 2u);
}

TEST(ConfigUserLevelTest, ClearKeepsIndexes) {
  ConfigUserLevel table;
  ASSERT_TRUE(table.LoadFromString(kHeader + "1\t0\t1\t0\t1\n"));
  // Kept to show below that the index hands out the very same row after Clear().
  auto row = table.GetConfigUserByLevel(1);
  table.Clear();
  EXPECT_TRUE(table.isEmpty());
  EXPECT_FALSE(table.isLoaded());
  // Clear() drops the rows and the loaded flag but not the indexes, so level 1 is still found in a
  // table that counts as empty.
  EXPECT_TRUE(table.IsFieldIndexed("level"));
  EXPECT_EQ(table.GetConfigUserByLevel(1), row);
  // An empty table leaves an older index alone.
  EXPECT_TRUE(table.RebuildIndexField<int32_t>("level"));
  EXPECT_EQ(table.GetConfigUserByLevel(1), row);
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the test that needs an engine
// gets a suite of its own.
class ConfigUserLevelAssetTest : public EngineFixture {};

TEST_F(ConfigUserLevelAssetTest, LoadsFromShippedResources) {
  ConfigUserLevel table;
  std::string error;
  // nullopt stands for an asset that could not be read, an empty string for one that was read and
  // holds nothing. The two give different errors.
  EXPECT_FALSE(table.LoadFromAsset(std::nullopt, &error));
  EXPECT_EQ(error, "Asset data is invalid");
  EXPECT_FALSE(table.LoadFromAsset(std::string(), &error));
  EXPECT_EQ(error, "Content is null or empty");
  EXPECT_FALSE(table.LoadFromAssetPath("", &error));
  EXPECT_EQ(error, "Asset path is null or empty");
  EXPECT_FALSE(table.LoadFromAssetPath("no_such_level_table", &error));
  EXPECT_EQ(error, "Asset data is invalid");

  testing_support::TempDir assets;
  std::filesystem::create_directories(assets.path() / "resources");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the table reads it.
  std::ofstream(assets.path() / "resources" / "ConfigUserLevel.tsv") << kHeader << "1\t0\t100\t5\t1\n";
  platform::EngineOptions options = Options();
  options.assetsDir = assets.path().string();
  // Nothing uses this engine by name: while it lives, LoadFromAssetPath finds its assets folder.
  // It is declared after the temporary folder and so is destroyed before it.
  platform::Engine own(options);
  ASSERT_TRUE(table.LoadFromAssetPath("ConfigUserLevel", &error)) << error;
  EXPECT_EQ(table.GetConfigUserByLevel(1)->ExpNeedtoNextLevel, 100);
}
