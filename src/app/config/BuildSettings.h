#pragma once
// Addresses, identifiers and keys that a release build supplies. The servers the game downloads
// from are not built in: the file host and the country lookup come from the data folder's
// settings file, and without them the game runs on the data it ships and never touches the
// network. The other values are placeholders of the right shape.
namespace Vellora::KeyRush::BuildSettings {

// Paths of the downloadable data files on the file host.
inline constexpr const char* kLevelConfigPath = "/keyrush2/kr201/ConfigGeneral/KR2_ConfigLevel_Aug2.txt";
inline constexpr const char* kStoreDataPath = "/keyrush2/kr201/ConfigGeneral/Songdata_Sep3.csv";
inline constexpr const char* kAchievementPropertiesPath = "/keyrush2/kr201/Apr2017/PropertyData.csv";
inline constexpr const char* kAchievementPath = "/keyrush2/kr201/Apr2017/AchievementData.csv";
inline constexpr const char* kLocalizationPath = "/keyrush2/kr201/ConfigGeneral/Localization_Dec2.csv";

inline constexpr const char* kBattleServerUrl = "http://battle.keyrush.invalid:7004";

inline constexpr const char* kPushProjectNumber = "100000000001";
inline constexpr const char* kCloudStoreUrl = "http://cloud.keyrush.invalid:1346/parse/";
inline constexpr const char* kCloudStoreApplicationId = "KR";
inline constexpr const char* kCloudStoreClientKey = "kr00placeholder00client00key00000000000a";

inline constexpr const char* kNativeAdIdFirst = "100000000000001_200000000000001";
inline constexpr const char* kNativeAdIdSecond = "100000000000001_200000000000002";

inline constexpr const char* kFanpageUrl = "https://social.keyrush.invalid/keyrushgame";
inline constexpr const char* kFeedbackUrl = "https://keyrush.invalid/feedback";
inline constexpr const char* kRequestSongUrl = "https://keyrush.invalid/request-a-song";
inline constexpr const char* kStorePageUrl = "https://store.keyrush.invalid/apps/keyrush";

// Provider keys of the ad adapters, in the preferred order: interstitial network, then mediation.
inline constexpr const char* kInterstitialProviderKey = "InterstitialNetwork";
inline constexpr const char* kMediationProviderKey = "Mediation";

// Other products of the studio promoted in the game.
inline constexpr const char* kCrossPromotion[5] = {
    "com.vellora.wordgarden", "com.vellora.tinytrains", "com.vellora.starfold",
    "com.vellora.pixelbakery", "com.vellora.drumdash"};

}  // namespace Vellora::KeyRush::BuildSettings
