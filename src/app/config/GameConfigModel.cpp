/*
 * Turns the configuration record into JSON and back from a single macro list of its fields. The
 * list is expanded once for writing, once for reading and once for the key names, so the three
 * agree on spelling and order. A new field needs its declaration in the struct and an entry in the
 * list; without the entry it is neither stored nor read. The download addresses are set
 * separately, from the server settings.
 */
#include "app/config/GameConfigModel.h"

#include "platform/files/JsonFields.h"

#include <charconv>
#include <cstdlib>
#include <type_traits>

namespace Vellora::KeyRush {
namespace {

// Every stored key, in the record's order.
#define KEYRUSH_CONFIG_FIELDS(X) \
  X(localizeConfig) X(crossPromotionStore) X(ConfigUserLevel_Link) X(FirstExpForStar) \
  X(receivedExpForStar) X(FirstExpForCrown) X(receivedExpForCrown) X(expDeductPerLevel) \
  X(MaxexpDeductPerLevel) X(adsProviders) X(listRegionInterstitialNetwork) X(ENABLE_PROTOBUG_MODE) \
  X(diamondDrop) X(touchCount) X(configVersion) X(idsongfirst) \
  X(TIME_DISCONNECT_ALLOW) X(ONLINE_URL_SERVER) X(CHECK_GEO_IP_URL) X(maxLifeLinkedUser) \
  X(maxLifeGuestUser) X(secondsPerLife) X(sessionTime) X(rubyForOnline) \
  X(pecentRewardOnline) X(google_project_id) X(PARSE_SERVER_URL) X(PARSE_APPLICATION_ID) \
  X(PARSE_DOT_NET_KEY) X(parseVersion) X(indexNativeAds) X(nativead_ids) \
  X(videoAdsReward) X(firstLoginDiamonds) X(iap_values) X(iapBonusEnabled) \
  X(iapEventVersion) X(lives_exchange_values) X(lives_exchange_prices) X(firstNoteSpeed_dcrease) \
  X(interstitialIntervals) X(storeDataURL) X(achievementPropertiesURL) X(achievementURL) \
  X(localizationURL) X(fanpageLink) X(maxDiamondPerGame) X(diamondChance) \
  X(continuePrices) X(continueCountDown) X(scoreToDropDiamond) X(speedToDropDiamond) \
  X(TIME_SYNC_LIMIT) X(dailyrewardLives) X(dailyrewardDiamonds) X(defaultSpeedTable) \
  X(endlessSpeedTable) X(ratingCondition) X(maxRectTouch) X(maxSpeedOverlapRect) \
  X(startSpeedToOverlap) X(distanOverByMissing) X(timeSyncData) X(PT2_GAME_DEFAULT_SPEED) \
  X(dailyBattlesForReward) X(dailyBattleRewardAmount) X(adjustBattleSpeed) X(maxBattleLevel) \
  X(adjustBattleSpeeds) X(onlineSongBaseSpeeds) X(battleExpFactors) X(cheatEnabled) \
  X(allowEveryoneToInvite) X(battleWaitTime) X(nLevelUpPremiumTries) X(nLevelUpPremiumSongs) \
  X(battlesPremiumSongs) X(socialEventVersion) X(useAppsflyer) X(songConfigOverride) \
  X(levelConfigOverride) X(inGameAchievementOverride) X(interstitialPolicy) X(day0NotificationOverride) \
  X(crownsToUnlockPremium) X(updatePrompt) X(freeSongHours) X(notificationTime) \
  X(freeSongId) X(endlessInitScoreRatio) X(offlineModeNotificationTime) X(songLeaderboardSyncIntervalMinutes) \
  X(songLeaderboardStarsRequired) X(songLeaderboardScoreRequired) X(favoriteCountToShowRatePopup) X(firstSongs) \
  X(feedbackLink) X(requestSongLink) X(storePageLink)

// A float goes out as the double closest to its shortest decimal text, so 0.1f is stored as 0.1.
double StoredFloat(float value) {
  // One byte is held back because to_chars writes no terminator and strtod needs one.
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
  if (ec != std::errc()) return value;
  *end = '\0';
  // Widening 0.1f directly would give 0.10000000149011612; going through the text "0.1" gives the
  // double that prints as 0.1.
  return std::strtod(text, nullptr);
}

// The branch is picked at compile time from the field's type; only floats and float lists need the
// detour through StoredFloat.
template <class J, class T>
void Put(J& j, const char* key, const T& value) {
  if constexpr (std::is_same_v<T, float>) {
    j[key] = StoredFloat(value);
  } else if constexpr (std::is_same_v<T, std::vector<float>>) {
    // Starting from an explicit array stores an empty list as [], not null, which a reader would
    // take as a key to leave at its default.
    J list = J::array();
    for (float v : value) list.push_back(StoredFloat(v));
    j[key] = std::move(list);
  } else {
    j[key] = value;
  }
}

template <class J>
void Write(J& j, const GameConfigModel& c) {
  // Whatever j held before is dropped.
  j = J::object();
#define KEYRUSH_PUT(name) Put(j, #name, c.name);
  KEYRUSH_CONFIG_FIELDS(KEYRUSH_PUT)
#undef KEYRUSH_PUT
}

}  // namespace

const std::vector<std::string>& GameConfigModel::KeyNames() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::vector<std::string> names{
#define KEYRUSH_NAME(name) #name,
      KEYRUSH_CONFIG_FIELDS(KEYRUSH_NAME)
#undef KEYRUSH_NAME
  };
  return names;
}

void to_json(nlohmann::json& j, const GameConfigModel& config) { Write(j, config); }
// ordered_json keeps the keys in insertion order, which here is the list's order; plain json sorts
// them by name.
void to_json(nlohmann::ordered_json& j, const GameConfigModel& config) { Write(j, config); }

// Fields are filled in place without a reset, so a missing key leaves what config held on entry.
void from_json(const nlohmann::json& j, GameConfigModel& config) {
#define KEYRUSH_GET(name)                                                   \
  platform::ReadJsonField(j, #name, config.name);
  KEYRUSH_CONFIG_FIELDS(KEYRUSH_GET)
#undef KEYRUSH_GET
}

void GameConfigModel::PointAtServers(const std::string& fileHost, const std::string& geoIpUrl) {
  const std::pair<std::string*, const char*> files[] = {
      {&ConfigUserLevel_Link, BuildSettings::kLevelConfigPath},
      {&storeDataURL, BuildSettings::kStoreDataPath},
      {&achievementPropertiesURL, BuildSettings::kAchievementPropertiesPath},
      {&achievementURL, BuildSettings::kAchievementPath},
      {&localizationURL, BuildSettings::kLocalizationPath},
  };
  // The paths begin with a slash and are appended as they stand, so a host ending in one would
  // give a double slash.
  for (const auto& [field, path] : files) *field = fileHost.empty() ? std::string() : fileHost + path;
  CHECK_GEO_IP_URL = geoIpUrl;
}

}  // namespace Vellora::KeyRush
