#include <gtest/gtest.h>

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

namespace {

bool LogShowsAnySecret(const LogCapture& log, const SecretSettings& s) {
  for (const std::string& secret : {s.dataFilePassword, s.assetIndexPassword, s.textEncoderKey})
    if (log.Contains(secret)) return true;
  return false;
}

}  // namespace

TEST(SecretSettings, DefaultsAreTheValuesExistingFilesUse) {
  TempDir dir;
  LogCapture log;
  SecretSettings s = SecretSettings::Load(Storage(dir.path()));
  EXPECT_EQ(s.dataFilePassword, "quietmorningbreezeoverlakesxy");
  EXPECT_EQ(s.assetIndexPassword, "pqk5168");
  EXPECT_EQ(s.textEncoderKey, "rov_kelm");
  EXPECT_EQ(s.fileHost, "");
  EXPECT_EQ(s.geoIpUrl, "");
  EXPECT_FALSE(s.NamesAServer());
  EXPECT_TRUE(log.Entries().empty());  // no settings file is the normal case
}

TEST(SecretSettings, FileOverridesKeyByKeyAndBadEntriesFallBackWithoutShowingValues) {
  TempDir dir;
  Storage storage(dir.path());
  ASSERT_TRUE(storage.WriteText("settings.json",
                                R"({"assetIndexPassword":"override-idx","textEncoderKey":12,"adFill":0.5})"));
  LogCapture log;
  SecretSettings s = SecretSettings::Load(storage);
  EXPECT_EQ(s.dataFilePassword, "quietmorningbreezeoverlakesxy");
  EXPECT_EQ(s.assetIndexPassword, "override-idx");
  EXPECT_EQ(s.textEncoderKey, "rov_kelm");
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "textEncoderKey"));
  EXPECT_FALSE(log.Contains("adFill"));  // other settings are not ours to judge
  EXPECT_FALSE(LogShowsAnySecret(log, s));

  for (const char* broken : {"{\"dataFilePassword\":", "\"just text\""}) {
    ASSERT_TRUE(storage.WriteText("settings.json", broken));
    log.Clear();
    SecretSettings fallback = SecretSettings::Load(storage);
    EXPECT_EQ(fallback.dataFilePassword, "quietmorningbreezeoverlakesxy") << broken;
    EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "settings.json")) << broken;
    EXPECT_FALSE(LogShowsAnySecret(log, fallback));
  }
}

class SecretSettingsEngineTest : public testing_support::EngineFixture {};

TEST_F(SecretSettingsEngineTest, TheTextEncoderUsesTheEngineSetting) {
  EXPECT_EQ(Vellora::Utils::GameConsts::SecretKey(), "rov_kelm");
  ASSERT_TRUE(Storage(dataDir()).WriteText("settings.json", R"({"textEncoderKey":"k2"})"));
  RestartEngine();
  EXPECT_EQ(engine().secrets().textEncoderKey, "k2");
  EXPECT_EQ(Vellora::Utils::GameConsts::SecretKey(), "k2");
  const std::string encoded = Vellora::Utils::FileUtilities::EncodeData("hello");
  EXPECT_EQ(encoded, Vellora::Utils::Encryption::Encrypt("hello", "k2"));
  EXPECT_EQ(Vellora::Utils::FileUtilities::DecodeData(encoded), "hello");
}

TEST_F(SecretSettingsEngineTest, TheNetworkIsOpenOnlyWhenTheSettingsNameAServer) {
  EXPECT_FALSE(engine().http().RemoteAllowed());
  ASSERT_TRUE(Storage(dataDir()).WriteText("settings.json", R"({"fileHost":"https://files.example.test/"})"));
  RestartEngine();
  EXPECT_EQ(engine().secrets().fileHost, "https://files.example.test");  // paths bring their own slash
  EXPECT_TRUE(engine().http().RemoteAllowed());
  ASSERT_TRUE(Storage(dataDir()).WriteText("settings.json", R"({"geoIpUrl":"http://geo.example.test/geoip"})"));
  RestartEngine();
  EXPECT_TRUE(engine().http().RemoteAllowed());
}
