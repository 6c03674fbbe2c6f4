#pragma once
// The user store of a desktop build: one JSON file per user in the data folder's "cloud_users"
// folder, named by the social account id:
//   {"objectId":"k3J9aQ2xZp","authData":{"facebook":{"id":"100000000000001"}},
//    "createdAt":"2026-12-22T20:30:00Z","updatedAt":"...","fields":{"fbUsername":"...","data":"..."}}
// A person may edit "fields"; a field given as a JSON object or number is read as its JSON text.
// No credential is kept in the file.
//
// Every request runs on its own worker thread after a short delay, as a request to a server
// would, and calls back on that thread. The store waits for its workers when it goes.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services/social/CloudUserStore.h"

namespace platform {

class WallClock;

class LocalCloudUserStore : public CloudUserStore {
 public:
  static constexpr const char* kFolder = "cloud_users";

  // Works in the current engine's data folder and reads its clock for token expiry.
  LocalCloudUserStore();
  ~LocalCloudUserStore() override;
  LocalCloudUserStore(const LocalCloudUserStore&) = delete;
  LocalCloudUserStore& operator=(const LocalCloudUserStore&) = delete;

  // The engine's store when it is this local one; null when a real store has been set.
  static LocalCloudUserStore* Current();

  void Initialize(const CloudStoreSettings& settings) override;
  bool IsInitialized() const override;
  void LogInWithSocialAsync(const std::string& socialUserId, const std::string& accessToken, double expiration,
                            CloudCallback callback) override;
  CloudUserPtr CurrentUser() const override;
  void LogOut() override;
  void SaveAsync(const CloudUserPtr& user, CloudCallback callback) override;

  // An unreachable store faults every request, as a server out of reach would.
  void SetReachable(bool reachable) { reachable_ = reachable; }
  void SetLatency(std::chrono::milliseconds latency) { latency_ = latency; }
  // Returns once every request made so far has called back.
  void WaitForIdle();
  // The file of the user signed in with this social account id; empty when the id cannot name one.
  std::filesystem::path UserPath(const std::string& socialUserId) const;
  // Requests made since the store was made.
  int requests() const { return requests_; }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void Run(std::function<CloudTask()> work, CloudCallback callback);
  CloudTask SignIn(const std::string& socialUserId, const std::string& accessToken, double expiration, double now,
                   const CloudStoreSettings& settings);
  CloudTask Save(const CloudUserPtr& user);

  std::filesystem::path folder_;
  WallClock* clock_;
  std::atomic<bool> reachable_{true};
  std::atomic<std::chrono::milliseconds> latency_{std::chrono::milliseconds(30)};
  std::atomic<int> requests_{0};

  mutable std::mutex mutex_;  // settings, current user and workers
  CloudStoreSettings settings_;
  CloudUserPtr currentUser_;
  std::vector<Worker> workers_;
  std::mutex fileMutex_;  // one reader or writer of the user files at a time
};

}  // namespace platform
