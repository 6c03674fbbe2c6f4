/*
 * Plays a social network from one local account file. Login and Graph requests are worked out at
 * once inside the call, and Deliver then posts the result to the main-thread queue, so the
 * callback comes later. The account is loaded on first use, changed by logins and logouts and
 * written back after each change. A login that grants access needs Init to have finished, because
 * the token it reads back exists only from then on; Graph requests need that login. Posted photos
 * become files in the shared folder.
 */
#include "platform/services/social/LocalSocialNetwork.h"

#include "platform/files/JsonFields.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <random>
#include <span>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/social/UtcText.h"
#include "platform/storage/Storage.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kPublishPermission = "publish_actions";

template <class T>
void ReadKey(const Json& j, const char* key, T& into) {
  ReadJsonField(j, key, into);
}

// Builds an id of the given length; a leading zero is replaced, so "042" becomes "142" and keeps
// its length even when read as a number.
std::string RandomDigits(int count) {
  std::random_device device;
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + device() % 10);
  if (digits[0] == '0') digits[0] = '1';
  return digits;
}

// Shaped like a phone SDK's token: a fixed prefix and a long run of letters and digits.
std::string NewTokenString() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::string token = "EAAK";
  // The minus 1 leaves out the closing NUL of kChars; the token comes to 4 + 120 = 124 characters.
  for (int i = 0; i < 120; ++i) token += kChars[device() % (sizeof kChars - 1)];
  return token;
}

