#include "profile/social/FacebookManager.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/analytics/LocalAnalytics.h"
#include "app/bus/MessageBus.h"
#include "platform/core/Log.h"
#include "platform/services/social/CloudUserStore.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/social/SocialConsts.h"

namespace Vellora::Utils {
namespace {

using platform::SocialResultPtr;

const std::vector<std::string>& ReadPermissions() {
  static const std::vector<std::string> permissions{"email", "public_profile", "user_friends"};
  return permissions;
}

// The string at `key` of a JSON object, if it is one.
std::optional<std::string> TextAt(const nlohmann::json& j, const char* key) {
  // This also covers text that failed to parse: the discarded value a non-throwing parse returns
  // is not an object.
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

platform::SocialNetwork& FacebookManager::Sdk() const { return platform::SocialNetworkService::Instance().Network(); }

std::optional<platform::SocialAccessToken> FacebookManager::AccessToken() const { return Sdk().CurrentAccessToken(); }

std::string FacebookManager::ForLog(std::string text) {
  auto token = platform::SocialNetworkService::Instance().Network().CurrentAccessToken();
  // An empty token would be found at every position, and the loop below would insert its
  // placeholder without end.
  if (!token || token->tokenString.empty()) return text;
  // Replaces every occurrence, not just the first: with the token "abc", "id=abc&x=abc" becomes
  // "id=<token>&x=<token>".
  for (size_t at = text.find(token->tokenString); at != std::string::npos; at = text.find(token->tokenString, at))
    text.replace(at, token->tokenString.size(), "<token>");
  return text;
}

nlohmann::ordered_json FacebookManager::StateJson() const {
  const platform::SocialNetwork& sdk = Sdk();
  nlohmann::ordered_json state;
  state["initialized"] = sdk.IsInitialized();
  state["loggedIn"] = sdk.IsLoggedIn();
  const ProfileHelper* profile = ProfileHelper::HasInstance() ? &ProfileHelper::Instance() : nullptr;
  state["linked"] = profile && profile->RawUserData() && profile->RawUserData()->isLoggedInFacebook;
  state["maxLife"] = profile ? profile->MaxLife() : 20;
  // Null here means that no profile info has arrived, which a reader can tell from a name that
  // came back empty.
  state["name"] = IsUserInfoAvailable ? nlohmann::ordered_json(UserDisplayName) : nlohmann::ordered_json();
  // Null means the friends were never asked for; 0 can mean a load still running, a failed one or
  // an empty list.
  state["friends"] = m_friends ? nlohmann::ordered_json(m_friends->size()) : nlohmann::ordered_json();
  platform::CloudUserPtr user = platform::CloudUserStoreService::Instance().Store().CurrentUser();
  state["cloudUser"] = user ? nlohmann::ordered_json(user->ObjectId()) : nlohmann::ordered_json();
  return state;
}

// ---- initialising and login ----

void FacebookManager::Init() {
  platform::SocialNetwork& sdk = Sdk();
  // When the SDK is already up only the activation is reported; onSuccedInitFB is not called a
  // second time.
  if (sdk.IsInitialized()) {
    platform::Log::Error("duzir Facebook Activate App1");
    sdk.ActivateApp();
    return;
  }
  // Asked again while the SDK is still starting: its one completion will do.
  if (initRequested_) return;
  // Set before the SDK is called, so a request made from inside that call is already turned away.
  initRequested_ = true;
  sdk.Init([self = platform::WeakRef<FacebookManager>(this)] {
    FacebookManager* manager = self.get();
    if (!manager) return;
    manager->Sdk().ActivateApp();
    // The social app-event log takes events only once its SDK is up.
    LocalSocialAppEvents::Instance().SetInitialized(true);
    if (manager->onSuccedInitFB) manager->onSuccedInitFB();
  });
}

bool FacebookManager::IsLogin() {
  platform::SocialNetwork& sdk = Sdk();
  // The answer below is read without waiting for this Init to complete, so a first call can say
  // false for a player whose session is restored a moment later.
  if (!sdk.IsInitialized()) Init();
  return sdk.IsLoggedIn();
}

void FacebookManager::FBLogin(LoginCallback callback) {
  // Stored before the SDK is checked, so the receiver is replaced even when no login request
  // follows.
  callbackLogin = std::move(callback);
  platform::SocialNetwork& sdk = Sdk();
  if (!sdk.IsInitialized()) return;
  sdk.LogInWithReadPermissions(ReadPermissions(), [self = platform::WeakRef<FacebookManager>(this)](const SocialResultPtr& r) {
    if (FacebookManager* manager = self.get()) manager->CallbackFBLogin(r);
  });
}

void FacebookManager::CallbackFBLogin(const SocialResultPtr& result) {
  // The branches below run from no answer at all to an unusable one, and the code stays 1 only
  // when none of them applies. An answer with both an error and the cancelled mark therefore
  // counts as an error.
  int32_t code = 1;
  if (!result) {
    platform::Log::Info("#101 Null Response");
    code = -101;
  } else if (result->error) {
    platform::Log::Info("#102 Error Response: " + ForLog(*result->error));
    code = -101;
  } else if (result->cancelled) {
    platform::Log::Info("#100 Cancelled Response: " + ForLog(result->rawResult));
    code = -100;
  } else if (result->rawResult.empty()) {
    code = -1;
  } else {
    // Only starts the request: the login callback below can run before the name, email and
    // pictures are there.
    InitProfileInfo({});
  }
  // The slot is emptied before the call, so a receiver that starts another login can store its own
  // callback without losing it afterwards.
  if (LoginCallback callback = std::exchange(callbackLogin, {})) callback({code, result});
}

void FacebookManager::FBLogout() { Sdk().LogOut(); }

void FacebookManager::Login(const std::string& place) {
  // Recorded before the login begins, so an event sent while it runs already names this place.
  loginPlace = place;
  ProfileHelper::Instance().LoginFacebook();
}

// ---- profile and friends ----

void FacebookManager::InitProfileInfo(ResultCallback callback) {
  Sdk().API(kProfileQuery, platform::SocialHttpMethod::GET,
            [self = platform::WeakRef<FacebookManager>(this), callback = std::move(callback)](const SocialResultPtr& r) {
              if (FacebookManager* manager = self.get()) manager->OnProfileInfo(r, callback);
            });
}

void FacebookManager::OnProfileInfo(const SocialResultPtr& result, const ResultCallback& callback) {
  if (result && !result->error && !result->cancelled) {
    // Parsed without exceptions: broken text yields a value in which none of the fields below is
    // found. Each field is taken on its own, so one missing from the answer keeps its earlier
    // value.
    nlohmann::json j = nlohmann::json::parse(result->rawResult, nullptr, false);
    if (auto name = TextAt(j, "name")) {
      UserDisplayName = *name;
      IsUserInfoAvailable = true;
    }
    if (auto email = TextAt(j, "email")) {
      UserEmail = *email;
      IsUserInfoAvailable = true;
    }
    // contains is false for anything but an object, so a picture given as plain text or null stops
    // here instead of making the lookup of its url throw.
    if (j.is_object() && j.contains("picture") && j["picture"].contains("data"))
      if (auto url = TextAt(j["picture"]["data"], "url")) {
        AvatarURL = *url;
        IsUserInfoAvailable = true;
      }
    if (j.is_object() && j.contains("cover"))
      if (auto source = TextAt(j["cover"], "source")) {
        CoverURL = *source;
        IsUserInfoAvailable = true;
      }
  }
  // The flag is not reset by a failed request, so the profile helper is told again with the
  // earlier fields. It hears before the callback, which gets the result whether or not the request
  // succeeded.
  if (IsUserInfoAvailable && ProfileHelper::HasInstance()) ProfileHelper::Instance().OnFacebookUserDataReceived();
  if (callback) callback(result);
}

std::string FacebookManager::UserID() const {
  if (!IsUserInfoAvailable) return std::string();
  // FBLogout leaves the info flag set, so the token is checked as well; without one the id is
  // empty.
  auto token = AccessToken();
  return token ? token->userId : std::string();
}

void FacebookManager::LoadFriends() {
  // Replaces any earlier list with an empty one for the time of the request. HasFriends is false
  // until the answer arrives, and stays false if the request fails.
  m_friends.emplace();
  Sdk().API(kFriendsQuery, platform::SocialHttpMethod::GET,
            [self = platform::WeakRef<FacebookManager>(this)](const SocialResultPtr& r) {
              if (FacebookManager* manager = self.get()) manager->OnFriends(r);
            });
}

void FacebookManager::OnFriends(const SocialResultPtr& result) {
  static const MessagePtr kFriendsLoaded = std::make_shared<Message>(MessageBusType::FriendsLoaded);
  if (!result || result->cancelled || result->error) {
    platform::Log::Error("Error:" + ForLog(result && result->error ? *result->error
                                           : result               ? std::string("cancelled")
                                                                  : std::string("no response")));
  } else {
    std::vector<std::string> ids;
    try {
      // A missing "data", a missing "id" or an id that is not text throws as well. The ids read
      // before the bad entry are kept: with three friends and the second one damaged, the list
      // holds just the first.
      nlohmann::json j = nlohmann::json::parse(result->rawResult);
      for (const nlohmann::json& item : j.at("data")) ids.push_back(item.at("id").get<std::string>());
    } catch (const std::exception& e) {
      platform::Log::Error("Exception query friend facebook:" + ForLog(e.what()));
    }
    m_friends = std::move(ids);
  }
  // Sent after a failure too, so listeners are not left waiting; they must be ready for an empty
  // list.
  MessageBus::Annouce(kFriendsLoaded);
}

// ---- publishing ----

bool FacebookManager::HasPublishPermission() {
  auto token = AccessToken();
  // In a live build the constant alone makes this false, whatever the token grants.
  return !SocialConsts::BUILD_LIVE && token && token->HasPermission(SocialConsts::PUBLISH_ACTIONS);
}

bool FacebookManager::CheckHavePublishActionPermision() {
  auto token = AccessToken();
  if (!SocialConsts::BUILD_LIVE && token && token->HasPermission(SocialConsts::PUBLISH_ACTIONS)) return true;
  platform::Log::Error("Don't have publish_actions permission");
  return false;
}

void FacebookManager::RequestPublishAction(LoginCallback publishActionCallback) {
  // An empty callback, the default argument, leaves a receiver that is already waiting in place.
  if (publishActionCallback) callbackLogin = std::move(publishActionCallback);
  Sdk().LogInWithPublishPermissions({SocialConsts::PUBLISH_ACTIONS},
                                    [self = platform::WeakRef<FacebookManager>(this)](const SocialResultPtr& r) {
                                      if (FacebookManager* manager = self.get()) manager->CallbackPublishAction(r);
                                    });
}

void FacebookManager::CallbackPublishAction(const SocialResultPtr& result) {
  // 1 says that the network gave a usable answer, not that the permission was granted, so a caller
  // still has to ask HasPublishPermission.
  int32_t code = 1;
  if (!result) {
    platform::Log::Info("#103 Null Response");
    code = -103;
  } else if (result->error) {
    platform::Log::Error("#104 Error Response: " + ForLog(*result->error));
    code = -104;
  } else if (result->cancelled) {
    platform::Log::Info("Cancelled Response: " + ForLog(result->rawResult));
    code = -100;
  } else if (result->rawResult.empty()) {
    platform::Log::Info("Empty Response");
    code = -1;
  }
  if (LoginCallback callback = std::exchange(callbackLogin, {})) callback({code, result});
}

void FacebookManager::ShareFeedWithScreenShot(const std::string& message, std::vector<uint8_t> screenshot,
                                              std::function<void(bool)> callback, float /*time*/) {
  StartRoutine(C_ShareAfter(kShareDelay, message, std::move(screenshot), std::move(callback)));
}

platform::Routine FacebookManager::C_ShareAfter(float delay, std::string message, std::vector<uint8_t> screenshot,
                                                std::function<void(bool)> callback) {
  co_await platform::WaitRealtime{delay};
  platform::SocialForm form;
  form.AddBinaryData("image", std::move(screenshot), kPhotoFileName, "image/png");
  form.AddField("message", std::move(message));
  Sdk().API(kPhotosPath, platform::SocialHttpMethod::POST,
            [callback = std::move(callback)](const SocialResultPtr& r) {
              const bool posted = r && !r->error && !r->cancelled;
              // A posted picture is news, not a fault: only a failed upload is an error.
              const std::string line = "Upload Photo Result:" + ForLog(r ? r->rawResult : std::string());
              if (posted)
                platform::Log::Info(line);
              else
                platform::Log::Error(line);
              if (callback) callback(posted);
            },
            &form);
}

}  // namespace Vellora::Utils
