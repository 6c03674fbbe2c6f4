#pragma once
// The game's tunable configuration: one record whose field names are its keys, in stored order.
// A new record carries the defaults below; a key absent from a stored record keeps its default.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/config/BuildSettings.h"

namespace Vellora::KeyRush {

struct GameConfigModel {
  // The configuration version this build ships with.
  static constexpr int32_t BUILTIN_CONFIG = 461;

  std::vector<std::string> localizeConfig{
      "English#English", "Indonesian#Indonesian", "Portuguese#Portugeese", "Spanish#Spanish",
      "Japanese#Japanese", "French#French",       "Vietnamese#Vietnamese", "Korean#Korean",
      "Russian#Russian",   "Arabic#Arabic",       "German#Germany",        "Italian#Italian",
      "Turkish#Turkish",   "Polish#Polish"};
  std::vector<std::string> crossPromotionStore{std::begin(BuildSettings::kCrossPromotion),
                                               std::end(BuildSettings::kCrossPromotion)};
  std::string ConfigUserLevel_Link;  // the server addresses are filled by PointAtServers
  float FirstExpForStar = 0.1f;
  float receivedExpForStar = 0.02f;
  float FirstExpForCrown = 0.06f;
  float receivedExpForCrown = 0.06f;
  float expDeductPerLevel = 0.05f;
  float MaxexpDeductPerLevel = 0.9f;
  std::vector<std::string> adsProviders{BuildSettings::kInterstitialProviderKey, BuildSettings::kMediationProviderKey};
  std::vector<std::string> listRegionInterstitialNetwork{"US", "GB", "IT", "FR", "ES", "DE"};
  bool ENABLE_PROTOBUG_MODE = true;
  int32_t diamondDrop = 1;
  int32_t touchCount = 4;
  int32_t configVersion = BUILTIN_CONFIG;
  int32_t idsongfirst = 1;
  int64_t TIME_DISCONNECT_ALLOW = 3600;
  std::string ONLINE_URL_SERVER = BuildSettings::kBattleServerUrl;
  std::string CHECK_GEO_IP_URL;
  int32_t maxLifeLinkedUser = 30;
  int32_t maxLifeGuestUser = 20;
  int32_t secondsPerLife = 300;
  int32_t sessionTime = 30;
  int32_t rubyForOnline = 2;
  float pecentRewardOnline = 1.0f;
  std::string google_project_id = BuildSettings::kPushProjectNumber;
  std::string PARSE_SERVER_URL = BuildSettings::kCloudStoreUrl;
  std::string PARSE_APPLICATION_ID = BuildSettings::kCloudStoreApplicationId;
  std::string PARSE_DOT_NET_KEY = BuildSettings::kCloudStoreClientKey;
  int32_t parseVersion = 1;
  std::vector<int32_t> indexNativeAds{20, 7};
  std::vector<std::string> nativead_ids{BuildSettings::kNativeAdIdFirst, BuildSettings::kNativeAdIdSecond};
  int32_t videoAdsReward = 50;
  int32_t firstLoginDiamonds = 100;
  std::vector<int32_t> iap_values{200, 450, 900};
  bool iapBonusEnabled = true;
  int32_t iapEventVersion = 1;
  std::vector<int32_t> lives_exchange_values{5, 10, 25, 60};
  std::vector<int32_t> lives_exchange_prices{100, 200, 450, 800};
  float firstNoteSpeed_dcrease = 2.6f;
  std::vector<float> interstitialIntervals{60, 75, 90};
  std::string storeDataURL;
  std::string achievementPropertiesURL;
  std::string achievementURL;
  std::string localizationURL;
  std::string fanpageLink = BuildSettings::kFanpageUrl;
  int32_t maxDiamondPerGame = 2;
  float diamondChance = 0.025f;
  std::vector<int32_t> continuePrices{5, 10, 15};
  int32_t continueCountDown = 8;
  int32_t scoreToDropDiamond = 400;
  float speedToDropDiamond = 2.2f;
  float TIME_SYNC_LIMIT = 0.1f;
  std::vector<int32_t> dailyrewardLives{0, 0, 0, 3, 3, 4, 5};
  std::vector<int32_t> dailyrewardDiamonds{20, 40, 60, 80, 100, 120, 140};
  std::vector<float> defaultSpeedTable{1, 1.05f, 1.1f, 1.15f, 1.25f, 1.5f, 1.7f, 0.015f};
  std::vector<float> endlessSpeedTable{1, 1.05f, 1.1f, 1.15f, 1.5f, 1.7f, 1.8f, 0.015f};
  int32_t ratingCondition = 6;
  float maxRectTouch = 0.7f;
  float maxSpeedOverlapRect = 4.8f;
  float startSpeedToOverlap = 2;
  float distanOverByMissing = 300;
  float timeSyncData = 60;
  float PT2_GAME_DEFAULT_SPEED = 240;
  int32_t dailyBattlesForReward = 5;
  int32_t dailyBattleRewardAmount = 20;
  bool adjustBattleSpeed = true;
  int32_t maxBattleLevel = 4;
  std::vector<int32_t> adjustBattleSpeeds{3, 3, 3, 3, 3, 3};
  std::vector<float> onlineSongBaseSpeeds{3, 3.555556f, 4.173913f, 4.537815f, 5.111111f, 6.333333f, 6.666667f};
  std::vector<float> battleExpFactors{0.66667f, 0.4f, 0.3f, 0.3f};
  bool cheatEnabled = true;
  bool allowEveryoneToInvite = true;
  float battleWaitTime = 10;
  int32_t nLevelUpPremiumTries = 1;
  int32_t nLevelUpPremiumSongs = 3;
  std::vector<int32_t> battlesPremiumSongs{1010, 17,   1029, 1030, 7,    1028, 1011, 1043, 1021, 1047,
                                           1054, 1058, 1059, 1060, 1061, 1063, 1073, 1072, 1086, 1082};
  int32_t socialEventVersion = 1;
  bool useAppsflyer = true;
  int32_t songConfigOverride = -1;
  int32_t levelConfigOverride = -1;
  int32_t inGameAchievementOverride = 0;
  int32_t interstitialPolicy = -1;
  int32_t day0NotificationOverride = 0;
  int32_t crownsToUnlockPremium = 3;
  std::string updatePrompt = "none";
  int32_t freeSongHours = 2;
  int32_t notificationTime = 1800;
  std::string freeSongId = "christmas";
  float endlessInitScoreRatio = 0.9f;
  int32_t offlineModeNotificationTime = 2200;
  int32_t songLeaderboardSyncIntervalMinutes = 60;
  int32_t songLeaderboardStarsRequired = 1;
  int32_t songLeaderboardScoreRequired = 0;
  int32_t favoriteCountToShowRatePopup = 3;
  std::vector<std::string> firstSongs{"twinkle", "JingleBells", "cannonind2", "beauti",
                                      "alway",   "auldlangsyne", "riverflowsinyou"};
  // The pages the settings rows and the rating open, each its own.
  std::string feedbackLink = BuildSettings::kFeedbackUrl;
  std::string requestSongLink = BuildSettings::kRequestSongUrl;
  std::string storePageLink = BuildSettings::kStorePageUrl;

  // Stored JSON keys in declared order.
  static const std::vector<std::string>& KeyNames();

  // Sets the download addresses from the servers the settings name: the data files at their paths
  // on `fileHost`, the country lookup at `geoIpUrl`. An empty server empties its addresses, so
  // nothing is requested; a stored record's addresses never outlive a change of server.
  void PointAtServers(const std::string& fileHost, const std::string& geoIpUrl);
};

// Keys are the field names. Reading: an absent or null key keeps the default; a value of the
// wrong type fails the whole record. Floats are written with their shortest exact text.
void to_json(nlohmann::json& j, const GameConfigModel& config);
void to_json(nlohmann::ordered_json& j, const GameConfigModel& config);
void from_json(const nlohmann::json& j, GameConfigModel& config);

}  // namespace Vellora::KeyRush
