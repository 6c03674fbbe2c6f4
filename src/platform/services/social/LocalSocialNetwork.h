#pragma once
// The social network of a desktop build: one local account kept in "social_account.json" in the
// data folder. The file is made with plausible defaults the first time and may be edited by hand:
// the profile fields, the friends, the token and its expiry, the granted permissions, and how the
// login and publish dialogs answer ("loginAnswer": accept | cancel | error | empty | none;
// "publishAnswer": the same, plus decline, which answers without granting the permission).
// A photo posted to "me/photos" lands in the data folder's "shared" folder as a PNG with its
// caption beside it in a .txt file of the same name.
//
// Answers are delivered on the game thread at the end of the frame of the request, through the
// engine's main-thread queue, as a phone SDK delivers them on the UI thread.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/social/SocialNetwork.h"

namespace platform {

class MainThreadQueue;
class Storage;
class WallClock;

struct LocalSocialFriend {
  std::string id;
  std::string name;
};

struct LocalSocialAccount {
  std::string id = "100000000000001";
  std::string name = "Key Rush Player";
  std::string email = "player@keyrush.invalid";
  std::string picture = "https://social.keyrush.invalid/100000000000001/picture.png";
  std::string cover = "https://social.keyrush.invalid/100000000000001/cover.jpg";
  std::vector<LocalSocialFriend> friends{{"100000000000002", "Ada Lane"},
                                         {"100000000000003", "Milo Park"},
                                         {"100000000000004", "Noor Haddad"}};
  // Issued at a login when there is none or it has expired; kept across runs like a phone keeps it.
  std::string accessToken;
  double tokenExpires = 0;  // Unix seconds
  double tokenLifetimeDays = 60;
  // Granted so far; "publish_actions" joins them when the publish dialog accepts.
  std::vector<std::string> permissions;
  bool loggedIn = false;
  std::string loginAnswer = "accept";
  std::string publishAnswer = "accept";
};

void to_json(nlohmann::ordered_json& j, const LocalSocialFriend& f);
void from_json(const nlohmann::ordered_json& j, LocalSocialFriend& f);
void to_json(nlohmann::ordered_json& j, const LocalSocialAccount& a);
void from_json(const nlohmann::ordered_json& j, LocalSocialAccount& a);

class LocalSocialNetwork : public SocialNetwork {
 public:
  static constexpr const char* kAccountFile = "social_account.json";
  static constexpr const char* kSharedFolder = "shared";

  // Works in the current engine's data folder, clock and main-thread queue.
  LocalSocialNetwork();
  ~LocalSocialNetwork() override;

  // The engine's network when it is this local one; null when a real SDK has been set.
  static LocalSocialNetwork* Current();

  void Init(std::function<void()> onInitComplete) override;
  bool IsInitialized() const override { return initialized_; }
  void ActivateApp() override { ++activations_; }
  bool IsLoggedIn() const override;
  std::optional<SocialAccessToken> CurrentAccessToken() const override;
  void LogInWithReadPermissions(const std::vector<std::string>& permissions, SocialCallback callback) override;
  void LogInWithPublishPermissions(const std::vector<std::string>& permissions, SocialCallback callback) override;
  void LogOut() override;
  void API(const std::string& query, SocialHttpMethod method, SocialCallback callback,
           const SocialForm* form = nullptr) override;

  // The account, read from its file on first use (or made and written when there is none).
  LocalSocialAccount& account();
  // Writes the account back; false when the write failed or the file could not be read this run
  // (a hand-edited file that does not parse is never written over).
  bool SaveAccount();
  std::filesystem::path AccountPath() const;
  std::filesystem::path SharedFolder() const;

  int activations() const { return activations_; }
  // Requests answered or waiting since the network was made, graph and login alike.
  int requests() const { return requests_; }

 private:
  void LoadAccount();
  SocialResultPtr LogIn(const std::vector<std::string>& permissions, const std::string& answer, bool publish);
  SocialResultPtr Graph(const std::string& query, SocialHttpMethod method, const SocialForm* form);
  SocialResultPtr PostPhoto(const SocialForm* form);
  // The error answer a graph request gets, in the network's JSON shape.
  static SocialResultPtr GraphError(int code, const std::string& message);
  void Deliver(SocialCallback callback, SocialResultPtr result);
  double Now() const;

  Storage* storage_;
  WallClock* clock_;
  MainThreadQueue* queue_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // answers already queued check it
  std::unique_ptr<LocalSocialAccount> account_;
  bool accountWritable_ = true;
  bool initialized_ = false;
  bool initializing_ = false;
  std::vector<std::function<void()>> initCallbacks_;
  int activations_ = 0;
  int requests_ = 0;
};

}  // namespace platform
