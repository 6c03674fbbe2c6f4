#pragma once
// Owner of the player's profile: loads it from the encrypted "userdata" file, gives typed access to
// its fields, announces changes on the message bus and writes the file back on change, periodically
// when dirty, and on every pause and resume of the application.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/bus/Message.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SingletonMono.h"
#include "profile/profile/UserDataModel.h"

namespace platform {
class MainThreadQueue;
struct CloudTask;
struct SocialAccessToken;
class CloudUser;
}  // namespace platform

namespace Vellora::Utils {

struct CallbackFromFacebook;

class ProfileHelper : public platform::SingletonMono<ProfileHelper> {
 public:
  static constexpr const char* kTypeName = "ProfileHelper";
  static constexpr const char* USER_DATA_FILE = "userdata";
  // Scene names that hold back saving: gameplay, and the start-up loading screen.
  static constexpr const char* kGameplayScene = "OnManager";
  static constexpr const char* kFirstLoadScene = "FirstLoad";

  using InitializeCallback = std::function<void(bool)>;
  using SceneQuery = std::function<std::string()>;
  using Record = std::shared_ptr<KeyRush::UserDataModel>;

  ProfileHelper();

  // Start-up, first: reads the device id and the save interval, starts the dirty check.
  void Initialize(InitializeCallback onInitializeCompleted = {});
  // Start-up, after Initialize: loads or creates the record; the callback hears true.
  void InitializeUserData(InitializeCallback onInitializeCompleted = {});

  void LoadLocalUserData();
  // Null or empty text: a new profile. Otherwise the parsed record; false (logged, record left as it
  // was) when the text is not a profile.
  bool DeserializeUserData(const std::optional<std::string>& json);
  // Empty text: a constructor record with an empty high-score list. Null when the text is not a
  // profile (not JSON, not an object, or a value of the wrong type).
  static Record ParseUserDataModel(std::string_view json);
  std::string SerializedUserData() const;
  static std::string GetJSONString(const KeyRush::UserDataModel& record);
  Record PrepareNewUserData() const;

  // The argument is ignored: every save is local. False when there is no record or the write failed.
  bool SaveUserData(bool alsoSaveToParse);
  void IncreaseDataVersion();
  bool SaveLocalUserData();
  void PushUserData();
  void MarkUserDataChanged();
  void AnnouceDataChanged();
  // Adopts a profile given as text (a cloud copy) and puts the text on the signed-in cloud user;
  // false, keeping the old record, when it is not a profile.
  bool UpdateUserDataFromString(std::string_view data);

  // ---- social login and the cloud link ----
  // The player's login: the social login, then (on FacebookLoggedIn) the cloud sign-in and the link.
  void LoginFacebook();
  void LogoutFacebook();
  void OnFBLoggedIn(const CallbackFromFacebook& result);
  // On FacebookLoggedIn: signs in to the cloud store when the social network gave an access token.
  void OnFacebookLoggedIn(const MessagePtr& message);
  void LoginWithParse(const platform::SocialAccessToken& token);
  // Runs on the thread the cloud request finished on: touches nothing, only hands the signed-in
  // user over to the game thread.
  static void OnParseUserInitialized(const platform::CloudTask& task, platform::MainThreadQueue& mainThread);
  // On the game thread: writes the social profile on the cloud user and decides the link.
  void OnParseUserSignedIn(const std::shared_ptr<platform::CloudUser>& user);
  void LinkUserData();
  void UnlinkUserData();
  // The social profile fields arrived: written on the cloud user while this login may write them.
  void OnFacebookUserDataReceived();

  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // Properties. Guarded getters answer their default while the profile is not initialised.
  const Record& RawUserData() const { return rawUserData; }
  void SetRawUserData(Record record);
  bool IsUserDataLoaded() const { return isUserDataLoaded; }
  bool IsInitialized() const { return isInitialized; }
  void SetIsInitialized(bool value) { isInitialized = value; }
  bool IsUserDataChanged() const { return isUserDataChanged; }

