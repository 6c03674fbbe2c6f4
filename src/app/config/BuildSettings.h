#pragma once
// Addresses, identifiers and keys that a release build supplies. The values here are placeholders
// of the right shape: the hosts sit under ".invalid", which never resolves, so a build without
// real settings runs on the data it ships and nothing waits on a server.
namespace Vellora::KeyRush::BuildSettings {

// Cloud file host that serves the downloadable data files.
inline constexpr const char* kFileHost = "https://files.keyrush.invalid";

inline constexpr const char* kLevelConfigUrl = "https://files.keyrush.invalid/keyrush2/kr201/ConfigGeneral/KR2_ConfigLevel_Aug2.txt";
inline constexpr const char* kStoreDataUrl = "https://files.keyrush.invalid/keyrush2/kr201/ConfigGeneral/Songdata_Sep3.csv";
inline constexpr const char* kAchievementPropertiesUrl = "https://files.keyrush.invalid/keyrush2/kr201/Apr2017/PropertyData.csv";
inline constexpr const char* kAchievementUrl = "https://files.keyrush.invalid/keyrush2/kr201/Apr2017/AchievementData.csv";
inline constexpr const char* kLocalizationUrl = "https://files.keyrush.invalid/keyrush2/kr201/ConfigGeneral/Localization_Dec2.csv";

inline constexpr const char* kBattleServerUrl = "http://battle.keyrush.invalid:7004";
inline constexpr const char* kGeoIpUrl = "http://geo.keyrush.invalid:8081/geoip?pass=tealkite42";

inline constexpr const char* kPushProjectNumber = "100000000001";
inline constexpr const char* kCloudStoreUrl = "http://cloud.keyrush.invalid:1346/parse/";
inline constexpr const char* kCloudStoreApplicationId = "KR";
inline constexpr const char* kCloudStoreClientKey = "kr00placeholder00client00key00000000000a";

inline constexpr const char* kNativeAdIdFirst = "100000000000001_200000000000001";
inline constexpr const char* kNativeAdIdSecond = "100000000000001_200000000000002";

inline constexpr const char* kFanpageUrl = "https://social.keyrush.invalid/keyrushgame";

// Provider keys of the ad adapters, in the preferred order: interstitial network, then mediation.
inline constexpr const char* kInterstitialProviderKey = "InterstitialNetwork";
inline constexpr const char* kMediationProviderKey = "Mediation";

// Other products of the studio promoted in the game.
inline constexpr const char* kCrossPromotion[5] = {
    "com.vellora.wordgarden", "com.vellora.tinytrains", "com.vellora.starfold",
    "com.vellora.pixelbakery", "com.vellora.drumdash"};

}  // namespace Vellora::KeyRush::BuildSettings
