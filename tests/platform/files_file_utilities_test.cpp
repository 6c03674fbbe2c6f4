/*
 * Tests saving, loading and deleting files, with and without a password, and storing objects as
 * JSON. Paths are relative to the fixture's data folder when the last argument is false and
 * complete when it is true. The object calls stack up: JSON is made from the object, encrypted if
 * there is a password, then written, and loading goes the other way. Failures come back as an
 * empty result plus a log line, so many tests check both.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files_kat.h"
#include "platform/files/FileUtilities.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"

namespace fs = std::filesystem;
using Vellora::Utils::FileUtilities;
using platform::LogLevel;

namespace {

const std::string kDataPassword = "quietmorningbreezeoverlakesxy";

// The initial values matter: they are what a loaded record shows for keys its file lacks.
struct SampleRecord {
  std::string name = "nobody";
  int diamond = 10;
  std::vector<std::string> songs;
  bool isLoggedInFacebook = false;
};
// Generates the JSON conversions for the listed fields. A field left out of this list would be
// neither written nor read, and a listed key absent from the JSON takes the value of a
// default-constructed record.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SampleRecord, name, diamond, songs, isLoggedInFacebook)

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class FileUtilitiesTest : public testing_support::EngineFixture {
 protected:
  // Joined with a plain "/" because the tests compare it as text with the paths that FileUtilities
  // returns and logs.
  std::string Path(const std::string& relative) const { return dataDir().string() + "/" + relative; }
  std::string FileText(const std::string& relative) const { return files_test::ReadFixture(Path(relative)); }
  // Writes through Storage and not FileUtilities, so a test can place content that was never
  // encrypted, or was encrypted elsewhere. The ASSERT ends only this helper, not the test that
  // called it.
  void PutFile(const std::string& relative, std::string_view text) {
    ASSERT_TRUE(platform::Storage(dataDir()).WriteText(relative, text));
  }
};

}  // namespace

TEST_F(FileUtilitiesTest, PathsAndPlainFiles) {
  EXPECT_EQ(FileUtilities::GetWritablePath("userdata"), Path("userdata"));

  // A missing folder is made first; the full path comes back.
  auto saved = FileUtilities::SaveFile(Bytes("abc\0def"), "cache/songs/7.deru", false);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, Path("cache/songs/7.deru"));
  EXPECT_EQ(FileUtilities::LoadFile("cache/songs/7.deru", false), Bytes("abc\0def"));
  EXPECT_EQ(FileUtilities::LoadFile(*saved, true), Bytes("abc\0def"));
  EXPECT_TRUE(FileUtilities::IsFileExist("cache/songs/7.deru", false));
  EXPECT_TRUE(FileUtilities::IsFileExist(*saved, true));
  // The folder exists, but only a file counts.
  EXPECT_FALSE(FileUtilities::IsFileExist("cache/songs", false));

  ASSERT_TRUE(FileUtilities::SaveFile(Bytes("new"), *saved, true));
  EXPECT_EQ(FileUtilities::LoadFile(*saved, true), Bytes("new"));

  EXPECT_TRUE(FileUtilities::DeleteFile("cache/songs/7.deru", false));
  EXPECT_FALSE(FileUtilities::IsFileExist(*saved, true));
  EXPECT_FALSE(FileUtilities::LoadFile(*saved, true));
  EXPECT_TRUE(FileUtilities::DeleteFile("cache/songs/7.deru", false));  // nothing to delete
}

TEST_F(FileUtilitiesTest, EmptyPathsDoNothing) {
  // The entries are counted before and after, so a file created by accident from an empty name
  // would show up.
  const auto before = std::distance(fs::directory_iterator(dataDir()), fs::directory_iterator());
  for (bool absolute : {false, true}) {
    EXPECT_FALSE(FileUtilities::SaveFile(Bytes("x"), "", absolute));
    EXPECT_FALSE(FileUtilities::SaveFileWithPassword("x", "", kDataPassword, absolute));
    EXPECT_FALSE(FileUtilities::LoadFile("", absolute));
    EXPECT_FALSE(FileUtilities::IsFileExist("", absolute));
    // Deleting reports success when there is nothing to remove, so the empty path gives true here
    // while the other calls give a false result.
    EXPECT_TRUE(FileUtilities::DeleteFile("", absolute));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dataDir()), fs::directory_iterator()), before);
}

TEST_F(FileUtilitiesTest, EncryptedFilesAreExactlyTheOpensslBytes) {
  for (const auto& v : files_test::LoadVectors()) {
    SCOPED_TRACE(v.name);
    ASSERT_TRUE(FileUtilities::SaveFileWithPassword(v.plain, "kat/" + v.name, v.password, false));
    // Reads the raw file, which must hold just the Base64 text, with no header or line end added.
    EXPECT_EQ(FileText("kat/" + v.name), v.encrypted);
    auto back = FileUtilities::LoadFileWithPassword("kat/" + v.name, v.password, false);
    if (v.plain.empty()) {
      EXPECT_FALSE(back) << "a file that decrypts to nothing reads as null, not as the empty string";
    } else {
      EXPECT_EQ(back, v.plain);
    }
  }
}

TEST_F(FileUtilitiesTest, ReadsAFileTheOpensslToolWrote) {
  auto v = files_test::FindVector("profile");
  PutFile("userdata", v.encrypted);
  // The full path with the flag set to true must reach the same file that PutFile stored by its
  // relative name.
  EXPECT_EQ(FileUtilities::LoadFileWithPassword(Path("userdata"), kDataPassword, true), v.plain);
}

TEST_F(FileUtilitiesTest, WrittenFileDecryptsWithTheOpensslCommandLine) {
  const char* openssl = "/usr/bin/openssl";
  // The check needs the real tool, so it is skipped where the binary is absent.
  if (!fs::exists(openssl)) GTEST_SKIP() << "no openssl binary";
  const std::string text = R"({"diamond":250,"name":"Zoë ♪","songs":[1,2,3]})";
  auto path = FileUtilities::SaveFileWithPassword(text, "userdata", kDataPassword, false);
  ASSERT_TRUE(path);
  // First 16 bytes of the password as hex: "quietmorningbree".
  const std::string hex = "71756965746d6f726e696e6762726565";
  // The same hex is passed as key and IV because the format uses the key as IV. "-A" makes the
  // tool read the Base64 as one line, which is how the file is stored.
  const std::string command = std::string(openssl) + " enc -d -aes-128-cbc -K " + hex + " -iv " + hex +
                              " -base64 -A -in '" + *path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // The output was read to its end first, so the child cannot block on a full pipe. A zero status
  // means that the tool accepted the padding.
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(out, text);
}

TEST_F(FileUtilitiesTest, PasswordLoadFailuresAndPlainText) {
  EXPECT_FALSE(FileUtilities::LoadFileWithPassword("missing", kDataPassword, false));

  ASSERT_TRUE(FileUtilities::SaveFileWithPassword("secret", "f", kDataPassword, false));
  // With the wrong password the padding does not check out, so the result is null and not garbled
  // text.
  EXPECT_FALSE(FileUtilities::LoadFileWithPassword("f", "pqk5168", false));
  EXPECT_TRUE(log().Contains(LogLevel::Warning, "Decode Exception: "));

  // No password: the text is stored and read as it is.
  ASSERT_TRUE(FileUtilities::SaveFileWithPassword("plain ünï", "p", "", false));
  EXPECT_EQ(FileText("p"), "plain ünï");
  EXPECT_EQ(FileUtilities::LoadFileWithPassword("p", "", false), "plain ünï");
  PutFile("empty", "");
  EXPECT_EQ(FileUtilities::LoadFileWithPassword("empty", "", false), "");
  // The same empty file reads as an empty string without a password but as null with one, since a
  // valid ciphertext has at least one block.
  EXPECT_FALSE(FileUtilities::LoadFileWithPassword("empty", kDataPassword, false));
}

TEST_F(FileUtilitiesTest, FailedWriteReturnsNullAndKeepsTheOldFile) {
  ASSERT_TRUE(FileUtilities::SaveFileWithPassword("old", "userdata", kDataPassword, false));
  const std::string before = FileText("userdata");
  // A folder under the target name makes the write fail without relying on permissions, which
  // would not stop root.
  fs::create_directories(dataDir() / "blocked");
  EXPECT_FALSE(FileUtilities::SaveFileWithPassword("new", "blocked", kDataPassword, false));
  // "userdata" is a file, so it cannot serve as the parent folder.
  EXPECT_FALSE(FileUtilities::SaveFile(Bytes("x"), "userdata/inside", false));
  SampleRecord record;
  EXPECT_FALSE(FileUtilities::SerializeObjectToFile(&record, "blocked", kDataPassword, false));
  EXPECT_TRUE(log().Contains(LogLevel::Error, "Could not write"));
  EXPECT_EQ(FileText("userdata"), before);
}

TEST_F(FileUtilitiesTest, ObjectFilesRoundTripAsCompactJson) {
  SampleRecord record{"Ann", 7, {"ode", "greensleeves"}, true};
  auto path = FileUtilities::SerializeObjectToFile(&record, "store.dat", kDataPassword, false);
  ASSERT_TRUE(path);
  // The keys come out in alphabetical order and not in the order of the struct, because
  // nlohmann::json keeps objects sorted by key.
  EXPECT_EQ(FileUtilities::LoadFileWithPassword(*path, kDataPassword, true),
            R"({"diamond":7,"isLoggedInFacebook":true,"name":"Ann","songs":["ode","greensleeves"]})");

  auto back = FileUtilities::DeserializeObjectFromFile<SampleRecord>(*path, kDataPassword, true);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "Ann");
  EXPECT_EQ(back->diamond, 7);
  EXPECT_EQ(back->songs, (std::vector<std::string>{"ode", "greensleeves"}));
  EXPECT_TRUE(back->isLoggedInFacebook);

  // Plain JSON when there is no password.
  ASSERT_TRUE(FileUtilities::SerializeObjectToFile(&record, "plain.json", "", false));
  EXPECT_EQ(FileText("plain.json").front(), '{');
  EXPECT_EQ(FileUtilities::DeserializeObjectFromFile<SampleRecord>("plain.json", "", false)->diamond, 7);

  // A null object writes nothing.
  EXPECT_FALSE(FileUtilities::SerializeObjectToFile<SampleRecord>(nullptr, "none.dat", kDataPassword, false));
  EXPECT_FALSE(FileUtilities::IsFileExist("none.dat", false));
}

TEST_F(FileUtilitiesTest, AbsentKeysKeepConstructorValuesAndUnknownKeysAreIgnored) {
  // Stands for a file with one known key, one unknown key and the rest absent.
  ASSERT_TRUE(FileUtilities::SaveFileWithPassword(R"({"diamond":3,"futureField":[1]})", "old.dat", kDataPassword, false));
  auto back = FileUtilities::DeserializeObjectFromFile<SampleRecord>("old.dat", kDataPassword, false);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->diamond, 3);
  EXPECT_EQ(back->name, "nobody");
  EXPECT_FALSE(back->isLoggedInFacebook);
}

TEST_F(FileUtilitiesTest, ObjectFileFailuresReturnNullWithTheirLogLine) {
  struct Case {
    const char* name;
    // With encrypt set, an empty text does create a file: it holds one encrypted padding block.
    std::string stored;  // empty: no file
    bool encrypt;
    LogLevel level;
    std::string line;  // followed by the full path
  };
  // The order of the stages decides the log line. A missing file is reported first, then text that
  // cannot be decrypted or decrypts to nothing, and last JSON that does not parse or does not fit
  // the record. Valid JSON such as "[1,2]" or "null" fails in that last stage because it is no
  // object.
  const Case cases[] = {
      {"missing", "", false, LogLevel::Info, ""},
      {"undecryptable", "this is not a ciphertext", false, LogLevel::Warning, "Can't decrypt file "},
      {"decrypts to nothing", "", true, LogLevel::Warning, "Can't decrypt file "},
      {"not JSON at all", "{\"diamond\": 3,", true, LogLevel::Info, "Failed to de-serialize object for file "},
      {"not JSON, plain words", "hello", true, LogLevel::Info, "Failed to de-serialize object for file "},
      {"wrong type", R"({"diamond":"many"})", true, LogLevel::Info, "Failed to de-serialize object for file "},
      {"not an object", "[1,2]", true, LogLevel::Info, "Failed to de-serialize object for file "},
      {"null", "null", true, LogLevel::Info, "Failed to de-serialize object for file "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop variable is a reference into the array, so the subtraction gives the case's index:
    // the third case uses "case_2". Each case thus has its own file, and nothing is left over from
    // the one before.
    const std::string file = std::string("case_") + std::to_string(&c - cases);
    if (c.encrypt) ASSERT_TRUE(FileUtilities::SaveFileWithPassword(c.stored, file, kDataPassword, false));
    else if (!c.stored.empty()) PutFile(file, c.stored);
    // Drops what the preparation logged, so the line checked below comes from the load.
    log().Clear();
    // Declared outside the macro so that the value is still there to check after the no-throw
    // test.
    std::optional<SampleRecord> result;
    EXPECT_NO_THROW(result = FileUtilities::DeserializeObjectFromFile<SampleRecord>(file, kDataPassword, false));
    EXPECT_FALSE(result);
    // The missing-file message puts the path first, while the others end with it; an empty line
    // field selects the first form.
    const std::string expected = c.line.empty() ? Path(file) + " not exist, returning null" : c.line + Path(file);
    EXPECT_TRUE(log().Contains(c.level, expected)) << expected;
  }
}

TEST_F(FileUtilitiesTest, EncodeAndDecodeData) {
  auto v = files_test::FindVector("encoder");  // "hello" under "rov_kelm"
  // No password is passed: the call has a built-in one, and the vector shows that it gives the
  // same result as "rov_kelm".
  EXPECT_EQ(FileUtilities::EncodeData(v.plain), v.encrypted);
  EXPECT_EQ(FileUtilities::DecodeData(v.encrypted), v.plain);
  // An empty text encodes to a padding block and must decode to an empty string, not to that
  // block's Base64 text.
  EXPECT_EQ(FileUtilities::DecodeData(FileUtilities::EncodeData("")), "");
  // Text that was never encrypted comes back unchanged, whether or not it looks like Base64.
  for (const char* plain : {"{\"level\":3}", "abcd", "plain words", ""}) {
    // When decoding fails, the input itself is returned. "abcd" is valid Base64 but gives three
    // bytes, which is not a whole cipher block, so it falls back as well.
    EXPECT_EQ(FileUtilities::DecodeData(plain), plain);
  }
}
