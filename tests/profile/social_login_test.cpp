/*
 * Runs the social login end to end on the local network and cloud store. A login announces itself
 * on the message bus; the next frame starts the cloud sign-in on a worker, whose answer is queued
 * for the main thread. There the profile is linked, replaced or left alone, depending on whether
 * the cloud user holds profile data, whether it equals the local record, and whether that record
 * was loaded. Boot comes first, and Settle steps frames and waits for the store so that this chain
 * can finish.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "social_fixture.h"

namespace {

using social_testing::SocialFixture;
using Vellora::Utils::CallbackFromFacebook;
using Vellora::Utils::MessageBusType;

class SocialLoginTest : public SocialFixture {};

// A stored profile with 55 diamonds: written before Boot it makes the record count as loaded, and
// 55 tells it apart from a new one's 20.
constexpr const char* kLoadedProfile =
    R"({"life":12,"diamond":55,"listHighscore":[],"listBoughtSongs":["kr_ode_to_joy"],"isLoggedInFacebook":false})";

TEST_F(SocialLoginTest, AFirstLoginWithAnAccountWithoutDataLinksRaisesTheLivesAndPaysTheBonus) {
  Boot();
  ASSERT_EQ(profile().CurrentDiamond(), 20);
  ASSERT_EQ(profile().MaxLife(), 20);
  CountMessages({MessageBusType::FacebookLoggedIn, MessageBusType::UserDataLinked, MessageBusType::FriendsLoaded});

  LoginAndSettle();
  EXPECT_TRUE(profile().RawUserData()->isLoggedInFacebook);
  EXPECT_EQ(profile().MaxLife(), 30);
  EXPECT_EQ(profile().CurrentDiamond(), 120);
  // The order follows the chain: the login, the link after the cloud's answer, then the friends.
  EXPECT_EQ(deliveries, (std::vector<MessageBusType>{MessageBusType::FacebookLoggedIn, MessageBusType::UserDataLinked,
                                                     MessageBusType::FriendsLoaded}));
  EXPECT_EQ(StoredUserData()["isLoggedInFacebook"], true);  // the bonus was saved with the link
  EXPECT_EQ(StoredUserData()["diamond"], 120);

  EXPECT_EQ(EventCounts("FB login"), std::make_pair(1, 1));
  EXPECT_EQ(EventCounts("FB logged in"), std::make_pair(1, 1));
  EXPECT_EQ(facebook().UserDisplayName, "Key Rush Player");
  EXPECT_EQ(profile().Email(), "player@keyrush.invalid");
  ASSERT_TRUE(facebook().Friends());
  EXPECT_EQ(*facebook().Friends(), (std::vector<std::string>{"100000000000002", "100000000000003", "100000000000004"}));
  EXPECT_TRUE(facebook().HasFriends());

  nlohmann::ordered_json state = facebook().StateJson();
  EXPECT_EQ(state["loggedIn"], true);
  EXPECT_EQ(state["linked"], true);
  EXPECT_EQ(state["maxLife"], 30);
  EXPECT_EQ(state["friends"], 3);
  EXPECT_EQ(state["cloudUser"], store().CurrentUser()->ObjectId());
  EXPECT_EQ(state.dump().find(facebook().AccessToken()->tokenString), std::string::npos);

  // The social profile is kept on the cloud user; the profile itself never goes there.
  nlohmann::json fields = CloudUserFile()["fields"];
  EXPECT_EQ(fields["fbUsername"], "Key Rush Player");
  EXPECT_EQ(fields["fbAvatar"], "https://social.keyrush.invalid/100000000000001/picture.png");
  EXPECT_FALSE(fields.contains("data"));
}

// The bonus of 100 depends on the account holding no profile data, not on earlier logins, so two
// rounds take 20 to 120 and then 220.
TEST_F(SocialLoginTest, LoggingOutAndInAgainUnlinksThenPaysTheBonusAgain) {
  Boot();
  LoginAndSettle();
  ASSERT_EQ(profile().CurrentDiamond(), 120);

  CountMessages({MessageBusType::FacebookLoggedOut});
  profile().LogoutFacebook();
  Settle(2);
  EXPECT_EQ(Delivered(MessageBusType::FacebookLoggedOut), 1);
  EXPECT_FALSE(profile().IsLoggedInFacebook());
  EXPECT_FALSE(sdk().IsLoggedIn());
  EXPECT_FALSE(store().CurrentUser());
  EXPECT_EQ(profile().MaxLife(), 20);
  EXPECT_TRUE(profile().IsUserDataChanged());

  LoginAndSettle();
  EXPECT_TRUE(profile().RawUserData()->isLoggedInFacebook);
  EXPECT_EQ(profile().CurrentDiamond(), 220);  // the account still holds no profile

  profile().LogoutFacebook();
  Settle(2);
  // Drops the logout just delivered, so a count of 0 below means that the second call sent
  // nothing.
  deliveries.clear();
  profile().LogoutFacebook();  // logged out already: nothing
  Settle(2);
  EXPECT_EQ(Delivered(MessageBusType::FacebookLoggedOut), 0);
}

TEST_F(SocialLoginTest, TheSdkStartsOnceAndOpensTheSocialAppEventLog) {
  int started = 0;
  facebook().onSuccedInitFB = [&] { ++started; };
  EXPECT_FALSE(Vellora::Utils::LocalSocialAppEvents::Instance().IsInitialized());
  facebook().Init();
  EXPECT_FALSE(facebook().IsLogin());  // asks again while it starts
  StepFrames(1);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(sdk().activations(), 1);
  EXPECT_TRUE(Vellora::Utils::LocalSocialAppEvents::Instance().IsInitialized());

  facebook().Init();  // a second start-up
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "duzir Facebook Activate App1"));
  // A repeated Init activates the app again and logs an error, but the success callback stays at
  // one call.
  EXPECT_EQ(sdk().activations(), 2);
  EXPECT_EQ(started, 1);
}

TEST_F(SocialLoginTest, ALoginWhileTheNetworkReportsOneDoesNothing) {
  Boot();
  LoginAndSettle();
  CountMessages({MessageBusType::FacebookLoggedIn, MessageBusType::UserDataLinked});
  // Taken after the first login; an unchanged number shows that the repeated login did not reach
  // the cloud.
  const int requests = store().requests();

  profile().LoginFacebook();
  Settle();
  EXPECT_TRUE(deliveries.empty());
  EXPECT_EQ(store().requests(), requests);
  EXPECT_EQ(profile().CurrentDiamond(), 120);
  EXPECT_EQ(EventCounts("FB login"), std::make_pair(1, 1));

  // The next run finds the network's session and the linked profile, and does not log in again.
  RestartEngine();
  StartServices();
  Boot();
  EXPECT_TRUE(sdk().IsLoggedIn());
  EXPECT_EQ(profile().MaxLife(), 30);
  profile().LoginFacebook();
  Settle();
  // The restarted store counts from 0, so the requests of the first run do not appear here.
  EXPECT_EQ(store().requests(), 0);
  EXPECT_EQ(profile().CurrentDiamond(), 120);
}

TEST_F(SocialLoginTest, ACloudProfileEqualToTheLocalOneLinksWithoutReplacingAnything) {
  WriteUserData(kLoadedProfile);
  Boot();
  const auto record = profile().RawUserData();
  // Taken from the running record, not from kLoadedProfile: the serializer writes every key, so
  // the short text would count as different.
  PlaceCloudUser({{"data", profile().SerializedUserData()}});
  CountMessages({MessageBusType::UserDataLinked, MessageBusType::UserDataChanged});

  LoginAndSettle();
  EXPECT_TRUE(log().Contains("Either parse data is null or current data is the same with remote one"));
  EXPECT_EQ(profile().RawUserData(), record);
  EXPECT_TRUE(record->isLoggedInFacebook);
  EXPECT_EQ(profile().CurrentDiamond(), 55);  // no first-login bonus
  EXPECT_EQ(Delivered(MessageBusType::UserDataLinked), 1);
  EXPECT_EQ(Delivered(MessageBusType::UserDataChanged), 0);
}

// With a loaded record and different cloud data, neither side wins: no link, no bonus, no
// messages, and both texts stay in userdataBeforeFB and userdataAfterFB.
TEST_F(SocialLoginTest, ACloudProfileThatDiffersFromALoadedOneLeavesBothAndTheLinkAlone) {
  WriteUserData(kLoadedProfile);
  Boot();
  const auto record = profile().RawUserData();
  const std::string before = profile().SerializedUserData();
  PlaceCloudUser({{"data", R"({"diamond":999,"life":3})"}});
  CountMessages({MessageBusType::UserDataLinked, MessageBusType::UserDataChanged, MessageBusType::DiamondChanged,
                 MessageBusType::FriendsLoaded});

  LoginAndSettle();
  EXPECT_EQ(profile().RawUserData(), record);
  EXPECT_EQ(profile().SerializedUserData(), before);
  EXPECT_FALSE(record->isLoggedInFacebook);
  EXPECT_EQ(profile().MaxLife(), 20);
  EXPECT_TRUE(deliveries.empty());
  EXPECT_EQ(profile().userdataAfterFB, R"({"diamond":999,"life":3})");
  EXPECT_EQ(profile().userdataBeforeFB, before);
}

TEST_F(SocialLoginTest, ADeviceWithoutALoadedProfileTakesTheCloudsAndLinksIt) {
  Boot();  // first launch: a new profile, not a loaded one
  // Here data is a JSON object, while the other tests store it as a string; both forms are read.
  PlaceCloudUser({{"data", {{"diamond", 999}, {"life", 3}, {"lastsyncDevice", "another-phone"}, {"dataVersion", 41}}}});
  CountMessages({MessageBusType::DiamondChanged, MessageBusType::LifeChanged, MessageBusType::SongRecordChanged,
                 MessageBusType::UserDataChanged, MessageBusType::UserDataLinked});

  LoginAndSettle();
  EXPECT_EQ(profile().CurrentDiamond(), 999);  // no bonus on top
  EXPECT_EQ(profile().CurrentLife(), 3);
  // The cloud's device id is replaced with this device's, while its version 41 is taken over.
  EXPECT_EQ(profile().RawUserData()->lastsyncDevice, profile().DeviceId());
  EXPECT_EQ(profile().RawUserData()->dataVersion, 41);
  EXPECT_TRUE(profile().RawUserData()->isLoggedInFacebook);
  EXPECT_TRUE(profile().IsUserDataLoaded());
  // The link raises the lives maximum: lives are announced again after it.
  EXPECT_EQ(deliveries, (std::vector<MessageBusType>{MessageBusType::DiamondChanged, MessageBusType::LifeChanged,
                                                     MessageBusType::SongRecordChanged, MessageBusType::UserDataChanged,
                                                     MessageBusType::UserDataLinked, MessageBusType::LifeChanged}));
}

// Broken data is not the same as no data: no bonus is paid, the record stays and the cloud text is
// not written over.
TEST_F(SocialLoginTest, ACloudProfileThatCannotBeReadLeavesTheLocalRecord) {
  Boot();
  const auto record = profile().RawUserData();
  PlaceCloudUser({{"data", "[1,2"}});
  LoginAndSettle();
  EXPECT_EQ(profile().RawUserData(), record);
  EXPECT_EQ(profile().CurrentDiamond(), 20);
  EXPECT_EQ(store().CurrentUser()->Get("data"), "[1,2");
}

TEST_F(SocialLoginTest, TheLoginResultCodesFollowTheNetworksAnswer) {
  struct Case {
    const char* answer;
    int code;
    const char* logged;  // nullptr: nothing logged for it
  };
  // code is what the callback receives. error and none share -101 and differ in the logged number,
  // #102 against #101.
  const Case cases[] = {
      {"accept", 1, nullptr},
      {"empty", -1, nullptr},
      {"cancel", -100, "#100 Cancelled Response: {\"cancelled\":true"},
      {"error", -101, "#102 Error Response: The social network could not be reached"},
      {"none", -101, "#101 Null Response"},
  };
  Boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // An accepted login leaves a session behind, so each case starts by logging out.
    sdk().LogOut();
    sdk().account().loginAnswer = c.answer;
    log().Clear();
    std::vector<int> codes;
    facebook().FBLogin([&](const CallbackFromFacebook& r) { codes.push_back(r.result_code); });
    Settle(2);
    // Comparing the whole vector also checks that the callback ran exactly once.
    EXPECT_EQ(codes, std::vector<int>{c.code});
    if (c.logged) {
      EXPECT_TRUE(log().Contains(platform::LogLevel::Info, c.logged));
    }
    EXPECT_FALSE(facebook().callbackLogin);  // called once, then let go
  }
}

TEST_F(SocialLoginTest, AFailedLoginIsStillAnnouncedAndSignsInToNothing) {
  Boot();
  sdk().account().loginAnswer = "cancel";
  CountMessages({MessageBusType::FacebookLoggedIn, MessageBusType::UserDataLinked});
  LoginAndSettle();
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "Log in facebook failed"));
  // The message goes out for a cancelled login too, so whoever receives it has to check the result
  // first; here no cloud request follows.
  EXPECT_EQ(deliveries, std::vector<MessageBusType>{MessageBusType::FacebookLoggedIn});
  EXPECT_EQ(store().requests(), 0);
  EXPECT_EQ(EventCounts("FB login"), std::make_pair(1, 1));
  EXPECT_EQ(EventCounts("FB logged in"), std::make_pair(0, 0));
  EXPECT_EQ(profile().MaxLife(), 20);
}

TEST_F(SocialLoginTest, AFailedCloudSignInIsReportedFromItsWorkerAndChangesNothing) {
  Boot();
  // The hook runs on the thread that logs, so the worker and the main thread may both enter it and
  // the list needs the lock.
  std::mutex mutex;
  std::vector<std::thread::id> reportedOn;
  const int hook = platform::Log::AddHook([&](const platform::LogEntry& e) {
    std::lock_guard lock(mutex);
    if (e.message == "Could NOT get user data from parse server") reportedOn.push_back(std::this_thread::get_id());
  });
  store().SetReachable(false);
  CountMessages({MessageBusType::UserDataLinked});
  LoginAndSettle();
  // Removed before the list it fills is read without the lock and before the locals it captures go
  // out of scope.
  platform::Log::RemoveHook(hook);

  ASSERT_EQ(reportedOn.size(), 1u);
  EXPECT_NE(reportedOn[0], std::this_thread::get_id());
  EXPECT_TRUE(sdk().IsLoggedIn());  // the social login itself went through
  EXPECT_FALSE(profile().RawUserData()->isLoggedInFacebook);
  EXPECT_EQ(profile().CurrentDiamond(), 20);
  EXPECT_EQ(Delivered(MessageBusType::UserDataLinked), 0);
}

TEST_F(SocialLoginTest, TheSignedInUserChangesTheProfileOnlyOnceTheMainThreadQueueRan) {
  Boot();
  // The delay keeps the worker busy long enough to look at the queue before the answer is in it.
  store().SetLatency(std::chrono::milliseconds(150));
  profile().LoginFacebook();
  // StepFrames and not Settle, which would wait for the worker after each frame and run past the
  // moment under test.
  StepFrames(1);  // the login answers and announces itself
  StepFrames(1);  // the announcement arrives: the sign-in goes to a worker
  ASSERT_EQ(store().requests(), 1);
  EXPECT_TRUE(engine().mainThread().empty());

  store().WaitForIdle();  // the worker has called back...
  // The worker leaves the profile to the main thread; its result takes effect when the next frame
  // runs the queue.
  EXPECT_FALSE(engine().mainThread().empty());
  EXPECT_FALSE(profile().RawUserData()->isLoggedInFacebook);  // ...and only queued the rest
  EXPECT_EQ(profile().CurrentDiamond(), 20);

  StepFrames(1);
  EXPECT_TRUE(profile().RawUserData()->isLoggedInFacebook);
  EXPECT_EQ(profile().CurrentDiamond(), 120);
}

// The first sign-in leaves isParseUserLoggedIn set and no user_id on the cloud user; the profile
// info that comes later then fills in the id and the new name.
TEST_F(SocialLoginTest, ProfileInfoArrivingAfterTheSignInIsWrittenOnTheCloudUser) {
  Boot();
  LoginAndSettle();
  ASSERT_TRUE(profile().isParseUserLoggedIn);
  ASSERT_FALSE(CloudUserFile()["fields"].contains("user_id"));

  sdk().account().name = "Rin Okada";
  facebook().InitProfileInfo({});
  Settle(2);
  EXPECT_TRUE(log().Contains("Setting user data"));
  nlohmann::json fields = CloudUserFile()["fields"];
  EXPECT_EQ(fields["user_id"], AccountId());
  EXPECT_EQ(fields["fbUsername"], "Rin Okada");
  EXPECT_EQ(facebook().UserID(), AccountId());

  // A user that has its id already is not written again at the next login.
  profile().LogoutFacebook();
  LoginAndSettle();
  EXPECT_FALSE(profile().isParseUserLoggedIn);
}

TEST_F(SocialLoginTest, NeitherTheAccessTokenNorTheStoresKeysReachTheLog) {
  Boot();
  LoginAndSettle();
  const std::string token = facebook().AccessToken()->tokenString;
  // The search below would match every message for an empty token, so the token has to be there.
  ASSERT_FALSE(token.empty());

  // Every path that logs: failed logins, the publish permission, a photo, friends, a failed sign-in.
  profile().LogoutFacebook();
  for (const char* answer : {"cancel", "error", "none"}) {
    sdk().account().loginAnswer = answer;
    LoginAndSettle();
  }
  sdk().account().loginAnswer = "accept";
  // The social login is accepted but the cloud is out of reach, which logs the failed sign-in; it
  // is reachable again before the photos.
  store().SetReachable(false);
  LoginAndSettle();
  store().SetReachable(true);
  // Without the permission the first upload is refused; once the second request is accepted, the
  // same call goes through.
  sdk().account().publishAnswer = "error";
  facebook().RequestPublishAction();
  Settle(2);
  EXPECT_FALSE(facebook().CheckHavePublishActionPermision());
  facebook().ShareFeedWithScreenShot("refused", {1, 2, 3}, {});
  Settle(70);
  sdk().account().publishAnswer = "accept";
  facebook().RequestPublishAction();
  Settle(2);
  facebook().ShareFeedWithScreenShot("taken", {1, 2, 3}, {});
  Settle(70);
  sdk().account().friends.clear();
  facebook().LoadFriends();
  Settle(2);

  // These checks prove that the paths above really logged; without them the search below could
  // pass on an almost empty log.
  EXPECT_TRUE(log().Contains("#100 Cancelled Response: "));
  EXPECT_TRUE(log().Contains("#104 Error Response: "));
  EXPECT_TRUE(log().Contains("Could NOT get user data from parse server"));
  // Only the refused upload is an error.
  EXPECT_TRUE(log().Contains(platform::LogLevel::Info, "Upload Photo Result:{\"id\""));
  EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "Upload Photo Result:{\"id\""));
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "Upload Photo Result:{\"error\""));
  // The test does not clear the log, so the entries since Boot are searched as well.
  for (const platform::LogEntry& e : log().Entries()) {
    EXPECT_EQ(e.message.find(token), std::string::npos) << e.message;
    EXPECT_EQ(e.message.find(kApplicationId), std::string::npos) << e.message;
    EXPECT_EQ(e.message.find(kClientKey), std::string::npos) << e.message;
  }
}

}  // namespace