// Keeps the order of first appearance, so repeated logins do not pile up the same permission.
void AddUnique(std::vector<std::string>& list, const std::string& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

struct GraphQuery {
  std::string path;
  std::vector<std::string> fields;  // empty: the default fields
};

// Splits "/me/friends?fields=id,name&limit=5" into the path "me/friends" and the fields id and
// name. Slashes at both ends of the path are dropped, parameters other than fields are ignored,
// and nothing is percent-decoded.
GraphQuery ParseQuery(const std::string& query) {
  GraphQuery q;
  std::string_view text(query);
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  const size_t mark = text.find('?');
  q.path = std::string(text.substr(0, mark));
  while (!q.path.empty() && q.path.back() == '/') q.path.pop_back();
  if (mark == std::string_view::npos) return q;
  std::string_view params = text.substr(mark + 1);
  while (!params.empty()) {
    const size_t amp = params.find('&');
    std::string_view param = params.substr(0, amp);
    if (param.substr(0, 7) == "fields=") {
      std::string_view list = param.substr(7);
      while (!list.empty()) {
        const size_t comma = list.find(',');
        // A comma at position 0 means an empty entry, so "id,,name" gives just two fields.
        if (comma != 0) q.fields.emplace_back(list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
    }
    if (amp == std::string_view::npos) break;
    params.remove_prefix(amp + 1);
  }
  return q;
}

// False for every field when the query named none, so callers that have defaults must test for the
// empty list themselves. The match is on the whole name.
bool Wants(const GraphQuery& q, const char* field) {
  return std::find(q.fields.begin(), q.fields.end(), field) != q.fields.end();
}

SocialResultPtr Answer(const Json& body) {
  auto result = std::make_shared<SocialResult>();
  // The replace handler swaps invalid UTF-8 for a substitute character; the default one would
  // throw.
  result->rawResult = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return result;
}

}  // namespace

// ---- token, form, service ----

bool SocialAccessToken::HasPermission(std::string_view permission) const {
  return std::find(permissions.begin(), permissions.end(), permission) != permissions.end();
}

// Permission lists become one comma-separated string, such as "email,user_friends", and the expiry
// is cut to whole seconds. The text contains the token itself, so keep it out of the log.
std::string SocialAccessToken::ToJson() const {
  auto joined = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& p : list) text += (text.empty() ? "" : ",") + p;
    return text;
  };
  Json j;
  j["user_id"] = userId;
  j["token_string"] = tokenString;
  j["expiration_timestamp"] = static_cast<int64_t>(expirationTime);
  j["permissions"] = joined(permissions);
  j["declined_permissions"] = joined(declinedPermissions);
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Returns the first field of that name, or null. The pointer leads into textFields and is good
// only while the form lives and that list is unchanged.
const SocialForm::TextField* SocialForm::Text(std::string_view name) const {
  for (const TextField& f : textFields)
    if (f.name == name) return &f;
  return nullptr;
}

const SocialForm::BinaryField* SocialForm::Binary(std::string_view name) const {
  for (const BinaryField& f : binaryFields)
    if (f.name == name) return &f;
  return nullptr;
}

SocialNetworkService& SocialNetworkService::Instance() { return Engine::Current().Service<SocialNetworkService>(); }

SocialNetwork& SocialNetworkService::Network() {
  if (!network_) network_ = std::make_unique<LocalSocialNetwork>();
  return *network_;
}

// ---- account file ----

void to_json(Json& j, const LocalSocialFriend& f) { j = Json{{"id", f.id}, {"name", f.name}}; }
void from_json(const Json& j, LocalSocialFriend& f) {
  ReadKey(j, "id", f.id);
  ReadKey(j, "name", f.name);
}

// The keys must match those in from_json below. SaveAccount writes only what is listed here, so a
// field missing from either function does not survive a load and save, and extra keys typed into
// the file are lost at the next save.
void to_json(Json& j, const LocalSocialAccount& a) {
  j = Json{{"id", a.id},
           {"name", a.name},
           {"email", a.email},
           {"picture", a.picture},
           {"cover", a.cover},
           {"friends", a.friends},
           {"accessToken", a.accessToken},
           {"tokenExpires", a.tokenExpires},
           {"tokenLifetimeDays", a.tokenLifetimeDays},
           {"permissions", a.permissions},
           {"loggedIn", a.loggedIn},
           {"loginAnswer", a.loginAnswer},
           {"publishAnswer", a.publishAnswer}};
}

void from_json(const Json& j, LocalSocialAccount& a) {
  ReadKey(j, "id", a.id);
  ReadKey(j, "name", a.name);
  ReadKey(j, "email", a.email);
  ReadKey(j, "picture", a.picture);
  ReadKey(j, "cover", a.cover);
  ReadKey(j, "friends", a.friends);
  ReadKey(j, "accessToken", a.accessToken);
  ReadKey(j, "tokenExpires", a.tokenExpires);
  ReadKey(j, "tokenLifetimeDays", a.tokenLifetimeDays);
  ReadKey(j, "permissions", a.permissions);
  ReadKey(j, "loggedIn", a.loggedIn);
  ReadKey(j, "loginAnswer", a.loginAnswer);
  ReadKey(j, "publishAnswer", a.publishAnswer);
}

LocalSocialNetwork::LocalSocialNetwork()
    : storage_(&Engine::Current().storage()),
      clock_(&Engine::Current().clock()),
      queue_(&Engine::Current().mainThread()) {}

LocalSocialNetwork::~LocalSocialNetwork() = default;

LocalSocialNetwork* LocalSocialNetwork::Current() {
  return dynamic_cast<LocalSocialNetwork*>(&SocialNetworkService::Instance().Network());
}

std::filesystem::path LocalSocialNetwork::AccountPath() const { return storage_->Resolve(kAccountFile); }
std::filesystem::path LocalSocialNetwork::SharedFolder() const { return storage_->Resolve(kSharedFolder); }

LocalSocialAccount& LocalSocialNetwork::account() {
  if (!account_) LoadAccount();
  return *account_;
}

// A missing file is created with the default account, giving the user something to edit. A file
// that exists but cannot be read leaves the defaults in memory only.
void LocalSocialNetwork::LoadAccount() {
  account_ = std::make_unique<LocalSocialAccount>();
  const auto path = AccountPath();
  if (!storage_->Exists(path)) {
    SaveAccount();
    return;
  }
  auto text = storage_->ReadText(path);
  Json j = text ? Json::parse(*text, nullptr, false) : Json(Json::value_t::discarded);
  bool read = false;
  if (j.is_object()) {
    // A value of the wrong type can throw after some fields have been filled, so the handler
    // resets the whole account and no half-read mix remains.
    try {
      from_json(j, *account_);
      read = true;
    } catch (const std::exception&) {
      *account_ = LocalSocialAccount{};
    }
  }
  if (!read) {
    // SaveAccount refuses to write from here on, so a later login cannot replace the user's file
    // with the default account.
    accountWritable_ = false;
    Log::Warning("The social account file " + path.string() +
                 " cannot be read; a default account stands in for this run and the file is left as it is");
  }
}

bool LocalSocialNetwork::SaveAccount() {
  if (!account_ || !accountWritable_) return false;
  Json j = *account_;
  return storage_->WriteText(AccountPath(), j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

double LocalSocialNetwork::Now() const { return clock_->UnixSeconds(); }

// Counts the request even when there is no callback. The result may be null, as it is for the
// login answer "none", so callbacks must check it.
void LocalSocialNetwork::Deliver(SocialCallback callback, SocialResultPtr result) {
  ++requests_;
  if (!callback) return;
  // The weak pointer lets a queued callback notice that life_ has gone and drop the result.
  queue_->Post([alive = std::weak_ptr<int>(life_), callback = std::move(callback), result = std::move(result)] {
    if (!alive.expired()) callback(result);
  });
}

// ---- SDK operations ----

void LocalSocialNetwork::Init(std::function<void()> onInitComplete) {
  // Once initialised, the callback runs inside this call; before that, it waits in initCallbacks_
  // for the queued step.
  if (initialized_) {
    if (onInitComplete) onInitComplete();
    return;
  }
  if (onInitComplete) initCallbacks_.push_back(std::move(onInitComplete));
  if (initializing_) return;
  initializing_ = true;
  // Loads the account now because IsLoggedIn only looks at account_ and never loads it; a login
  // saved in an earlier run would otherwise go unseen.
  account();
  queue_->Post([this, alive = std::weak_ptr<int>(life_)] {
    if (alive.expired()) return;
    initialized_ = true;
    initializing_ = false;
    // The list is moved out and the flags are set first, so a callback that calls Init again is
    // answered at once and does not change the list being walked.
    auto callbacks = std::move(initCallbacks_);
    initCallbacks_.clear();
    for (auto& cb : callbacks) cb();
  });
}

// Expiry is not part of this test: with an expired token the player still counts as logged in, and
// Graph answers with error 190.
bool LocalSocialNetwork::IsLoggedIn() const {
  // Like the phone SDK, nothing is known about a login before initialising.
  return initialized_ && account_ && account_->loggedIn && !account_->accessToken.empty();
}

std::optional<SocialAccessToken> LocalSocialNetwork::CurrentAccessToken() const {
  if (!IsLoggedIn()) return std::nullopt;
  SocialAccessToken token;
  token.userId = account_->id;
  token.tokenString = account_->accessToken;
  token.expirationTime = account_->tokenExpires;
  token.permissions = account_->permissions;
  return token;
}

void LocalSocialNetwork::LogInWithReadPermissions(const std::vector<std::string>& permissions, SocialCallback callback) {
  // LogIn has already changed and saved the account by the time the result is queued, so
  // IsLoggedIn can turn true before the callback runs.
  Deliver(std::move(callback), LogIn(permissions, account().loginAnswer, false));
}

void LocalSocialNetwork::LogInWithPublishPermissions(const std::vector<std::string>& permissions,
                                                     SocialCallback callback) {
  Deliver(std::move(callback), LogIn(permissions, account().publishAnswer, true));
}

// The account's answer text picks the outcome: "none" gives a null result, "cancel" and "error"
// give those results, and "empty" gives a result with nothing filled in. Other text grants the
// login, with "decline" having an effect for publish logins alone. The first four leave the login
// state as it was.
SocialResultPtr LocalSocialNetwork::LogIn(const std::vector<std::string>& permissions, const std::string& answer,
                                          bool publish) {
  LocalSocialAccount& a = account();
  if (answer == "none") return nullptr;
  auto result = std::make_shared<SocialResult>();
  if (answer == "cancel") {
    result->cancelled = true;
    result->rawResult = R"({"cancelled":true,"callback_id":"1"})";
    return result;
  }
  if (answer == "error") {
    result->error = "The social network could not be reached";
    result->rawResult = Json{{"error", *result->error}, {"callback_id", "1"}}.dump();
    return result;
  }
  if (answer == "empty") return result;

  const double now = Now();
  // A token still valid is used again. A new one made at 1000000.5 with a lifetime of 60 days
  // expires at 1000000.5 + 5184000, floored to 6184000, so the whole-second timestamp in the raw
  // result agrees with it.
  if (a.accessToken.empty() || a.tokenExpires <= now) {
    a.accessToken = NewTokenString();
    a.tokenExpires = std::floor(now + a.tokenLifetimeDays * 86400.0);
  }
  std::vector<std::string> declined;
  for (const std::string& p : permissions) {
    // Only the publish permission can be declined; others in the same request are still granted
    // and add to those from earlier logins.
    if (publish && p == kPublishPermission && answer == "decline")
      declined.push_back(p);
    else
      AddUnique(a.permissions, p);
  }
  a.loggedIn = true;
  SaveAccount();

  // Must follow loggedIn = true, since CurrentAccessToken returns nothing for a player who is not
  // logged in. The declined list is not kept in the account, so it is added to this result by
  // hand.
  result->accessToken = CurrentAccessToken();
  result->accessToken->declinedPermissions = declined;
  Json raw;
  raw["access_token"] = a.accessToken;
  raw["user_id"] = a.id;
  raw["expiration_timestamp"] = static_cast<int64_t>(a.tokenExpires);
  raw["permissions"] = a.permissions;
  raw["declined_permissions"] = declined;
  raw["callback_id"] = "1";
  result->rawResult = raw.dump(-1, ' ', false, Json::error_handler_t::replace);
  return result;
}

void LocalSocialNetwork::LogOut() {
  LocalSocialAccount& a = account();
  if (!a.loggedIn) return;
  // The token and permissions stay in the account, so logging in again before the expiry gives the
  // same token.
  a.loggedIn = false;
  SaveAccount();
}

void LocalSocialNetwork::API(const std::string& query, SocialHttpMethod method, SocialCallback callback,
                             const SocialForm* form) {
  // The form is read before this call returns and is not kept, so the caller may free it right
  // after. It may be null.
  Deliver(std::move(callback), Graph(query, method, form));
}

// Gives the error twice: as plain text in error, and in rawResult as a JSON body with message,
// type and code.
SocialResultPtr LocalSocialNetwork::GraphError(int code, const std::string& message) {
  auto result = std::make_shared<SocialResult>();
  result->error = message;
  result->rawResult = Json{{"error", {{"message", message}, {"type", "OAuthException"}, {"code", code}}}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
  return result;
}

// Checks run in order: login, token expiry, then path and method together, so a GET of me/photos
// ends as an unknown path.
SocialResultPtr LocalSocialNetwork::Graph(const std::string& query, SocialHttpMethod method, const SocialForm* form) {
  if (!IsLoggedIn())
    return GraphError(2500, "An active access token must be used to query information about the current user.");
  const LocalSocialAccount& a = account();
  if (a.tokenExpires <= Now()) return GraphError(190, "Error validating access token: Session has expired.");

  const GraphQuery q = ParseQuery(query);
  if (q.path == "me" && method == SocialHttpMethod::GET) {
    Json body;
    body["id"] = a.id;
    // The id is sent whatever was asked; name comes by default or on request, the rest on request
    // only. So fields=email gives id and email but no name.
    const bool all = q.fields.empty();
    if (all || Wants(q, "name")) body["name"] = a.name;
    if (Wants(q, "email")) body["email"] = a.email;
    if (Wants(q, "picture")) body["picture"] = {{"data", {{"url", a.picture}, {"is_silhouette", false}}}};
    if (Wants(q, "cover")) body["cover"] = {{"id", a.id + "1"}, {"source", a.cover}, {"offset_y", 0}};
    return Answer(body);
  }
  if (q.path == "me/friends" && method == SocialHttpMethod::GET) {
    Json data = Json::array();
    const bool all = q.fields.empty();
    for (const LocalSocialFriend& f : a.friends) {
      Json item;
      // Here, unlike for "me", the id is left out when fields names others: fields=name gives
      // items with a name alone.
      if (all || Wants(q, "id")) item["id"] = f.id;
      if (all || Wants(q, "name")) item["name"] = f.name;
      data.push_back(std::move(item));
    }
    Json body{{"data", std::move(data)}, {"summary", {{"total_count", a.friends.size()}}}};
    return Answer(body);
  }
  if (q.path == "me/photos" && method == SocialHttpMethod::POST) return PostPhoto(form);
  return GraphError(803, "Unknown path components: /" + q.path);
}

SocialResultPtr LocalSocialNetwork::PostPhoto(const SocialForm* form) {
  const LocalSocialAccount& a = account();
  if (std::find(a.permissions.begin(), a.permissions.end(), kPublishPermission) == a.permissions.end())
    return GraphError(200, "(#200) Requires extended permission: publish_actions");
  const SocialForm::BinaryField* image = form ? form->Binary("image") : nullptr;
  if (!image || image->bytes.empty()) return GraphError(324, "(#324) Requires upload file");
  // The form cannot be null here, because an image was found in it. The message can be, and the
  // caption file then holds just a line break.
  const SocialForm::TextField* message = form->Text("message");

  // One name for the picture and its caption, never over an earlier post.
  const std::filesystem::path folder = SharedFolder();
  const std::string stamp = UtcText(Now(), "%Y%m%d-%H%M%S");
  std::filesystem::path png;
  std::string base;
  // A second post in the same second gets "-2" after the time stamp, a third "-3". Only the .png
  // name is tested, and the caption takes the same base name.
  for (int n = 1;; ++n) {
    base = stamp + (n > 1 ? "-" + std::to_string(n) : std::string());
    png = folder / (base + ".png");
    if (!storage_->Exists(png)) break;
  }
  if (!storage_->WriteAtomic(png, std::span<const uint8_t>(image->bytes)) ||
      !storage_->WriteText(folder / (base + ".txt"), (message ? message->value : std::string()) + "\n"))
    return GraphError(1, "An unknown error occurred while storing the photo");

  // The id is made up for the answer and not stored; for account "42" the post id is "42_" and the
  // 15 digits.
  const std::string photoId = RandomDigits(15);
  return Answer(Json{{"id", photoId}, {"post_id", a.id + "_" + photoId}});
}

}  // namespace platform
