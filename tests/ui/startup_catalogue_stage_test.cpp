#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/config/ABTestManager.h"
#include "app/data/GeoLocationManager.h"
#include "platform/device/Device.h"
#include "platform/storage/Preferences.h"
#include "startup_fixture.h"

namespace {

using namespace Vellora::KeyRush;
using startup_test::StartupFixture;
using Vellora::Utils::ABTestManager;

TEST(SongConfigExtension, GoesJustBeforeTheLastDot) {
  struct Case {
    const char* url;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
      {"https://host/cfg/Songdata_Sep3.csv", "B", "https://host/cfg/Songdata_Sep3B.csv"},
      {"x.csv", "D", "xD.csv"},
      {"xD.csv", "D", "xDD.csv"},  // a second run inserts it again
      {"https://host.name/a.b/x.csv", "D", "https://host.name/a.b/xD.csv"},
      {"x.csv", "", "x.csv"},  // the "Normal" variant
      {"no-dot", "D", "no-dot"},
      {"", "D", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameInitializer::InsertSongConfigExtension(c.url, c.extension), c.expected) << c.url << " " << c.extension;
}

class StartupCatalogueStageTest : public StartupFixture {
 protected:
  double StageWait() { return TimeOf("Initializing store data...") - TimeOf("Initializing user data..."); }
};

TEST_F(StartupCatalogueStageTest, TheSongConfigVariantDIsInsertedIntoTheCatalogueAddressOnEachRun) {
  game().preferences().SetInt(ABTestManager::SONG_CONFIG_OPTION, 4);
  Boot();
  ASSERT_TRUE(BootToHome());
  ASSERT_EQ(ABTestManager::Instance().SongConfigExtension(), "D");
  const std::string configured = GameConfigModel{}.storeDataURL;
  ASSERT_EQ(configured.substr(configured.size() - 4), ".csv");
  const std::string stem = configured.substr(0, configured.size() - 4);
  EXPECT_EQ(GameManager::Instance().GameConfigs().storeDataURL, stem + "D.csv");

  init().StartRoutine(init().C_InitializeStoreData());
  EXPECT_EQ(GameManager::Instance().GameConfigs().storeDataURL, stem + "DD.csv");
  EXPECT_EQ(LineCount("Store data initialized..."), 2);
}

TEST_F(StartupCatalogueStageTest, TheNormalVariantLeavesTheAddressAsConfigured) {
  game().preferences().SetInt(ABTestManager::SONG_CONFIG_OPTION, 0);
  Boot();
  ASSERT_TRUE(BootToHome());
  EXPECT_EQ(GameManager::Instance().GameConfigs().storeDataURL, GameConfigModel{}.storeDataURL);
}

TEST_F(StartupCatalogueStageTest, WithoutReachabilityTheCountryIsKnownAtOnceAndTheCatalogueDoesNotWait) {
  Boot(/*offline=*/true);
  ASSERT_TRUE(BootToHome());
  EXPECT_TRUE(GeoLocationManager::Instance().IsLoaded());
  ASSERT_GE(TimeOf("Initializing user data..."), 0);
  EXPECT_LT(StageWait(), 0.05);
}

// A lookup service that takes the connection and never answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() { close(fd_); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/geoip"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(StartupCatalogueStageTest, ASlowCountryLookupHoldsTheCatalogueForAtMostTwoSeconds) {
  SilentServer server;
  game().device().SetInternetReachability(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  GameManager::Instance().GameConfigs().CHECK_GEO_IP_URL = server.Url();
  Boot(/*offline=*/false);
  ASSERT_TRUE(BootToHome(900));
  EXPECT_FALSE(GeoLocationManager::Instance().IsLoaded());
  EXPECT_GE(StageWait(), GameInitializer::kCountryTimeout - 1e-6);
  EXPECT_LT(StageWait(), GameInitializer::kCountryTimeout + GameInitializer::kCountryPollInterval + 0.02);
}

}  // namespace
