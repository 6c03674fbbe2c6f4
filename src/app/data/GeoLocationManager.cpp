/*
 * Finds the player's country by asking a lookup service in a coroutine, with stored and shipped
 * answers to fall back on. Initialize publishes the cached answer first, then either finishes at
 * once or starts the request. Each request ends in one OnReport call, which settles the country
 * and then marks it loaded. A country being set therefore does not mean that the lookup has ended.
 */
#include "app/data/GeoLocationManager.h"

#include <cctype>
#include <chrono>
#include <exception>

#include "app/data/GameManager.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/files/SecretSettings.h"
#include "platform/net/Http.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"

namespace Vellora::KeyRush {

std::string CountryCodeModel::GetCountryCode() const {
  if (country.empty()) return " ";
  std::string lower = country;
  // The cast matters because tolower is undefined for negative values, which bytes above 127
  // become where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::optional<CountryCodeModel> CountryCodeModel::FromJson(std::string_view text) {
  // With exceptions off, malformed or empty text yields a discarded value, which the object test
  // below rejects.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  try {
    return json.get<CountryCodeModel>();
  } catch (const std::exception&) {
    return std::nullopt;  // a member of the wrong type
  }
}

void GeoLocationManager::Initialize() {
  // The country is set further down even when nothing was cached, so a second call starts no
  // second request.
  if (countryCode) return;
  platform::Engine& engine = platform::Engine::Current();
  const std::string cached = engine.preferences().GetString(kCachePreference);
  platform::Log::Info("[Location] Cached geolocation info: " + cached);
  // Shorter text could hold at most an empty object, so it is not parsed.
  if (cached.size() >= 3) countryCode = CountryCodeModel::FromJson(cached);
  if (!countryCode) countryCode = CountryCodeModel{};

  std::string url = engine.secrets().geoIpUrl;
  // An address in the game configuration takes precedence over the one in the settings.
  if (GameManager::HasInstance() && !GameManager::Instance().GameConfigs().CHECK_GEO_IP_URL.empty())
    url = GameManager::Instance().GameConfigs().CHECK_GEO_IP_URL;
  // No lookup service configured is like no network: the cached or shipped answer stands.
  if (url.empty() || engine.device().InternetReachability() == platform::NetworkReachability::NotReachable) {
    isLoaded = true;
    return;
  }
  StartRoutine(IERequest(std::move(url)));
}

// Takes the address by value because the coroutine outlives the call that starts it.
platform::Routine GeoLocationManager::IERequest(std::string url) {
  platform::Engine& engine = platform::Engine::Current();
  platform::HttpOptions options;
  // The timeout is in seconds and becomes 5000 milliseconds here.
  options.totalTimeout = std::chrono::milliseconds(static_cast<int>(kTimeout * 1000));
  // A country answer is a few bytes; a host that sends more is not one to believe.
  options.maxBytes = 64u << 10;
  std::shared_ptr<platform::HttpRequest> request = engine.http().Get(url, options);
  const double start = engine.time().realtimeSinceStartup();
  while (!request->IsDone()) {
    // A second limit, kept by this loop on the engine's clock, ends the wait even if the request
    // never becomes done. Checks come about every 0.1 seconds, so it can overrun by roughly one
    // interval.
    if (engine.time().realtimeSinceStartup() - start >= kTimeout) {
      request->Release();
      OnReport(false, "Request timed out");
      co_return;
    }
    co_await platform::WaitRealtime{kPollInterval};
  }
  if (request->Error().empty())
    OnReport(true, request->Text());
  else
    OnReport(false, request->Error());
}

void GeoLocationManager::OnReport(bool success, const std::string& text) {
  // An answer that arrived but does not parse is handled like a failed download; only the log text
  // differs.
  std::optional<CountryCodeModel> answer = success ? CountryCodeModel::FromJson(text) : std::nullopt;
  if (answer) {
    platform::Preferences& prefs = platform::Engine::Current().preferences();
    // The raw text is stored, and only after it has parsed, so a bad answer cannot replace a good
    // one.
    prefs.SetString(kCachePreference, text);
    prefs.Save();
    platform::Log::Info("[Location] Downloaded geolocation info: " + text);
  } else {
    const std::string local = LocalAnswer();
    answer = CountryCodeModel::FromJson(local);
    platform::Log::Info(std::string(success ? "[Location] Failed to parse downloaded geolocation info."
                                            : "[Location] Failed to download geolocation info.") +
                        " Take the local one instead: " + local);
  }
  // If the local text does not parse either, an empty record is used, for which GetCountryCode
  // gives a space. The loaded flag comes last, so whoever polls it finds the final country.
  countryCode = answer.value_or(CountryCodeModel{});
  isLoaded = true;
}

std::string GeoLocationManager::LocalAnswer() {
  platform::Engine& engine = platform::Engine::Current();
  std::string cached = engine.preferences().GetString(kCachePreference);
  if (!cached.empty()) return cached;
  // A missing resource gives an empty text, which FromJson turns into no answer.
  return engine.resources().LoadText(std::string(GameManager::BUILTIN_RESOURCE_FOLDER) + "boot4").value_or("");
}

}  // namespace Vellora::KeyRush
