/*
 * Checks how an A/B variant changes the store data address and how long the country lookup may
 * hold back the catalogue stage. The address rule is tested as a plain function first, then
 * through a full boot that leaves its result in GameConfigs. Waiting is measured in simulated time
 * between two start-up log lines. Preferences, reachability and the lookup address are set before
 * Boot so that start-up finds them.
 */
#include <gtest/gtest.h>

#include "app/config/ABTestManager.h"
#include "app/data/GeoLocationManager.h"
#include "platform/device/Device.h"
#include "platform/storage/Preferences.h"
#include "startup_fixture.h"
#include "support/LoopbackListener.h"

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
  // Dots in the host or a directory don't count, because the last dot decides: "a.b/x.csv" becomes
  // "a.b/xD.csv". With no dot the text comes back unchanged.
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
  // TimeOf gives -1 for a line that was never logged, so the difference has meaning only once both
  // lines are there.
  double StageWait() { return TimeOf("Initializing store data...") - TimeOf("Initializing user data..."); }
};

TEST_F(StartupCatalogueStageTest, TheSongConfigVariantDIsInsertedIntoTheCatalogueAddressOnEachRun) {
  // The catalogue address exists only with a file host; an offline boot still requests nothing.
  ASSERT_TRUE(engine().storage().WriteText("settings.json", R"({"fileHost": "https://files.example.test"})"));
  RestartEngine();
  game().preferences().SetInt(ABTestManager::SONG_CONFIG_OPTION, 4);
  Boot();
  ASSERT_TRUE(BootToHome());
  ASSERT_EQ(ABTestManager::Instance().SongConfigExtension(), "D");
  const std::string configured = "https://files.example.test/keyrush2/kr201/ConfigGeneral/Songdata_Sep3.csv";
  ASSERT_EQ(configured.substr(configured.size() - 4), ".csv");
  const std::string stem = configured.substr(0, configured.size() - 4);
  EXPECT_EQ(GameManager::Instance().GameConfigs().storeDataURL, stem + "D.csv");

  // Runs the stage a second time by hand. No frame is stepped before the checks, so they need the
  // routine to finish inside StartRoutine.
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

// A server that takes connections and never answers.
class SilentServer {
 public:
  std::string Url() const { return listener_.Url("/geoip"); }

 private:
  testing_support::LoopbackListener listener_;
};

TEST_F(StartupCatalogueStageTest, ASlowCountryLookupHoldsTheCatalogueForAtMostTwoSeconds) {
  SilentServer server;
  game().device().SetInternetReachability(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  GameManager::Instance().GameConfigs().CHECK_GEO_IP_URL = server.Url();
  Boot(/*offline=*/false);
  ASSERT_TRUE(BootToHome(900));
  // Home was reached without an answer, so it was the timeout that released the catalogue stage.
  EXPECT_FALSE(GeoLocationManager::Instance().IsLoaded());
  EXPECT_GE(StageWait(), GameInitializer::kCountryTimeout - 1e-6);
  // The timeout is noticed at a poll, so the wait may overrun by up to one interval, plus a small
  // margin.
  EXPECT_LT(StageWait(), GameInitializer::kCountryTimeout + GameInitializer::kCountryPollInterval + 0.02);
}

}  // namespace
