/*
 * Checks how resource names become files below assets/resources, and how streaming names become
 * paths below assets/streaming. The fixture lays out a small asset tree in which some names
 * compete, and the tests look them up with and without extensions. Names that would climb out of
 * the tree have to be refused and logged.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/storage/Resources.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

using platform::Resources;
using platform::Storage;
using testing_support::LogCapture;
using testing_support::TempDir;

namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Storage files(dir_.path());
    files.WriteText("assets/resources/catalogue.csv", "id,name\n1,Ode\n");
    files.WriteText("assets/resources/songs/levels.tsv", "1\t100\n");
    // Two contests for one name: a bare file against its .txt namesake, and .txt against .json.
    files.WriteText("assets/resources/exact", "no extension");
    files.WriteText("assets/resources/exact.txt", "with .txt");
    files.WriteText("assets/resources/both.txt", "txt wins");
    files.WriteText("assets/resources/both.json", "{}");
    files.WriteAtomic("assets/resources/blob.bytes", std::vector<uint8_t>{0, 1, 2, 0});
    files.CreateDirectories("assets/resources/folder");
    // One level above the resources folder, so "../secret.txt" names a real file and an empty
    // result means refusal, not absence.
    files.WriteText("assets/secret.txt", "outside resources");
  }

  // Declared before resources_, whose initialiser uses its path. Both exist before SetUp writes
  // the files, so a lookup has to see files added after construction.
  TempDir dir_;
  Resources resources_{dir_.path() / "assets"};
};

}  // namespace

TEST_F(ResourcesTest, FindsByNameWithOrWithoutExtension) {
  EXPECT_EQ(resources_.LoadText("catalogue"), "id,name\n1,Ode\n");
  EXPECT_EQ(resources_.LoadText("catalogue.csv"), "id,name\n1,Ode\n");
  EXPECT_EQ(resources_.LoadText("songs/levels"), "1\t100\n");
  EXPECT_EQ(resources_.LoadText("exact"), "no extension");   // the exact name comes first
  EXPECT_EQ(resources_.LoadText("both"), "txt wins");        // then the extensions in order
  EXPECT_EQ(resources_.LoadBytes("blob"), (std::vector<uint8_t>{0, 1, 2, 0}));
  EXPECT_FALSE(resources_.LoadText("missing"));
  EXPECT_FALSE(resources_.LoadText("folder"));  // a folder is not a resource
}

TEST_F(ResourcesTest, RefusesNamesThatLeaveTheAssets) {
  // Covers climbing at the start, climbing from inside a subfolder, an absolute path and the empty
  // name. Loading and streaming must both refuse.
  for (const char* name : {"../secret", "../secret.txt", "songs/../../secret", "..", "/etc/passwd", ""}) {
    LogCapture log;
    EXPECT_FALSE(resources_.LoadText(name)) << name;
    EXPECT_FALSE(resources_.StreamingPath(name)) << name;
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Refused resource name")) << name;
  }
  // Dots that are only part of a name are fine.
  EXPECT_TRUE(Resources::IsSafeName("a..b/..c/d.."));
}

// No such file is created, so the path is given without checking that it exists.
TEST_F(ResourcesTest, StreamingPathPointsIntoTheStreamingFolder) {
  EXPECT_EQ(resources_.StreamingPath("audio/song_7.mp3"),
            std::filesystem::path((dir_.path() / "assets/streaming").string() + "/audio/song_7.mp3"));
}
