#pragma once
// The player's country, from a lookup service, with the last answer and a shipped answer as
// fallbacks. Starts in the background at start-up; the catalogue stage polls IsLoaded.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/files/JsonFields.h"

#include "platform/core/Routine.h"
#include "platform/core/SingletonMono.h"

namespace Vellora::KeyRush {

// The lookup service's answer; members map onto the fields by name.
struct CountryCodeModel {
  std::string city;
  std::string country;
  std::string countryCode;
  std::string isp;
  float lat = 0;
  float lon = 0;
  std::string org;
  std::string query;
  std::string region;
  std::string regionName;
  std::string status;
  std::string timezone;

  // `country` in lower case, or a single space when it is empty.
  std::string GetCountryCode() const;
  // Nothing when the text is not a JSON object of these fields.
  static std::optional<CountryCodeModel> FromJson(std::string_view text);
};
KEYRUSH_JSON_RECORD(CountryCodeModel, city, country, countryCode, isp, lat, lon, org,
                                                query, region, regionName, status, timezone)

class GeoLocationManager : public platform::SingletonMono<GeoLocationManager> {
 public:
  static constexpr const char* kTypeName = "GeoLocationManager";
  static constexpr const char* kCachePreference = "geolocation";
  static constexpr float kPollInterval = 0.1f;
  static constexpr float kTimeout = 5.0f;

  // Does nothing once a country is set. Takes the cached answer at once; then, when the network is
  // reachable, asks the service and keeps a good answer for next time.
  void Initialize();

  const std::optional<CountryCodeModel>& CountryCode() const { return countryCode; }
  bool IsLoaded() const { return isLoaded; }
  bool IsInitialize() const { return countryCode.has_value(); }

 private:
  platform::Routine IERequest(std::string url);
  void OnReport(bool success, const std::string& text);
  // The last stored answer, else the shipped one.
  static std::string LocalAnswer();

  std::optional<CountryCodeModel> countryCode;
  bool isLoaded = false;
};

}  // namespace Vellora::KeyRush
