#include <gtest/gtest.h>

#include <string>

#include "app/data/GameManager.h"
#include "app/data/GeoLocationManager.h"
#include "platform/device/Device.h"
#include "platform/net/Http.h"
#include "platform/storage/Preferences.h"
#include "support/EngineFixture.h"
#include "support/LoopbackListener.h"

using Vellora::KeyRush::CountryCodeModel;
using Vellora::KeyRush::GameManager;
using Vellora::KeyRush::GeoLocationManager;
using platform::NetworkReachability;
using testing_support::EngineFixture;

namespace {

std::string FixtureUrl(const std::string& name) { return "file://" + std::string(KEYRUSH_TEST_FIXTURES) + "/app/" + name; }

// A server that takes connections and never answers.
class SilentServer {
 public:
  std::string Url() const { return listener_.Url("/geoip?pass=x"); }

 private:
  testing_support::LoopbackListener listener_;
};

class GeoLocationTest : public EngineFixture {
 protected:
  GeoLocationManager& geo() { return GeoLocationManager::Instance(); }
  // Has to come before Initialize(): a request needs both a reachable network and a URL.
  void Online(const std::string& url) {
    engine().device().SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    GameManager::Instance().configs.CHECK_GEO_IP_URL = url;
  }
  // "<unset>" tells a missing answer from one whose country is empty, which is what one of the
  // tests expects.
  std::string Country() { return geo().CountryCode() ? geo().CountryCode()->country : "<unset>"; }
};

}  // namespace

TEST(CountryCodeModelTest, CountryCodeIsTheLowerCaseCountry) {
  CountryCodeModel model;
  EXPECT_EQ(model.GetCountryCode(), " ");
  model.country = "United States";
  EXPECT_EQ(model.GetCountryCode(), "united states");
  // The answer must be a JSON object, and a known field of the wrong type fails it as a whole.
  // Unknown fields such as "extra" are ignored.
  EXPECT_FALSE(CountryCodeModel::FromJson("[1,2]"));
  EXPECT_FALSE(CountryCodeModel::FromJson(R"({"lat":"north"})"));
  EXPECT_FLOAT_EQ(CountryCodeModel::FromJson(R"({"lat":21.5,"extra":true})")->lat, 21.5f);
}

TEST_F(GeoLocationTest, WithoutNetworkTheLookupEndsAtOnceWithTheCachedOrEmptyAnswer) {
  engine().device().SetInternetReachability(NetworkReachability::NotReachable);
  geo().Initialize();
  EXPECT_TRUE(geo().IsLoaded());
  EXPECT_TRUE(geo().IsInitialize());
  EXPECT_EQ(geo().CountryCode()->GetCountryCode(), " ");
  EXPECT_TRUE(log().Contains("[Location] Cached geolocation info: "));

  // A second Initialize() on the same engine does nothing, so the cached case needs a fresh start.
  // The preference has to be in place before the lookup begins.
  RestartEngine();
  engine().device().SetInternetReachability(NetworkReachability::NotReachable);
  engine().preferences().SetString(GeoLocationManager::kCachePreference, R"({"country":"France","countryCode":"FR"})");
  geo().Initialize();
  EXPECT_TRUE(geo().IsLoaded());
  EXPECT_EQ(Country(), "France");
}

TEST_F(GeoLocationTest, WithoutAConfiguredServiceTheNetworkIsNotAskedAndTheShippedAnswerStands) {
  Online("");
  geo().Initialize();
  EXPECT_TRUE(geo().IsLoaded());
  // The lookup is over without a single frame being stepped and leaves no request open.
  EXPECT_EQ(engine().http().ActiveCount(), 0u);
  EXPECT_EQ(Country(), "");
}

TEST_F(GeoLocationTest, AGoodAnswerIsTakenAndKeptForNextTime) {
  Online(FixtureUrl("geo_answer.json"));
  geo().Initialize();
  // Even a local file is not answered within the call, so the frames stepped below are needed.
  EXPECT_FALSE(geo().IsLoaded());
  ASSERT_TRUE(StepUntil([&] { return geo().IsLoaded(); }));
  EXPECT_EQ(Country(), "Viet Nam");
  EXPECT_EQ(geo().CountryCode()->countryCode, "VN");
  // Hanoi is in neither of the two fields checked above, so the cache holds more of the answer
  // than those.
  EXPECT_NE(engine().preferences().GetString(GeoLocationManager::kCachePreference).find("Hanoi"), std::string::npos);
  EXPECT_TRUE(log().Contains("[Location] Downloaded geolocation info: "));

  RestartEngine();  // the answer was flushed
  engine().device().SetInternetReachability(NetworkReachability::NotReachable);
  // With the network off, the country can only come from the saved answer.
  geo().Initialize();
  EXPECT_EQ(Country(), "Viet Nam");
}

TEST_F(GeoLocationTest, FailuresFallBackToTheLocalAnswer) {
  struct Case {
    std::string url;
    std::string cached;
    std::string country;
    std::string logLine;
  };
  // Without a cached answer the fallback is United States. The last case has Spain in the cache,
  // which wins over that fallback.
  const Case cases[] = {
      {FixtureUrl("geo_not_json.html"), "", "United States", "Failed to parse downloaded geolocation info."},
      {FixtureUrl("no-such-answer.json"), "", "United States", "Failed to download geolocation info."},
      {FixtureUrl("geo_not_json.html"), R"({"country":"Spain"})", "Spain", "Failed to parse downloaded geolocation info."},
  };
  for (const Case& c : cases) {
    RestartEngine();
    // Cleared for each case, so a line logged by an earlier case cannot satisfy the check below.
    log().Clear();
    engine().preferences().SetString(GeoLocationManager::kCachePreference, c.cached);
    Online(c.url);
    geo().Initialize();
    ASSERT_TRUE(StepUntil([&] { return geo().IsLoaded(); })) << c.url;
    EXPECT_EQ(Country(), c.country) << c.url;
    EXPECT_TRUE(log().Contains("[Location] " + c.logLine + " Take the local one instead: ")) << c.url;
    // A failed lookup leaves the cache as it was, so a bad answer never replaces a good one.
    EXPECT_EQ(engine().preferences().GetString(GeoLocationManager::kCachePreference), c.cached);
  }
}

TEST_F(GeoLocationTest, ASilentServerTimesOutAfterFiveSeconds) {
  SilentServer server;
  Online(server.Url());
  geo().Initialize();
  geo().Initialize();  // a second start does nothing
  StepFrames(4 * 60 + 50);  // 4.83 s
  EXPECT_FALSE(geo().IsLoaded());
  // Now 310 frames have passed, about 5.17 s at 60 frames a second, which is just beyond the limit
  // of five seconds.
  StepFrames(20);
  EXPECT_TRUE(geo().IsLoaded());
  EXPECT_TRUE(log().Contains("[Location] Failed to download geolocation info. Take the local one instead: "));
  EXPECT_EQ(Country(), "United States");
}
