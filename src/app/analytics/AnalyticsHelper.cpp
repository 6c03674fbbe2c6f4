/*
 * Turns what happens in the game into named events and hands them to two back ends, the social log
 * and the engine's analytics. Most methods are a single call to Send, which refills the shared
 * parameter set and passes it on through LogEventWithParams. Events without parameters go through
 * LogEvent, and LogOpenScene fills the set itself because its back ends receive different events.
 * The names and keys written here are exactly what the back ends get, so editing one starts a
 * different event there.
 */
#include "app/analytics/AnalyticsHelper.h"

#include <algorithm>

#include "app/analytics/LocalAnalytics.h"
#include "app/data/GameManager.h"

namespace Vellora::Utils {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The capitalised words become part of an event name and a key in LogFavorite, so their spelling
// matters.
const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

// Both pointers are set here and SetServices never stores null, so the send methods use them
// unchecked. The local services belong to the current engine, which must therefore exist before
// this object is built.
AnalyticsHelper::AnalyticsHelper()
    : social_(&LocalSocialAppEvents::Instance()), engine_(&LocalEngineAnalytics::Instance()) {}

// A null argument leaves that back end as it is, so one can be replaced alone; it does not bring
// the local service back.
void AnalyticsHelper::SetServices(SocialAppEventLogger* social, EngineAnalyticsService* engine) {
  if (social) social_ = social;
  if (engine) engine_ = engine;
}

void AnalyticsHelper::LogEvent(const std::string& name) {
  // Null is passed instead of the shared set, which may still hold the parameters of an earlier
  // event.
  if (SocialReady()) social_->LogAppEvent(name, std::nullopt, nullptr);
  if (useEngineAnalytics) engine_->CustomEvent(name, nullptr);
}

// Sends whatever the shared set holds at this moment, so it must be filled first, as Send does.
// The value 1.0 makes the social log's sum for an event equal to the number of times it was
// logged.
void AnalyticsHelper::LogEventWithParams(const std::string& name) {
  if (SocialReady()) social_->LogAppEvent(name, 1.0f, &parameters);
  if (useEngineAnalytics) engine_->CustomEvent(name, &parameters);
}

void AnalyticsHelper::Send(const std::string& name, std::initializer_list<AnalyticsParameters::Entry> entries) {
  parameters.Clear();
  // If a key appears twice in the entries, it keeps its first position and takes the last value.
  for (const auto& [key, value] : entries) parameters.Add(key, value);
  LogEventWithParams(name);
}

// The social log gets the scene's own name, while the engine gets a reduced view. With the default
// lists, "Shop" reaches the engine as "Shop", "SongList" is not sent to it, and a scene in neither
// list arrives as "Others".
void AnalyticsHelper::LogOpenScene(const std::string& sceneName, int32_t userAction) {
  // Drops the event for both back ends, so the "Music_" entry in scenesToLog counts only when
  // userAction is 1.
  if (sceneName == "Music_" && userAction != 1) return;
  if (SocialReady()) {
    parameters.Clear();
    parameters.Add("Scene name", sceneName);
    social_->LogAppEvent("fb_mobile_content_view", 1.0f, &parameters);
  }
  if (useEngineAnalytics && !Contains(scenesNotToLog, sceneName)) {
    // Cleared again because the social branch may or may not have filled the set just before.
    parameters.Clear();
    parameters.Add("Scene name", Contains(scenesToLog, sceneName) ? sceneName : std::string("Others"));
    engine_->CustomEvent("Open Scene", &parameters);
  }
}

std::string AnalyticsHelper::GetSingleMode() const {
  using Vellora::KeyRush::GameManager;
  // HasInstance is asked first, so the mode is "Normal" when there is no game manager.
  const bool endless = GameManager::HasInstance() && GameManager::Instance().SessionData().endless;
  return endless ? "Endless" : "Normal";
}

// Integers stay numbers in the parameter set; they are not turned into text.
void AnalyticsHelper::LogGameLaunch(int32_t times) { Send("Game Launch", {{"times", times}}); }

void AnalyticsHelper::LogABTest(const std::string& key, const std::string& option) {
  Send(key, {{"option", option}});
}

void AnalyticsHelper::LogClickItem(const std::string& item) { Send("Click", {{"item", item}}); }

void AnalyticsHelper::LogSongStart(const Vellora::KeyRush::SongDataModel& song) {
  // The price picks the event name: above 0 is premium, and 0 or less is an ordinary song. The
  // mode is read from the session at this moment, not from the song.
  Send(song.pricePrimary > 0 ? "Premium Song Start" : "Song start", {{"Song_name", song.name}, {"mode", GetSingleMode()}});
}

void AnalyticsHelper::LogGameStarted() { LogEvent("game started"); }

void AnalyticsHelper::LogSongEnd(const Vellora::KeyRush::SongDataModel& song, int32_t stars, int32_t crowns) {
  // Crowns take precedence over stars: 2 crowns with 3 stars gives "2 crown", 0 crowns with 3
  // stars gives "3 star", and none of either gives "<1 star". The unit is never put in the plural.
  std::string result = crowns > 0  ? std::to_string(crowns) + " crown"
                       : stars > 0 ? std::to_string(stars) + " star"
                                   : "<1 star";
  Send(song.pricePrimary > 0 ? "Premium Song End" : "Song end",
       {{"Song_name", song.name}, {"result", std::move(result)}, {"mode", GetSingleMode()}});
}

void AnalyticsHelper::LogFavorite(const std::string& songName, bool active) {
  // The flag goes into both the name and the key, so adding a favourite sends "Song Favorite True"
  // with the key "Song name True", and removing it is a separate event.
  Send(std::string("Song Favorite ") + TrueFalse(active), {{std::string("Song name ") + TrueFalse(active), songName}});
}

// The whole saved claim goes out under "Day", with its time and step, not a bare day number.
void AnalyticsHelper::LogClaimDailyReward(const std::string& claim) { Send("Daily reward", {{"Day", claim}}); }

void AnalyticsHelper::LogLevelUp(int32_t level, int32_t plays, int32_t days) {
  Send("Level_Up", {{"level", level}, {"plays", plays}, {"days", days}});
}

void AnalyticsHelper::LogBuyPremiumSongClicked(const std::string& place) {
  Send("Buy Premium Song Clicked", {{"place", place}});
}

void AnalyticsHelper::LogBuyInGameItem(const std::string& type, int32_t quantity, int32_t price) {
  Send("Buy Ingame Item", {{"Item Type", type}, {"Quantity", quantity}, {"Price", price}});
}

void AnalyticsHelper::LogPremiumSongPurchased(const std::string& songName, const std::string& place) {
  Send("Premium song purchase", {{"song_name", songName}, {"place", place}});
}

void AnalyticsHelper::LogSinglePlayClicked(const std::string& place) { Send("Single Play Clicked", {{"place", place}}); }

// Uses the same two keys as the clicked event below, so shown and clicked counts can be compared
// by place and text.
void AnalyticsHelper::LogRewardVideoButtonShown(const std::string& place, const std::string& text) {
  Send("Reward Video Button Shown", {{"place", place}, {"text", text}});
}

void AnalyticsHelper::LogRewardVideoButtonClicked(const std::string& place, const std::string& text) {
  Send("Reward Video Button Clicked", {{"place", place}, {"text", text}});
}

void AnalyticsHelper::LogRewardVideoWatched(const std::string& provider) {
  Send("Reward Video Watched", {{"provider", provider}});
}

void AnalyticsHelper::LogRewardVideoFailed(const std::string& reason) { Send("Reward Video Failed", {{"reason", reason}}); }

void AnalyticsHelper::LogFullscreenAdTriggered() { LogEvent("Fullscreen Ad Triggered"); }

void AnalyticsHelper::LogFullscreenAdShown(const std::string& provider) {
  Send("Fullscreen Ad Shown", {{"provider", provider}});
}

// Has the same keys as LogFacebookLoggedIn; only the event name tells the two apart.
void AnalyticsHelper::LogFBLogin(const std::string& place, const std::string& textChoice) {
  Send("FB login", {{"Place", place}, {"TextChoice", textChoice}});
}

void AnalyticsHelper::LogFacebookLoggedIn(const std::string& place, const std::string& textChoice) {
  Send("FB logged in", {{"Place", place}, {"TextChoice", textChoice}});
}

void AnalyticsHelper::LogSubmitRating(int32_t rating) { Send("Submit Rating", {{"rating", rating}}); }

void AnalyticsHelper::LogGotoStoreRating(int32_t rating) { Send("Goto Store Rating", {{"rating", rating}}); }

void AnalyticsHelper::LogSurvey(const std::string& answer) { Send("SURVEY EVENT", {{"SURVEY EVENT", answer}}); }

void AnalyticsHelper::LogLevelStarted(const std::string& songName) { Send("Start Level", {{"Song name", songName}}); }

void AnalyticsHelper::LogLevelFinished(int32_t stars, int32_t crowns) {
  Send("Level Finished", {{"stars", stars}, {"crowns", crowns}});
}

void AnalyticsHelper::LogClaimAchievement(const std::string& achievement) {
  Send("Claimed", {{"achievement", achievement}});
}

void AnalyticsHelper::LogUnlockAchievement(const std::string& achievement) {
  Send("Unlocked", {{"achievement", achievement}});
}

// Separate from the "Claimed" event of LogClaimAchievement: both the name and the key differ, so
// the back ends do not count them together.
void AnalyticsHelper::LogClaimedAchievement(const std::string& achievementName) {
  Send("Achievement claimed", {{"Name of the achievement", achievementName}});
}

void AnalyticsHelper::LogClamiableAchievement(const std::string& achievementName) {
  Send("Achievement claimable", {{"Name of the achievement", achievementName}});
}

void AnalyticsHelper::LogOnBoarding(const std::string& step) { Send("OnBoarding", {{"OnBoarding", step}}); }

void AnalyticsHelper::LogLeaderboardOpen(const std::string& place) { Send("Leaderboard Open", {{"Place", place}}); }

void AnalyticsHelper::LogFacebookTextShown(const std::string& text, const std::string& place) {
  Send("Facebook Slide Text Shown", {{"Text", text}, {"Place", place}});
}

void AnalyticsHelper::LogDeviceInfo(int32_t nativeAudioSampleRate) {
  Send("Device Info", {{"native_audio_sample_rate", nativeAudioSampleRate}});
}

void AnalyticsHelper::LogLocalPNCount(int32_t count, int32_t id) {
  Send("Local Notification Count", {{"count", count}, {"id", id}});
}

void AnalyticsHelper::LogLocalPNClicked(int32_t id) { Send("Local Notification Clicked", {{"id", id}}); }

void AnalyticsHelper::LogCrossPromotionClicked(const std::string& item) {
  Send("Coss Promotion Item Clicked", {{"item", item}});
}

void AnalyticsHelper::LogSongLeaderboardLoadFailed(const std::string& type, const std::string& reason) {
  Send("Song Leaderboard Load Failed", {{"type", type}, {"reason", reason}});
}

}  // namespace Vellora::Utils
