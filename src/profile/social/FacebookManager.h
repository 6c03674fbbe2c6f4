#pragma once
// The game's side of the social network: initialising its SDK, logging in with read permissions,
// the player's profile fields and friends, the publish permission and posting a screenshot with a
// caption. The profile's link to the cloud account is the profile helper's (LoginFacebook).
//
// The access token is a credential: its text is blanked from anything this class logs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Routine.h"
#include "platform/core/SingletonMono.h"
#include "platform/services/social/SocialNetwork.h"
#include "platform/ui/Trackable.h"

namespace Vellora::Utils {

// A login or publish-permission result: 1 success, -1 empty response, -100 cancelled, -101 no
// response or an error at login, -103 no response and -104 an error for the publish permission.
struct CallbackFromFacebook {
  int32_t result_code = 0;
  platform::SocialResultPtr result;  // the SDK's own answer; null when it gave none
};

class FacebookManager : public platform::SingletonMono<FacebookManager>, public platform::Trackable {
 public:
  static constexpr const char* kTypeName = "FacebookManager";
  static constexpr const char* kProfileQuery = "/me?fields=name,picture,email,cover";
  static constexpr const char* kFriendsQuery = "me/friends?fields=id,name";
  static constexpr const char* kPhotosPath = "me/photos";
  static constexpr const char* kPhotoFileName = "vellora.png";
  static constexpr float kShareDelay = 1;

  using LoginCallback = std::function<void(const CallbackFromFacebook&)>;
  using ResultCallback = std::function<void(const platform::SocialResultPtr&)>;

  // Receiver of the next login or publish-permission result; called once, then cleared.
  LoginCallback callbackLogin;
  std::function<void()> onSuccedInitFB;
  bool IsUserInfoAvailable = false;
  std::string UserDisplayName;
  std::string UserEmail;
  std::string AvatarURL;
  std::string CoverURL;
  std::optional<std::vector<std::string>> m_friends;  // null until loaded
  // Reported with the login events: where the login started and the incentive text shown there.
  std::string loginPlace = "Home";
  std::string incentiveTextChoice = "Old";

  // Start-up: initialises the SDK; when it is up, reports an app activation, opens the social
  // app-event log and calls onSuccedInitFB.
  void Init();
  // Initialises first if needed; whether the SDK holds a logged-in user.
  bool IsLogin();
  // Asks for the read permissions when the SDK is up (does nothing otherwise).
  void FBLogin(LoginCallback callback);
  void FBLogout();
  void InitProfileInfo(ResultCallback callback);
  void LoadFriends();
  const std::optional<std::vector<std::string>>& Friends() const { return m_friends; }
  bool HasFriends() const { return m_friends && !m_friends->empty(); }
  // The access token's user id once profile info has arrived, else empty.
  std::string UserID() const;
  // The same question without the error line: for asking before the permission was requested.
  bool HasPublishPermission();
  bool CheckHavePublishActionPermision();
  void RequestPublishAction(LoginCallback publishActionCallback = {});
  // Posts the PNG with its caption after a second; `callback(true)` when the network took it.
  // The `time` argument is not used.
  void ShareFeedWithScreenShot(const std::string& message, std::vector<uint8_t> screenshot,
                               std::function<void(bool)> callback, float time = 0);

  // The login button of a panel: records where it was pressed, then the player's login.
  void Login(const std::string& place);

  // The SDK's answers.
  void CallbackFBLogin(const platform::SocialResultPtr& result);
  void CallbackPublishAction(const platform::SocialResultPtr& result);

  // For state reports: the social login, the profile's link and the cloud user, no credential.
  nlohmann::ordered_json StateJson() const;

  platform::SocialNetwork& Sdk() const;
  std::optional<platform::SocialAccessToken> AccessToken() const;

 private:
  void OnProfileInfo(const platform::SocialResultPtr& result, const ResultCallback& callback);
  void OnFriends(const platform::SocialResultPtr& result);
  platform::Routine C_ShareAfter(float delay, std::string message, std::vector<uint8_t> screenshot,
                                 std::function<void(bool)> callback);
  // `text` with the access token's text blanked out, fit for the log.
  static std::string ForLog(std::string text);

  bool initRequested_ = false;
};

}  // namespace Vellora::Utils
