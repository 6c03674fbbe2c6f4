#pragma once
// The one place where the game names its analytics events. Each Log... operation fills the shared
// parameter set in a fixed order and forwards the event to the social app-event log (once its SDK
// is initialised) and to the engine's analytics. Logging never reports failure to the caller.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/analytics/AnalyticsService.h"
#include "platform/core/SingletonMono.h"
#include "song/catalog/SongDataModel.h"

namespace Vellora::Utils {

class AnalyticsHelper : public platform::SingletonMono<AnalyticsHelper> {
 public:
  static constexpr const char* kTypeName = "AnalyticsHelper";

  AnalyticsHelper();

  // Fixed at construction.
  bool useSocialAnalytics = true;
  bool useEngineAnalytics = true;
  std::vector<std::string> scenesToLog{"Music_", "Shop", "SongList Normal", "SongList Premium"};
  std::vector<std::string> scenesNotToLog{"SongList"};
  float mPTimeBeginBattle = 0;
  // The parameter set of the event being sent; every event overwrites it.
  AnalyticsParameters parameters;

  // The back ends; the local stand-ins unless a real SDK is set. Not owned.
  void SetServices(SocialAppEventLogger* social, EngineAnalyticsService* engine);
  SocialAppEventLogger& SocialService() const { return *social_; }
  EngineAnalyticsService& EngineService() const { return *engine_; }

  void Initialize() {}

  void LogEvent(const std::string& name);
  void LogEventWithParams(const std::string& name);

  // Screens, popups, song-list tabs and home panels as they open; callers pass userAction 0.
  void LogOpenScene(const std::string& sceneName, int32_t userAction);
  // "Endless" or "Normal", from the current play request.
  std::string GetSingleMode() const;

  void LogGameLaunch(int32_t times);
  void LogABTest(const std::string& key, const std::string& option);
  void LogClickItem(const std::string& item);
  void LogSongStart(const Vellora::KeyRush::SongDataModel& song);
  void LogGameStarted();
  void LogSongEnd(const Vellora::KeyRush::SongDataModel& song, int32_t stars, int32_t crowns);
  void LogFavorite(const std::string& songName, bool active);
  // `claim`: the claim as saved, "yyyy-MM-dd HH:mm:ss_step".
  void LogClaimDailyReward(const std::string& claim);
  void LogLevelUp(int32_t level, int32_t plays, int32_t days);
  void LogBuyPremiumSongClicked(const std::string& place);
  void LogBuyInGameItem(const std::string& type, int32_t quantity, int32_t price);
  void LogPremiumSongPurchased(const std::string& songName, const std::string& place);
  void LogSinglePlayClicked(const std::string& place);
  void LogRewardVideoButtonShown(const std::string& place, const std::string& text);
  void LogRewardVideoButtonClicked(const std::string& place, const std::string& text);
  void LogRewardVideoWatched(const std::string& provider);
  void LogRewardVideoFailed(const std::string& reason);
  void LogFullscreenAdTriggered();
  void LogFullscreenAdShown(const std::string& provider);
  // Where the login started and the incentive text shown, as the social-login manager knows them.
  void LogFBLogin(const std::string& place, const std::string& textChoice);
  void LogFacebookLoggedIn(const std::string& place, const std::string& textChoice);
  void LogSubmitRating(int32_t rating);
  void LogGotoStoreRating(int32_t rating);
  void LogSurvey(const std::string& answer);

  // Named events that nothing in the game sends yet.
  void LogLevelStarted(const std::string& songName);
  void LogLevelFinished(int32_t stars, int32_t crowns);
  void LogClaimAchievement(const std::string& achievement);
  void LogUnlockAchievement(const std::string& achievement);
  void LogClaimedAchievement(const std::string& achievementName);
  void LogClamiableAchievement(const std::string& achievementName);
  void LogOnBoarding(const std::string& step);
  void LogLeaderboardOpen(const std::string& place);
  void LogFacebookTextShown(const std::string& text, const std::string& place);
  void LogDeviceInfo(int32_t nativeAudioSampleRate);
  void LogLocalPNCount(int32_t count, int32_t id);
  void LogLocalPNClicked(int32_t id);
  void LogCrossPromotionClicked(const std::string& item);
  void LogSongLeaderboardLoadFailed(const std::string& type, const std::string& reason);

 private:
  bool SocialReady() const { return useSocialAnalytics && social_->IsInitialized(); }
  // Empties the parameter set and fills it with `entries` in order, then sends.
  void Send(const std::string& name, std::initializer_list<AnalyticsParameters::Entry> entries);

  SocialAppEventLogger* social_;
  EngineAnalyticsService* engine_;
};

}  // namespace Vellora::Utils
