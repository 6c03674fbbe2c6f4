/*
 * Checks how settings.json in the data folder is turned into SecretSettings and how a running
 * engine uses the result. The plain tests write a file into a temporary folder, load it through
 * Storage and look at the values, the problem text and the log. The engine tests write the same
 * file into the engine's data folder and then restart the engine, because a changed file takes
 * effect at the next start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files/Encryption.h"
#include "platform/files/FileUtilities.h"
#include "platform/files/GameConsts.h"
#include "platform/files/SecretSettings.h"
#include "platform/net/Http.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

using platform::SecretSettings;
using platform::Storage;
using testing_support::LogCapture;
using testing_support::TempDir;

TEST(SecretSettings, DefaultsAreTheValuesExistingFilesUse) {
  TempDir dir;
  LogCapture log;
  SecretSettings s = SecretSettings::Load(Storage(dir.path()));
  // The expected values are written out here and not taken from the header, so a changed default
  // fails this test.
  EXPECT_EQ(s.dataFilePassword, "quietmorningbreezeoverlakesxy");
  EXPECT_EQ(s.assetIndexPassword, "pqk5168");
  EXPECT_EQ(s.textEncoderKey, "rov_kelm");
  EXPECT_EQ(s.fileHost, "");
  EXPECT_EQ(s.geoIpUrl, "");
  EXPECT_FALSE(s.NamesAServer());
  EXPECT_TRUE(log.Entries().empty());  // no settings file is the normal case
}

TEST(SecretSettings, FileOverridesKeyByKeyAndLeavesOtherKeysAlone) {
  TempDir dir;
  Storage storage(dir.path());
  // Names one key with a default password, one other known key and one that SecretSettings has no
  // use for. Keys that are absent must keep their defaults.
  ASSERT_TRUE(storage.WriteText("settings.json",
                                R"({"assetIndexPassword":"override-idx","battleCa":"/etc/keyrush/ca.pem","adFill":0.5})"));
  LogCapture log;
  SecretSettings s = SecretSettings::Load(storage);
  EXPECT_FALSE(s.Failed()) << s.problem;
  EXPECT_EQ(s.dataFilePassword, "quietmorningbreezeoverlakesxy");
  EXPECT_EQ(s.assetIndexPassword, "override-idx");
  EXPECT_EQ(s.textEncoderKey, "rov_kelm");
  EXPECT_EQ(s.battleCa, "/etc/keyrush/ca.pem");
  EXPECT_EQ(s.battleServer, "");
  EXPECT_TRUE(log.Entries().empty());  // other settings are not ours to judge
}

TEST(SecretSettings, AFileThatIsThereButUnusableFailsAsAWholeNamingFileAndFault) {
  struct Case {
    const char* name;
    std::string text;
    // A piece of text that the problem message must contain.
    const char* says;
  };
  // Positions count from 1. The cut-short text is 20 characters long, so its fault lies at column
  // 21, just past the end. 6E625 is beyond the range of a double. The last text is 10 bytes over
  // kMaxBytes, because the quotes, braces and key add to the padding.
  const Case cases[] = {
      {"trailing comma", "{\"dataFilePassword\": \"my-own-secret-pw\",\n}", "not valid JSON (line 2, column 1)"},
      {"cut short", "{\"dataFilePassword\":", "not valid JSON (line 1, column 21)"},
      {"number out of range", R"({"dataFilePassword":"my-own-secret-pw","pad":6E625})", "not valid JSON"},
      {"not an object", "\"my-own-secret-pw\"", "does not hold a JSON object"},
      {"password a number", R"({"dataFilePassword":"my-own-secret-pw","textEncoderKey":12})", "textEncoderKey is number"},
      {"host an array", R"({"fileHost":["https://files.example.test"]})", "fileHost is array"},
      {"geo lookup null", R"({"geoIpUrl":null})", "geoIpUrl is null"},
      {"too large", "{\"pad\":\"" + std::string(SecretSettings::kMaxBytes, 'x') + "\"}", "larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so no file from an earlier case can affect it.
    TempDir dir;
    Storage storage(dir.path());
    ASSERT_TRUE(storage.WriteText("settings.json", c.text));
    SecretSettings s = SecretSettings::Load(storage);
    EXPECT_TRUE(s.Failed());
    EXPECT_NE(s.problem.find((dir.path() / "settings.json").string()), std::string::npos) << s.problem;
    EXPECT_NE(s.problem.find(c.says), std::string::npos) << s.problem;
    // Unlike the two checks above, this one wants npos: the message may name the file, the key and
    // the type, but must not repeat a value from the file.
    EXPECT_EQ(s.problem.find("my-own-secret-pw"), std::string::npos) << s.problem;
    // Nothing of a broken file is taken, not even the keys that looked right.
    EXPECT_EQ(s.dataFilePassword, "quietmorningbreezeoverlakesxy");
    EXPECT_FALSE(s.NamesAServer());
  }
  TempDir dir;
  // A folder with the file's name is a fault as well, and is not treated like a missing file.
  std::filesystem::create_directory(dir.path() / "settings.json");
  EXPECT_NE(SecretSettings::Load(Storage(dir.path())).problem.find("is not a file"), std::string::npos);
}

class SecretSettingsEngineTest : public testing_support::EngineFixture {};

TEST_F(SecretSettingsEngineTest, TheTextEncoderUsesTheEngineSetting) {
  EXPECT_EQ(Vellora::Utils::GameConsts::SecretKey(), "rov_kelm");
  ASSERT_TRUE(Storage(dataDir()).WriteText("settings.json", R"({"textEncoderKey":"k2"})"));
  RestartEngine();
  EXPECT_EQ(engine().secrets().textEncoderKey, "k2");
  EXPECT_EQ(Vellora::Utils::GameConsts::SecretKey(), "k2");
  const std::string encoded = Vellora::Utils::FileUtilities::EncodeData("hello");
  // Encrypting with the key passed by hand must give the same text, which shows that EncodeData
  // picked up the new setting and not the default.
  EXPECT_EQ(encoded, Vellora::Utils::Encryption::Encrypt("hello", "k2"));
  EXPECT_EQ(Vellora::Utils::FileUtilities::DecodeData(encoded), "hello");
}

TEST_F(SecretSettingsEngineTest, TheNetworkIsOpenOnlyWhenTheSettingsNameAServer) {
  EXPECT_FALSE(engine().http().RemoteAllowed());
  ASSERT_TRUE(Storage(dataDir()).WriteText("settings.json", R"({"fileHost":"https://files.example.test/"})"));
  RestartEngine();
  EXPECT_EQ(engine().secrets().fileHost, "https://files.example.test");  // paths bring their own slash
  EXPECT_TRUE(engine().http().RemoteAllowed());
  // WriteText replaces the whole file, so fileHost is no longer set and the lookup address alone
  // has to open the network.
  ASSERT_TRUE(Storage(dataDir()).WriteText("settings.json", R"({"geoIpUrl":"http://geo.example.test/geoip"})"));
  RestartEngine();
  EXPECT_TRUE(engine().http().RemoteAllowed());
}