  int32_t CurrentDiamond() const;
  void SetCurrentDiamond(int32_t value);
  int32_t CurrentLife() const;
  void SetCurrentLife(int32_t value);
  int32_t OldLife() const { return oldLife; }
  int32_t MaxLife() const;
  double LastLifeCountdownUnixTimeStamp() const;
  void SetLastLifeCountdownUnixTimeStamp(double value);
  // The record's lists, mutated in place by their owners; null where the Part says so.
  KeyRush::ScoreItemList* ListHighScore() const;
  void SetListHighScore(std::optional<KeyRush::ScoreItemList> value);
  KeyRush::StringList* ListBoughtSongs() const;
  KeyRush::StringList* ListFavoriteSongs() const;
  int32_t Wins() const;
  void SetWins(int32_t value);
  int32_t Loses() const;
  void SetLoses(int32_t value);
  int32_t BattleRating() const;
  void SetBattleRating(int32_t value);
  std::optional<std::string> AchievementPropertiesCSV() const;
  void SetAchievementPropertiesCSV(std::optional<std::string> value);
  std::optional<std::string> AchievementUnlockedAndClaimedCSV() const;
  void SetAchievementUnlockedAndClaimedCSV(std::optional<std::string> value);
  int32_t TotalStars() const;
  int32_t TotalCrowns() const;
  int32_t Level() const { return 100; }
  int32_t TotalExp() const { return rawUserData ? rawUserData->totalExp : -1; }
  bool IsLoggedInFacebook() const;
  std::string Email() const;

  float TimeToPushData() const { return timeToPushData; }
  double LastTimePushData() const { return lastTimePushData; }
  const std::string& UserdataWritePath() const { return userdataWritePath; }
  const std::string& DeviceId() const { return deviceId; }

  // Wiring from the layers above: the name of the screen in focus (navigation). Without it the
  // profile behaves as on a menu screen. The social account is the social network's unless a
  // query stands in for it.
  void SetCurrentSceneQuery(SceneQuery query) { currentScene_ = std::move(query); }
  void SetSocialAccountQuery(std::function<bool()> isLoggedIn, std::function<std::string()> email);

  // Created once with the helper; announced again and again, they carry no data.
  const MessagePtr MSG_DIAMOND_CHANGED;
  const MessagePtr MSG_LIFE_CHANGED;
  const MessagePtr MSG_STARS_CHANGED;
  const MessagePtr MSG_DATA_CHANGED;

  // Cloud-link state: whether this login may write the social profile on the cloud user, and the
  // profile texts compared at the sign-in.
  bool isParseUserLoggedIn = false;
  std::string userdataBeforeFB;
  std::string userdataAfterFB;

 private:
  platform::Routine CheckPushUserData();
  // The social profile fields on the cloud user, saved there.
  void WriteSocialProfile(const std::shared_ptr<platform::CloudUser>& user, bool withUserId);
  std::string CurrentSceneName() const;
  // A record the profile cannot read is moved beside it, so a new profile never writes over it.
  void KeepUnreadableUserData();
  static void CompleteLists(KeyRush::UserDataModel& record);

  Record rawUserData;
  bool isInitialized = false;
  bool isUserDataLoaded = false;
  bool isUserDataChanged = false;
  float timeToPushData = 60;
  double lastTimePushData = 0;
  std::string userdataWritePath;
  int32_t oldLife = 0;
  std::string deviceId;

  SceneQuery currentScene_;
  std::function<bool()> socialIsLoggedIn_;
  std::function<std::string()> socialEmail_;
  platform::RoutineHandle pushCheck_;
  bool subscribed_ = false;
  // A file that could not be read (no permission, or keys that may not be its own): never saved over.
  bool storedFileKept_ = false;
  // A save of this session failed, and the player has been told; the next good one says so.
  bool saveFailing_ = false;
};

}  // namespace Vellora::Utils
