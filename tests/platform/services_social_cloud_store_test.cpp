#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/services/social/LocalCloudUserStore.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"

using platform::CloudTask;
using platform::CloudTaskStatus;
using platform::LocalCloudUserStore;

namespace {

constexpr const char* kToken = "EAAKtoken-for-the-store-tests";

class LocalCloudUserStoreTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    store().Initialize({"http://cloud.example.invalid/", "app-id", "client-key"});
  }

  LocalCloudUserStore& store() { return *LocalCloudUserStore::Current(); }
  // An expiry one hour ahead, taken from the engine's clock, the same clock the expired-token case
  // counts from.
  double Later() { return engine().clock().UnixSeconds() + 3600; }

  // Signs in and waits for the worker; the task and the thread its callback ran on.
  struct Heard {
    CloudTask task;
    std::thread::id thread;
    int calls = 0;
  };
  Heard SignIn(const std::string& id, const std::string& token, double expiration) {
    // Shared between the test and the callback, so it exists for as long as either needs it. Its
    // fields are not atomic; the wait below has to finish before they are read and copied.
    auto heard = std::make_shared<Heard>();
    store().LogInWithSocialAsync(id, token, expiration, [heard](const CloudTask& t) {
      heard->task = t;
      heard->thread = std::this_thread::get_id();
      ++heard->calls;
    });
    store().WaitForIdle();
    return *heard;
  }

  nlohmann::json UserFile(const std::string& id) {
    auto text = engine().storage().ReadText(store().UserPath(id));
    // A missing file gives a null value. Text that does not parse gives a discarded value instead
    // of an exception, because exceptions are switched off in the call.
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  }
  void WriteUserFile(const std::string& id, const std::string& text) {
    ASSERT_TRUE(engine().storage().WriteText(store().UserPath(id), text));
  }
};

TEST_F(LocalCloudUserStoreTest, AFirstSignInMakesTheUserOnAWorkerThreadAndKeepsNoCredential) {
  Heard heard = SignIn("100000000000001", kToken, Later());
  EXPECT_EQ(heard.calls, 1);
  // Callbacks arrive on a thread other than the caller's, so code that passes one must not assume
  // it runs on the main thread.
  EXPECT_NE(heard.thread, std::this_thread::get_id());
  ASSERT_EQ(heard.task.status, CloudTaskStatus::RanToCompletion);
  ASSERT_TRUE(heard.task.user);
  EXPECT_EQ(store().CurrentUser(), heard.task.user);
  EXPECT_FALSE(heard.task.user->ContainsKey("data"));

  nlohmann::json file = UserFile("100000000000001");
  EXPECT_EQ(file["objectId"], heard.task.user->ObjectId());
  EXPECT_EQ(file["authData"]["facebook"]["id"], "100000000000001");
  const std::string text = file.dump();
  for (const char* secret : {kToken, "app-id", "client-key"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(LocalCloudUserStoreTest, ASecondSignInFindsTheSameUserWithTheFieldsAPersonAdded) {
  const std::string objectId = SignIn("42", kToken, Later()).task.user->ObjectId();
  nlohmann::json file = UserFile("42");
  file["fields"] = {{"data", {{"diamond", 999}}}, {"fbUsername", "Rin"}};
  WriteUserFile("42", file.dump());

  store().LogOut();
  // Logging out clears the current user but leaves the file, which is why the next sign-in finds
  // the same object id.
  EXPECT_FALSE(store().CurrentUser());
  Heard again = SignIn("42", kToken, Later());
  ASSERT_TRUE(again.task.user);
  EXPECT_EQ(again.task.user->ObjectId(), objectId);
  EXPECT_EQ(again.task.user->Get("fbUsername"), "Rin");
  EXPECT_EQ(again.task.user->Get("data"), R"({"diamond":999})");  // an object is read as its text
}

TEST_F(LocalCloudUserStoreTest, SignInsThatCannotSucceedFaultAndLeaveNoUser) {
  struct Case {
    const char* name;
    std::string id;
    std::string token;
    double expiresIn;
  };
  // Each case has one thing wrong. An expiry of -1 lies a second in the past. The id "../7" would
  // name a file one folder up, and the check after the loop looks for such a file in the data
  // folder.
  const Case cases[] = {
      {"empty token", "7", "", 3600},
      {"expired token", "7", kToken, -1},
      {"id reaching outside the folder", "../7", kToken, 3600},
      {"id with a slash", "a/b", kToken, 3600},
      {"empty id", "", kToken, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Heard heard = SignIn(c.id, c.token, engine().clock().UnixSeconds() + c.expiresIn);
    EXPECT_EQ(heard.task.status, CloudTaskStatus::Faulted);
    EXPECT_FALSE(heard.task.error.empty());
    EXPECT_FALSE(store().CurrentUser());
  }
  EXPECT_FALSE(std::filesystem::exists(dataDir() / "7.json"));

  store().SetReachable(false);
  EXPECT_EQ(SignIn("7", kToken, Later()).task.status, CloudTaskStatus::Faulted);
  // Made reachable again so that the next fault can come only from the unreadable user file.
  store().SetReachable(true);

  WriteUserFile("7", "not json");
  EXPECT_EQ(SignIn("7", kToken, Later()).task.status, CloudTaskStatus::Faulted);

  store().Initialize({});
  EXPECT_FALSE(store().IsInitialized());
  // A new id is used because the file of user 7 is still broken and would cause a fault by itself.
  EXPECT_EQ(SignIn("8", kToken, Later()).task.status, CloudTaskStatus::Faulted);
}

TEST_F(LocalCloudUserStoreTest, SavingSendsTheFieldsSetOnTheUser) {
  auto user = SignIn("42", kToken, Later()).task.user;
  ASSERT_TRUE(user);
  user->Set("fbUsername", "Key Rush Player");
  EXPECT_FALSE(UserFile("42")["fields"].contains("fbUsername"));  // set is local

  std::atomic<int> saved{0};
  // The callback adds 1 for a completed task and 0 otherwise. The counter is atomic because a
  // worker thread changes it, and WaitForIdle keeps this local alive until the callback has run.
  store().SaveAsync(user, [&](const CloudTask& t) { saved += t.status == CloudTaskStatus::RanToCompletion; });
  store().WaitForIdle();
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(UserFile("42")["fields"]["fbUsername"], "Key Rush Player");

  std::atomic<int> faulted{0};
  // A null user is reported as a faulted task through the callback, so the caller still gets an
  // answer.
  store().SaveAsync(nullptr, [&](const CloudTask& t) { faulted += t.IsFaulted(); });
  store().WaitForIdle();
  EXPECT_EQ(faulted, 1);
}

TEST_F(LocalCloudUserStoreTest, AStoreThatGoesWaitsForItsRequestsToCallBack) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  // The delay keeps both requests pending when the count is checked, so the restart has to wait
  // for them. The callbacks hold the counter by shared pointer because they run while the old
  // engine is being torn down.
  store().SetLatency(std::chrono::milliseconds(100));
  store().LogInWithSocialAsync("42", kToken, Later(), [calls](const CloudTask&) { ++*calls; });
  store().LogInWithSocialAsync("43", kToken, Later(), [calls](const CloudTask&) { ++*calls; });
  EXPECT_EQ(*calls, 0);
  RestartEngine();  // the old engine's services go, the store with them
  EXPECT_EQ(*calls, 2);
}

}  // namespace
