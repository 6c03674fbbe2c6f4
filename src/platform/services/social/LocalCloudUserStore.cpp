/*
 * Signs users in and saves their fields against one JSON file per social account.
 * LogInWithSocialAsync and SaveAsync only pack up their work for Run, which starts a thread that
 * waits out the latency, does the work in SignIn or Save and then calls back on that same thread.
 * Two locks split the shared state: mutex_ guards the settings, the current user and the worker
 * list, while fileMutex_ is held across the reading and writing of a user file. Where both are
 * needed, fileMutex_ is taken first.
 */
#include "platform/services/social/LocalCloudUserStore.h"

#include <cctype>
#include <chrono>
#include <exception>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/services/social/UtcText.h"
#include "platform/storage/Storage.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kProvider = "facebook";

// Uses the system clock because it runs on worker threads, where clock_ must not be read.
std::string IsoUtcNow() {
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return UtcText(now, "%Y-%m-%dT%H:%M:%SZ");
}

std::string NewObjectId() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::string id;
  // sizeof counts the closing NUL, so the minus 1 leaves 62 characters and indexes 0 to 61.
  for (int i = 0; i < 10; ++i) id += kChars[device() % (sizeof kChars - 1)];
  return id;
}

// The id names a file: letters, digits, '-' and '_' only, so no id reaches outside the folder.
bool IsSafeId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  // The cast matters: isalnum is undefined for a negative char, which a UTF-8 byte can be.
  for (char c : id)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

CloudTask Faulted(std::string why) {
  CloudTask task;
  task.status = CloudTaskStatus::Faulted;
  task.error = std::move(why);
  return task;
}

CloudTask Completed(CloudUserPtr user) {
  CloudTask task;
  task.status = CloudTaskStatus::RanToCompletion;
  task.user = std::move(user);
  return task;
}

// Turns stored fields into text: a string is taken as it is, 7 becomes "7" and {"level":3} becomes
// its JSON text. A null field is left out, so ContainsKey is false for it, and anything but an
// object gives no fields.
std::map<std::string, std::string> FieldsOf(const Json& fields) {
  std::map<std::string, std::string> out;
  if (!fields.is_object()) return out;
  for (const auto& [key, value] : fields.items()) {
    if (value.is_null()) continue;
    out[key] = value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return out;
}

}  // namespace

// ---- user ----

CloudUser::CloudUser(std::string objectId, std::string socialUserId, std::map<std::string, std::string> fields)
    : objectId_(std::move(objectId)), socialUserId_(std::move(socialUserId)), fields_(fields.begin(), fields.end()) {}

bool CloudUser::ContainsKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return fields_.find(key) != fields_.end();
}

std::optional<std::string> CloudUser::Get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = fields_.find(key);
  if (it == fields_.end()) return std::nullopt;
  return it->second;
}

void CloudUser::Set(const std::string& key, std::string value) {
  std::lock_guard lock(mutex_);
  fields_[key] = std::move(value);
}

// Returns a copy, so a caller can walk the fields without holding the lock while another thread
// calls Set.
std::map<std::string, std::string> CloudUser::Fields() const {
  std::lock_guard lock(mutex_);
  return {fields_.begin(), fields_.end()};
}

CloudUserStoreService& CloudUserStoreService::Instance() { return Engine::Current().Service<CloudUserStoreService>(); }

CloudUserStore& CloudUserStoreService::Store() {
  if (!store_) store_ = std::make_unique<LocalCloudUserStore>();
  return *store_;
}

// ---- store ----

LocalCloudUserStore::LocalCloudUserStore()
    : folder_(Engine::Current().storage().Resolve(kFolder)), clock_(&Engine::Current().clock()) {}

// Workers use this object through `this`, so they must end before its members are destroyed.
LocalCloudUserStore::~LocalCloudUserStore() { WaitForIdle(); }

LocalCloudUserStore* LocalCloudUserStore::Current() {
  return dynamic_cast<LocalCloudUserStore*>(&CloudUserStoreService::Instance().Store());
}

void LocalCloudUserStore::Initialize(const CloudStoreSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
}

bool LocalCloudUserStore::IsInitialized() const {
  std::lock_guard lock(mutex_);
  return !settings_.applicationId.empty() && !settings_.clientKey.empty();
}

std::filesystem::path LocalCloudUserStore::UserPath(const std::string& socialUserId) const {
  // Callers must test for the empty path, which stands for a refused id.
  if (!IsSafeId(socialUserId)) return {};
  return folder_ / (socialUserId + ".json");
}

// The shared pointer is copied under the lock, so the user stays alive for the caller even if
// LogOut runs next.
CloudUserPtr LocalCloudUserStore::CurrentUser() const {
  std::lock_guard lock(mutex_);
  return currentUser_;
}

void LocalCloudUserStore::LogOut() {
  std::lock_guard lock(mutex_);
  currentUser_.reset();
}

void LocalCloudUserStore::LogInWithSocialAsync(const std::string& socialUserId, const std::string& accessToken,
                                               double expiration, CloudCallback callback) {
  // The clock belongs to the game thread: read it here, not on the worker.
  const double now = clock_->UnixSeconds();
  CloudStoreSettings settings;
  {
    std::lock_guard lock(mutex_);
    settings = settings_;
  }
  // The settings are copied into the work, so a later Initialize does not change a request already
  // under way.
  Run([this, socialUserId, accessToken, expiration, now, settings] {
    return SignIn(socialUserId, accessToken, expiration, now, settings);
  }, std::move(callback));
}

