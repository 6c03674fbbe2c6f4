/*
 * Drives the local social network through start-up, login, profile and friend requests, photo
 * posts and the account file that keeps its state between runs. The calls under test answer
 * through callbacks, so the fixture starts a request, steps one frame and returns what arrived,
 * which lets a test read as a straight sequence. InitNetwork comes before a login, and a login
 * before a request that should succeed. Tests steer the answers by writing the account file before
 * InitNetwork, or by changing account() in memory after it. Results are checked in the returned
 * object and on disk, in the account file and the shared folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/services/social/LocalSocialNetwork.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"

using platform::LocalSocialNetwork;
using platform::SocialHttpMethod;
using platform::SocialResultPtr;

namespace {

class LocalSocialNetworkTest : public testing_support::EngineFixture {
 protected:
  // Looks the instance up on each call instead of keeping a reference, because tests restart the
  // engine half way and a kept reference could belong to the earlier run.
  LocalSocialNetwork& network() { return *LocalSocialNetwork::Current(); }

  // Initialisation has to finish within one frame. A failed ASSERT_TRUE leaves this helper but not
  // the test that called it.
  void InitNetwork() {
    bool done = false;
    network().Init([&] { done = true; });
    StepFrames(1);
    ASSERT_TRUE(done);
  }

  // Runs one request and hands back what its callback heard, after the frame that delivers it.
  template <class Request>
  SocialResultPtr Answer(Request request) {
    // Kept apart from the result because a callback may deliver a null result, as the "none" login
    // answer does; the pointer alone could not tell that from silence.
    bool heard = false;
    SocialResultPtr result;
    // The callback writes to these locals by reference, so it has to run in the frame stepped
    // below, before Answer returns.
    request([&](const SocialResultPtr& r) {
      heard = true;
      result = r;
    });
    EXPECT_FALSE(heard) << "answers come later, on the game thread";
    StepFrames(1);
    EXPECT_TRUE(heard);
    return result;
  }

  // Asks for read permissions alone; publishing takes a separate login call. The result is null
  // when the account's login answer is "none".
  SocialResultPtr LogIn() {
    return Answer([&](auto cb) { network().LogInWithReadPermissions({"email", "public_profile", "user_friends"}, cb); });
  }
  SocialResultPtr Get(const std::string& query) {
    return Answer([&](auto cb) { network().API(query, SocialHttpMethod::GET, cb); });
  }
  // The form is passed by address and lives until Answer returns, which covers the frame that
  // delivers the answer.
  SocialResultPtr PostPhoto(const std::vector<uint8_t>& png, const std::string& caption) {
    platform::SocialForm form;
    form.AddBinaryData("image", png, "vellora.png", "image/png");
    form.AddField("message", caption);
    return Answer([&](auto cb) { network().API("me/photos", SocialHttpMethod::POST, cb, &form); });
  }

  // Gives a null value when there is no file and a discarded one when the text does not parse,
  // without throwing. Neither is an object, so is_object() covers both.
  nlohmann::json AccountFile() const {
    auto text = platform::Engine::Current().storage().ReadText(dataDir() / LocalSocialNetwork::kAccountFile);
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  }
  void WriteAccountFile(const std::string& text) const {
    ASSERT_TRUE(platform::Engine::Current().storage().WriteText(dataDir() / LocalSocialNetwork::kAccountFile, text));
  }
  // With an error_code a folder that does not exist gives an empty range, so this returns nothing
  // before the first post instead of throwing. The order of the paths is unspecified.
  std::vector<std::filesystem::path> Shared(const std::string& extension) const {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dataDir() / "shared", ec))
      if (e.path().extension() == extension) found.push_back(e.path());
    return found;
  }
};

TEST_F(LocalSocialNetworkTest, TheAccountFileIsMadeWithDefaultsAndAHandEditCounts) {
  InitNetwork();
  nlohmann::json file = AccountFile();
  ASSERT_TRUE(file.is_object());
  EXPECT_EQ(file["name"], "Key Rush Player");
  EXPECT_EQ(file["friends"].size(), 3u);
  EXPECT_EQ(file["loggedIn"], false);
  EXPECT_EQ(file["loginAnswer"], "accept");

  // This text has no loggedIn or loginAnswer key, yet the login below succeeds, so absent keys
  // must fall back to usable values.
  WriteAccountFile(R"({"id":"555","name":"Rin","email":"rin@example.org","friends":[{"id":"9","name":"Ty"}]})");
  RestartEngine();
  InitNetwork();
  ASSERT_TRUE(LogIn()->accessToken);
  auto me = nlohmann::json::parse(Get("/me?fields=name,email")->rawResult);
  // Comparing the whole object also shows that the id comes back without being asked for, and that
  // no further field does.
  EXPECT_EQ(me, (nlohmann::json{{"id", "555"}, {"name", "Rin"}, {"email", "rin@example.org"}}));
  auto friends = nlohmann::json::parse(Get("me/friends?fields=id,name")->rawResult);
  EXPECT_EQ(friends["data"], (nlohmann::json::array({{{"id", "9"}, {"name", "Ty"}}})));
}

TEST_F(LocalSocialNetworkTest, AnAccountFileThatDoesNotParseIsNeverWrittenOver) {
  WriteAccountFile("{ this is not json");
  InitNetwork();
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "cannot be read"));
  // A login changes state that the account file normally records, so the file is read back after
  // it, when an overwrite would show.
  EXPECT_TRUE(LogIn()->accessToken);  // the default account stands in
  auto text = platform::Engine::Current().storage().ReadText(dataDir() / LocalSocialNetwork::kAccountFile);
  EXPECT_EQ(text, "{ this is not json");
}

TEST_F(LocalSocialNetworkTest, NothingIsKnownOfALoginBeforeInitialisingAndTheSessionOutlivesTheRun) {
  InitNetwork();
  SocialResultPtr login = LogIn();
  ASSERT_TRUE(login && login->accessToken);
  const std::string token = login->accessToken->tokenString;
  EXPECT_GT(token.size(), 40u);
  EXPECT_EQ(login->accessToken->userId, "100000000000001");
  const double now = engine().clock().UnixSeconds();
  // A token lasts 60 days, 60 * 86400 = 5184000 seconds. The two seconds of slack cover the time
  // between the login and this reading of the clock.
  EXPECT_NEAR(login->accessToken->expirationTime, now + 60 * 86400.0, 2.0);

  RestartEngine();
  // The saved session is not visible until Init has run, even though it is already on disk.
  EXPECT_FALSE(network().IsLoggedIn());
  InitNetwork();
  ASSERT_TRUE(network().IsLoggedIn());
  EXPECT_EQ(network().CurrentAccessToken()->tokenString, token);  // still valid: no new one

  network().LogOut();
  EXPECT_FALSE(network().IsLoggedIn());
  EXPECT_FALSE(network().CurrentAccessToken());
  // The logout reaches the file at once, with no frame stepped in between.
  EXPECT_EQ(AccountFile()["loggedIn"], false);
}

TEST_F(LocalSocialNetworkTest, TheLoginDialogAnswersAsTheAccountSays) {
  struct Case {
    const char* answer;
    bool null;
    bool cancelled;
    bool error;
    bool emptyRaw;
    bool loggedIn;
  };
  const Case cases[] = {
      {"accept", false, false, false, false, true}, {"cancel", false, true, false, false, false},
      {"error", false, false, true, false, false},  {"empty", false, false, false, true, false},
      {"none", true, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The data folder outlives the restart, so the login left by the "accept" row would be
    // restored by InitNetwork. LogOut therefore has to follow it, before the next answer is tried.
    RestartEngine();
    InitNetwork();
    network().LogOut();
    network().account().loginAnswer = c.answer;
    SocialResultPtr r = LogIn();
    EXPECT_EQ(r == nullptr, c.null);
    EXPECT_EQ(network().IsLoggedIn(), c.loggedIn);
    // The "none" row ends here, so its remaining columns are not compared.
    if (!r) continue;
    EXPECT_EQ(r->cancelled, c.cancelled);
    EXPECT_EQ(r->error.has_value(), c.error);
    EXPECT_EQ(r->rawResult.empty(), c.emptyRaw);
    EXPECT_EQ(r->accessToken.has_value(), c.loggedIn);
    if (c.cancelled) {
      EXPECT_EQ(r->rawResult.find("EAAK"), std::string::npos);
    }
  }
}

TEST_F(LocalSocialNetworkTest, AnExpiredTokenIsReplacedAtLoginAndRefusedByGraphRequests) {
  InitNetwork();
  EXPECT_TRUE(Get("/me?fields=name")->error);  // not logged in
  const std::string first = LogIn()->accessToken->tokenString;

  // 61 days is one day past the token's life. The engine's clock is moved, so nothing waits.
  engine().clock().Advance(std::chrono::hours(24 * 61));
  SocialResultPtr expired = Get("/me?fields=name");
  ASSERT_TRUE(expired->error);
  EXPECT_NE(expired->rawResult.find("expired"), std::string::npos);

  // Unlike the restart with a valid token, which keeps the same string, a login with an expired
  // one must issue another.
  const std::string second = LogIn()->accessToken->tokenString;
  EXPECT_NE(second, first);
  EXPECT_FALSE(Get("/me?fields=name")->error);
}

TEST_F(LocalSocialNetworkTest, TheProfileRequestAnswersInTheNetworksShape) {
  InitNetwork();
  LogIn();
  auto me = nlohmann::json::parse(Get("/me?fields=name,picture,email,cover")->rawResult);
  EXPECT_EQ(me["name"], "Key Rush Player");
  EXPECT_EQ(me["email"], "player@keyrush.invalid");
  EXPECT_EQ(me["picture"]["data"]["url"], "https://social.keyrush.invalid/100000000000001/picture.png");
  EXPECT_EQ(me["cover"]["source"], "https://social.keyrush.invalid/100000000000001/cover.jpg");
  // A path the network does not serve still gets an answer, with the error set.
  SocialResultPtr unknown = Get("me/feed");
  EXPECT_TRUE(unknown->error);
}

TEST_F(LocalSocialNetworkTest, APhotoNeedsThePublishPermissionAndLandsInTheSharedFolderWithItsCaption) {
  InitNetwork();
  LogIn();
  // Not a decodable picture, just the start of a PNG signature and filler: the post is expected to
  // store the bytes as they are.
  const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 1, 2, 3};
  SocialResultPtr refused = PostPhoto(png, "first");
  ASSERT_TRUE(refused->error);
  EXPECT_NE(refused->rawResult.find("publish_actions"), std::string::npos);
  EXPECT_TRUE(Shared(".png").empty());

  network().account().publishAnswer = "decline";
  SocialResultPtr declined =
      Answer([&](auto cb) { network().LogInWithPublishPermissions({"publish_actions"}, cb); });
  // Declining one permission is not a failed login: a token still comes back and lists what was
  // refused.
  ASSERT_TRUE(declined && declined->accessToken);
  EXPECT_FALSE(declined->accessToken->HasPermission("publish_actions"));
  EXPECT_EQ(declined->accessToken->declinedPermissions, std::vector<std::string>{"publish_actions"});

  network().account().publishAnswer = "accept";
  SocialResultPtr granted =
      Answer([&](auto cb) { network().LogInWithPublishPermissions({"publish_actions"}, cb); });
  ASSERT_TRUE(granted->accessToken->HasPermission("publish_actions"));
  // The leading comma shows that the permission was added behind the earlier ones; it would not
  // match if it had replaced them.
  EXPECT_NE(network().CurrentAccessToken()->ToJson().find(",publish_actions"), std::string::npos);

  SocialResultPtr one = PostPhoto(png, "Ode to Joy, 3 stars");
  SocialResultPtr two = PostPhoto(png, "again");
  ASSERT_FALSE(one->error);
  auto answer = nlohmann::json::parse(one->rawResult);
  // The post id is the user id, an underscore and the photo id, so a photo "7" would give
  // "100000000000001_7".
  EXPECT_EQ(answer["post_id"], "100000000000001_" + answer["id"].get<std::string>());
  ASSERT_FALSE(two->error);

  auto pngs = Shared(".png");
  ASSERT_EQ(pngs.size(), 2u);  // two posts in the same second keep both
  // Either file will do, whatever the folder's order, as both posts carried the same bytes.
  auto bytes = platform::ReadWholeFile(pngs[0]);
  EXPECT_EQ(bytes, png);
  std::vector<std::string> captions;
  for (const auto& txt : Shared(".txt")) captions.push_back(*engine().storage().ReadText(txt));
  // Sorted because folder order is unspecified; 'O' comes before 'a' in byte order. Each stored
  // caption has gained a newline.
  std::sort(captions.begin(), captions.end());
  EXPECT_EQ(captions, (std::vector<std::string>{"Ode to Joy, 3 stars\n", "again\n"}));

  // The publish permission is still granted here, so the error comes from the missing image.
  platform::SocialForm noImage;
  noImage.AddField("message", "no picture");
  SocialResultPtr empty = Answer([&](auto cb) { network().API("me/photos", SocialHttpMethod::POST, cb, &noImage); });
  EXPECT_TRUE(empty->error);
}

}  // namespace
