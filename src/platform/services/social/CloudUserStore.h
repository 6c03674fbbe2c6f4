#pragma once
// What a hosted user store gives the game: sign in with a social account (the store makes the user
// on the first sign-in), the signed-in user with its named text fields, log out, and saving a
// user's fields. Requests complete on a worker thread and their callbacks run there: a caller that
// touches game state from a callback must first post the work to the engine's main-thread queue.
// A store that goes waits until the callbacks of its requests have run.
//
// The store's application keys and the access token it is given are credentials: nothing may
// write them to the log.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A user of the store. Set changes this copy only; SaveAsync sends it. Safe to use from any thread.
class CloudUser {
 public:
  CloudUser(std::string objectId, std::string socialUserId, std::map<std::string, std::string> fields = {});

  const std::string& ObjectId() const { return objectId_; }
  const std::string& SocialUserId() const { return socialUserId_; }
  bool ContainsKey(std::string_view key) const;
  std::optional<std::string> Get(std::string_view key) const;
  void Set(const std::string& key, std::string value);
  std::map<std::string, std::string> Fields() const;

 private:
  const std::string objectId_;
  const std::string socialUserId_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> fields_;
};
using CloudUserPtr = std::shared_ptr<CloudUser>;

enum class CloudTaskStatus { Running, RanToCompletion, Faulted, Canceled };

// How a request ended, as its callback hears it.
struct CloudTask {
  CloudTaskStatus status = CloudTaskStatus::Running;
  std::string error;   // why it faulted; never holds a credential
  CloudUserPtr user;   // the signed-in or saved user when it ran to completion

  bool IsCompleted() const { return status != CloudTaskStatus::Running; }
  bool IsFaulted() const { return status == CloudTaskStatus::Faulted; }
  bool IsCanceled() const { return status == CloudTaskStatus::Canceled; }
};
using CloudCallback = std::function<void(const CloudTask&)>;

struct CloudStoreSettings {
  std::string serverUrl;
  std::string applicationId;
  std::string clientKey;
};

class CloudUserStore {
 public:
  virtual ~CloudUserStore() = default;
  // May be called again; the latest settings count for the requests that follow.
  virtual void Initialize(const CloudStoreSettings& settings) = 0;
  virtual bool IsInitialized() const = 0;
  // `expiration` is the token's expiry in Unix seconds. The callback runs on a worker thread.
  virtual void LogInWithSocialAsync(const std::string& socialUserId, const std::string& accessToken,
                                    double expiration, CloudCallback callback) = 0;
  // The signed-in user, or null.
  virtual CloudUserPtr CurrentUser() const = 0;
  virtual void LogOut() = 0;
  // Sends the user's fields. The callback runs on a worker thread.
  virtual void SaveAsync(const CloudUserPtr& user, CloudCallback callback) = 0;
};

// The engine's user store: the local stand-in unless a real one has been set.
class CloudUserStoreService {
 public:
  static CloudUserStoreService& Instance();

  CloudUserStore& Store();
  void SetStore(std::unique_ptr<CloudUserStore> store) { store_ = std::move(store); }

 private:
  std::unique_ptr<CloudUserStore> store_;
};

}  // namespace platform