void LocalCloudUserStore::SaveAsync(const CloudUserPtr& user, CloudCallback callback) {
  Run([this, user] { return Save(user); }, std::move(callback));
}

// Starts one thread per request. The latency is fixed when the request is made, but reachable_ is
// read after the wait, so a change made meanwhile still counts.
void LocalCloudUserStore::Run(std::function<CloudTask()> work, CloudCallback callback) {
  ++requests_;
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  // Workers that have called back are joined here, so a long session keeps no dead threads.
  for (auto it = workers_.begin(); it != workers_.end();) {
    // A true flag means the callback has returned and the thread needs mutex_ no more, so joining
    // under the lock is brief. A callback that makes a new request comes through here with its own
    // flag still false, so it never joins itself.
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  const std::chrono::milliseconds latency = latency_.load();
  std::thread thread([this, work = std::move(work), callback = std::move(callback), done, latency] {
    if (latency.count() > 0) std::this_thread::sleep_for(latency);
    CloudTask task;
    // An exception leaving a thread would end the program, so a JSON type error in the work, for
    // example, reaches the callback as a fault.
    try {
      task = reachable_ ? work() : Faulted("The cloud store cannot be reached");
    } catch (const std::exception&) {
      task = Faulted("The cloud store failed to answer");
    }
    if (callback) {
      try {
        callback(task);
      } catch (const std::exception&) {
        // A callback that throws must not end the program from a worker thread.
      }
    }
    // Must stay the last step: set before the callback, it would let Run block on a callback that
    // is still going.
    done->store(true);
  });
  // Added under the same lock that covered the start, so WaitForIdle cannot miss a running thread.
  workers_.push_back({std::move(thread), std::move(done)});
}

void LocalCloudUserStore::WaitForIdle() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    // The list is taken out and joined without the lock, because SignIn needs mutex_ to finish and
    // would otherwise wait for us while we wait for it.
    workers.swap(workers_);
  }
  for (Worker& w : workers)
    if (w.thread.joinable() && w.thread.get_id() != std::this_thread::get_id()) w.thread.join();
}

CloudTask LocalCloudUserStore::SignIn(const std::string& socialUserId, const std::string& accessToken,
                                      double expiration, double now, const CloudStoreSettings& settings) {
  if (settings.applicationId.empty() || settings.clientKey.empty())
    return Faulted("The cloud store has not been given its application keys");
  if (accessToken.empty()) return Faulted("The access token is missing");
  // A token that expires exactly now is already refused.
  if (expiration <= now) return Faulted("The access token has expired");
  const std::filesystem::path path = UserPath(socialUserId);
  if (path.empty()) return Faulted("The social account id cannot name a cloud user");

  const Storage storage(folder_);
  std::lock_guard files(fileMutex_);
  Json record;
  if (storage.Exists(path)) {
    auto text = storage.ReadText(path);
    // Text that is missing or not JSON becomes a discarded value, which fails the object test
    // below. A damaged file therefore faults the sign-in and is not replaced by a new user.
    record = text ? Json::parse(*text, nullptr, false) : Json(Json::value_t::discarded);
    if (!record.is_object() || !record.contains("objectId") || !record["objectId"].is_string())
      return Faulted("The stored cloud user cannot be read");
  } else {
    record["objectId"] = NewObjectId();
    record["authData"] = {{kProvider, {{"id", socialUserId}}}};
    record["createdAt"] = IsoUtcNow();
    record["updatedAt"] = record["createdAt"];
    record["fields"] = Json::object();
    // The file is written before currentUser_ is set, so a failed write signs nobody in.
    if (!storage.WriteText(path, record.dump(2) + "\n")) return Faulted("The cloud user could not be stored");
  }
  Json fields = record.contains("fields") ? record["fields"] : Json::object();
  auto user = std::make_shared<CloudUser>(record["objectId"].get<std::string>(), socialUserId, FieldsOf(fields));
  {
    std::lock_guard lock(mutex_);
    currentUser_ = user;
  }
  return Completed(std::move(user));
}

CloudTask LocalCloudUserStore::Save(const CloudUserPtr& user) {
  if (!user) return Faulted("There is no user to save");
  const std::filesystem::path path = UserPath(user->SocialUserId());
  if (path.empty()) return Faulted("The social account id cannot name a cloud user");
  const Storage storage(folder_);
  std::lock_guard files(fileMutex_);
  auto text = storage.ReadText(path);
  Json record = text ? Json::parse(*text, nullptr, false) : Json(Json::value_t::discarded);
  // A save never creates a user. The ids must match too, so a user object held from before its
  // file was deleted and made anew cannot overwrite the new record.
  if (!record.is_object() || record.value("objectId", std::string()) != user->ObjectId())
    return Faulted("The cloud user to save is not stored");
  // Starts from the stored fields, so keys the user object lacks survive: stored a=1, b=2 saved
  // with b="3" gives a=1, b="3".
  Json fields = record.contains("fields") && record["fields"].is_object() ? record["fields"] : Json::object();
  for (const auto& [key, value] : user->Fields()) fields[key] = value;
  record["fields"] = std::move(fields);
  record["updatedAt"] = IsoUtcNow();
  if (!storage.WriteText(path, record.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"))
    return Faulted("The cloud user could not be stored");
  return Completed(user);
}

}  // namespace platform
