/*
 * Owns the player's profile record in memory, keeps it in a password-protected file on the device
 * and ties it to a social login and its cloud user. Initialize sets the device id and starts the
 * periodic save check; InitializeUserData loads the file and opens the accessors that test
 * isInitialized. Several setters also set isUserDataChanged, which CheckPushUserData later turns
 * into a save. A login runs through a chain of callbacks from LoginFacebook to
 * OnParseUserSignedIn, which compares the profile text from before the login with the cloud's to
 * decide which profile stays.
 */
#include "profile/profile/ProfileHelper.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/analytics/AnalyticsHelper.h"
#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/DataNotices.h"
#include "platform/storage/Storage.h"
#include "platform/files/FileUtilities.h"
#include "platform/files/SecretSettings.h"
#include "platform/files/JsonFields.h"
#include "platform/services/social/CloudUserStore.h"
#include "platform/services/social/SocialNetwork.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/profile/ProfileGameData.h"
#include "profile/social/FacebookManager.h"
#include "profile/social/SocialConsts.h"

namespace Vellora::Utils {
namespace {

using KeyRush::UserDataModel;

// Loading and saving both take the password from here, so a file written by SaveUserData can be
// read back by LoadLocalUserData.
const std::string& DataFilePassword() { return platform::Engine::Current().secrets().dataFilePassword; }

// Compact UTC time for file names, e.g. 20261222T203000Z.
std::string UtcStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

MessagePtr MakeMessage(MessageBusType type) { return std::make_shared<Message>(type); }

platform::CloudUserStore& CloudStore() { return platform::CloudUserStoreService::Instance().Store(); }

}  // namespace

// The four messages are built once and announced again and again; they carry no data, so a
// listener reads the new value from the profile.
ProfileHelper::ProfileHelper()
    : MSG_DIAMOND_CHANGED(MakeMessage(MessageBusType::DiamondChanged)),
      MSG_LIFE_CHANGED(MakeMessage(MessageBusType::LifeChanged)),
      MSG_STARS_CHANGED(MakeMessage(MessageBusType::SongRecordChanged)),
      MSG_DATA_CHANGED(MakeMessage(MessageBusType::UserDataChanged)),
      userdataWritePath(FileUtilities::GetWritablePath(USER_DATA_FILE)) {}

void ProfileHelper::OnDestroy() {
  // The bus may already be gone at shutdown, so it is asked for only while it exists.
  if (subscribed_ && MessageBus::HasInstance())
    MessageBus::Instance().Unsubscribe(MessageBusType::FacebookLoggedIn, this, &ProfileHelper::OnFacebookLoggedIn);
}

void ProfileHelper::Initialize(InitializeCallback onInitializeCompleted) {
  // Set before any profile is loaded: PrepareNewUserData and the save methods stamp this id into
  // the record, and a profile made earlier would miss it.
  deviceId = ProfileGameData::DeviceId();
  // A retried start-up stage initialises again: one subscription and one dirty check are enough.
  if (!subscribed_) {
    MessageBus::Instance().Subscribe(MessageBusType::FacebookLoggedIn, this, &ProfileHelper::OnFacebookLoggedIn);
    subscribed_ = true;
  }
  if (onInitializeCompleted) onInitializeCompleted(true);
  lastTimePushData = platform::Engine::Current().time().time();
  // The interval must be set before the routine starts, since CheckPushUserData reads it for its
  // wait.
  timeToPushData = ProfileGameData::TimeSyncData();
  if (pushCheck_) StopRoutine(pushCheck_);
  pushCheck_ = StartRoutine(CheckPushUserData());
}

// The callback gets true even when the file was missing or damaged, because a new profile then
// takes its place. isInitialized is set after the load, so accessors that test it give their
// defaults while the file is being read.
void ProfileHelper::InitializeUserData(InitializeCallback onInitializeCompleted) {
  LoadLocalUserData();
  isInitialized = true;
  if (onInitializeCompleted) onInitializeCompleted(true);
}

void ProfileHelper::LoadLocalUserData() {
  storedFileKept_ = false;
  std::optional<std::string> text = FileUtilities::LoadFileWithPassword(userdataWritePath, DataFilePassword(), true);
  // Asked before the damage test below, which would otherwise take a file that merely could not be
  // opened for a broken one and rename it.
  if (platform::Engine::Current().storage().CouldNotRead(userdataWritePath)) {
    // Not damage: the file is there but could not be read (no permission, a folder). It stays
    // as it is, the storage has told the player, and this session plays on a new profile unsaved.
    storedFileKept_ = true;
    rawUserData = PrepareNewUserData();
    return;
  }
  if (!text && FileUtilities::IsFileExist(userdataWritePath, true)) {
    // There is a file but no text: it did not decrypt (or could not be read). An empty file holds
    // nothing worth keeping.
    auto bytes = FileUtilities::LoadFile(userdataWritePath, true);
    if (!bytes || !bytes->empty()) KeepUnreadableUserData();
  }
  platform::JsonReadingFile reading(userdataWritePath);
  // A missing text counts as success and gives a new profile, so this branch is for a text that
  // decrypted but is not a usable profile.
  if (!DeserializeUserData(text)) {
    KeepUnreadableUserData();
    rawUserData = PrepareNewUserData();
  }
}

// Gives false only for a text that does not parse, and then leaves rawUserData as it was; the
// caller decides what replaces it.
bool ProfileHelper::DeserializeUserData(const std::optional<std::string>& json) {
  if (!json || json->empty()) {
    rawUserData = PrepareNewUserData();
    return true;
  }
  Record record = ParseUserDataModel(*json);
  if (!record) {
    platform::Log::Info("Could not de-serialize user data...");
    return false;
  }
  CompleteLists(*record);
  rawUserData = std::move(record);
  // Set for a parsed text and not for a new profile. OnParseUserSignedIn relies on the difference:
  // a loaded profile is kept, a new one gives way to the cloud's.
  isUserDataLoaded = true;
  return true;
}

// Builds a separate record and changes no member, so a failure cannot leave the current profile
// half replaced. An empty text gives a default record; broken JSON, a JSON null and a field that
// from_json rejects give nullptr.
ProfileHelper::Record ProfileHelper::ParseUserDataModel(std::string_view json) {
  auto record = std::make_shared<UserDataModel>();
  if (json.empty()) {
    record->listHighscore = KeyRush::ScoreItemList{};
    return record;
  }
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || parsed.is_null()) return nullptr;
  try {
    from_json(parsed, *record);
  } catch (const std::exception&) {
    return nullptr;
  }
  return record;
}

void ProfileHelper::CompleteLists(UserDataModel& record) {
  // Other parts append to these lists in place, so they must exist.
  if (!record.listHighscore) record.listHighscore.emplace();
  // The favourites list is not completed here; ListFavoriteSongs creates it when first asked.
  if (!record.listBoughtSongs) record.listBoughtSongs.emplace();
}

// Without a profile this gives the text "null", which ParseUserDataModel refuses, so it cannot
// come back as an empty profile.
std::string ProfileHelper::SerializedUserData() const {
  return rawUserData ? GetJSONString(*rawUserData) : std::string("null");
}

// The ordered JSON type keeps the fields in the order they were added, and the output has no line
// breaks or indents. OnParseUserSignedIn compares profile texts character by character, so a
// change of order or layout makes equal profiles look different.
std::string ProfileHelper::GetJSONString(const UserDataModel& record) {
  nlohmann::ordered_json j = record;
  // Text that is not UTF-8 becomes U+FFFD rather than costing the save.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

ProfileHelper::Record ProfileHelper::PrepareNewUserData() const {
  auto record = std::make_shared<UserDataModel>();
  // During the first load isInitialized is still false, so MaxLife gives 20 here whatever maximum
  // is configured.
  record->life = MaxLife();
  record->diamond = 20;
  record->listHighscore = KeyRush::ScoreItemList{};
  record->listBoughtSongs = KeyRush::StringList{};
  record->listFavoriteSongs = KeyRush::StringList{};
  record->lastsyncDevice = deviceId;
  return record;
}

// Moves the file aside so that the next save does not write over it. The error_code forms of the
// filesystem calls keep a disk problem from throwing during start-up.
void ProfileHelper::KeepUnreadableUserData() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path source(userdataWritePath);
  if (!fs::exists(source, ec)) return;
  if (platform::Engine::Current().secrets().Failed()) {
    // The password in force is only the built-in one because the settings failed: the file may
    // be perfectly good. It stays where it is, and this run writes nothing over it.
    storedFileKept_ = true;
    platform::Log::Error("User data " + userdataWritePath +
                         " not read, as the settings could not be read; it is left as it is and not saved over");
    return;
  }
  const std::string base = userdataWritePath + ".corrupt-" + UtcStamp();
  fs::path target(base);
  // The stamp counts whole seconds, so a second damaged file within the same second needs another
  // name: the first ends in the stamp, the next in "-2", then "-3".
  for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
  // A rename needs no free space, so it works even on the full disk that may have caused the damage.
  fs::rename(source, target, ec);
  if (ec) {
    platform::Log::Error("Could not keep unreadable user data as " + target.string() + ": " + ec.message());
    return;
  }
  platform::Log::Warning("Unreadable user data kept as " + target.string() + "; starting a new profile");
}

// Gives false without touching the file when there is no profile or when the stored file must be
// left alone. saveFailing_ remembers the last outcome: after failure, failure, success the player
// gets two notices, one for the first failure and one for the recovery.
bool ProfileHelper::SaveUserData(bool /*alsoSaveToParse*/) {
  if (!rawUserData || storedFileKept_) return false;
  // Raised before the text is built, so the file carries the new version. The number also goes up
  // when the write then fails, so it counts attempts and not successful saves.
  IncreaseDataVersion();
  std::string error;
  const bool saved =
      FileUtilities::SaveFileWithPassword(GetJSONString(*rawUserData), userdataWritePath, DataFilePassword(), true, &error)
          .has_value();
  // The player hears of the first failure and of the recovery, not of every retry in between.
  if (!saved && !saveFailing_) {
    saveFailing_ = true;
    const std::string line = "Progress could not be saved: " + error;
    platform::Log::Error(line);
    platform::DataNotices::Post(line);
  } else if (saved && saveFailing_) {
    saveFailing_ = false;
    const std::string line = "Progress is saved again";
    platform::Log::Warning(line);
    platform::DataNotices::Post(line);
  }
  return saved;
}

void ProfileHelper::IncreaseDataVersion() {
  if (!rawUserData) return;
  rawUserData->lastsyncDevice = deviceId;
  rawUserData->dataVersion += 1;
}

bool ProfileHelper::SaveLocalUserData() {
  if (!rawUserData) return false;
  rawUserData->lastsyncDevice = deviceId;
  return SaveUserData(false);
}

// Despite its name this writes to the local file, through SaveLocalUserData; nothing is sent from
// here.
void ProfileHelper::PushUserData() {
  if (!rawUserData) {
    platform::Log::Warning("Trying to push null data. No-go.");
    return;
  }
  isUserDataChanged = false;
  rawUserData->lastsyncDevice = deviceId;
  SaveLocalUserData();
}

void ProfileHelper::MarkUserDataChanged() {
  if (rawUserData) isUserDataChanged = true;
}

// For a change of the whole record, where the values behind the four messages may all differ. Call
// it after the new record is in place, because listeners read the profile.
void ProfileHelper::AnnouceDataChanged() {
  MessageBus::Annouce(MSG_DIAMOND_CHANGED);
  MessageBus::Annouce(MSG_LIFE_CHANGED);
  MessageBus::Annouce(MSG_STARS_CHANGED);
  MessageBus::Annouce(MSG_DATA_CHANGED);
}

bool ProfileHelper::UpdateUserDataFromString(std::string_view data) {
  // Kept on the cloud user only; nothing sends it.
  if (platform::CloudUserPtr user = CloudStore().CurrentUser()) user->Set(SocialConsts::DATA, std::string(data));
  // Parsed before the swap, so a bad text leaves the current record in force. After the swap,
  // pointers handed out earlier by ListHighScore and its like still point into the old record and
  // must be fetched again. This method does not save or mark the change; the caller does that.
  Record record = ParseUserDataModel(data);
  if (!record) return false;
  CompleteLists(*record);
  rawUserData = std::move(record);
  isUserDataLoaded = true;
  AnnouceDataChanged();
  return true;
}

// ---- social login and the cloud link ----

void ProfileHelper::LoginFacebook() {
  FacebookManager& facebook = FacebookManager::Instance();
  if (facebook.IsLogin()) return;
  AnalyticsHelper::Instance().LogFBLogin(facebook.loginPlace, facebook.incentiveTextChoice);
  // The answer can come after this object is gone, so the callback captures nothing and looks the
  // instance up again.
  facebook.FBLogin([](const CallbackFromFacebook& result) {
    if (HasInstance()) Instance().OnFBLoggedIn(result);
  });
}

// The message goes out whatever the result code is. OnFacebookLoggedIn therefore goes by the
// access token and stops when there is none.
void ProfileHelper::OnFBLoggedIn(const CallbackFromFacebook& result) {
  MessageBus::Annouce(MakeMessage(MessageBusType::FacebookLoggedIn));
  if (result.result_code == 1) {
    const FacebookManager& facebook = FacebookManager::Instance();
    AnalyticsHelper::Instance().LogFacebookLoggedIn(facebook.loginPlace, facebook.incentiveTextChoice);
  } else {
    platform::Log::Warning("Log in facebook failed");
  }
}

void ProfileHelper::OnFacebookLoggedIn(const MessagePtr& /*message*/) {
  std::optional<platform::SocialAccessToken> token = platform::SocialNetworkService::Instance().Network().CurrentAccessToken();
  if (!token) return;
  platform::CloudUserPtr current = CloudStore().CurrentUser();
  std::optional<std::string> cloudData = current ? current->Get(SocialConsts::DATA) : std::nullopt;
  // Taken before LoginWithParse, which can change the current cloud user. Text already held by
  // that user is preferred to the local profile; OnParseUserSignedIn later looks for this text in
  // the account's data.
  userdataBeforeFB = cloudData ? *cloudData : SerializedUserData();
  LoginWithParse(*token);
}

void ProfileHelper::LoginWithParse(const platform::SocialAccessToken& token) {
  platform::CloudUserStore& store = CloudStore();
  const KeyRush::GameConfigModel& configs = KeyRush::GameManager::Instance().GameConfigs();
  // The store needs its server settings before the login call. They come from the game
  // configuration, so GameManager must exist by now.
  store.Initialize({configs.PARSE_SERVER_URL, configs.PARSE_APPLICATION_ID, configs.PARSE_DOT_NET_KEY});
  platform::MainThreadQueue& mainThread = platform::Engine::Current().mainThread();
  // The callback keeps a reference to the engine's queue and no pointer to this object, so the
  // queue must outlive the login.
  store.LogInWithSocialAsync(token.userId, token.tokenString, token.expirationTime,
                             [&mainThread](const platform::CloudTask& task) { OnParseUserInitialized(task, mainThread); });
}

// Runs without an instance and may be called off the main thread, so it touches no profile state
// and hands the work to the main-thread queue. The user pointer is copied into the posted work, as
// the task is only borrowed for this call.
void ProfileHelper::OnParseUserInitialized(const platform::CloudTask& task, platform::MainThreadQueue& mainThread) {
  if (!task.IsCompleted()) return;
  if (task.IsFaulted() || task.IsCanceled() || !task.user) {
    platform::Log::Info("Could NOT get user data from parse server");
    return;
  }
  mainThread.Post([user = task.user] {
    if (HasInstance()) Instance().OnParseUserSignedIn(user);
  });
}

// Ends in one of four ways: an account without data is linked and paid the bonus, matching data is
// linked, differing data leaves a loaded local profile unlinked, and without a loaded profile the
// cloud's data is taken and linked.
void ProfileHelper::OnParseUserSignedIn(const platform::CloudUserPtr& user) {
  if (!user) return;
  if (FacebookManager::Instance().IsUserInfoAvailable) {
    // Written without the user id, so the test below can tell whether the account already had one.
    // isParseUserLoggedIn then lets OnFacebookUserDataReceived write the fields again with the id.
    WriteSocialProfile(user, false);
    platform::CloudUserPtr current = CloudStore().CurrentUser();
    isParseUserLoggedIn = current && !current->ContainsKey(SocialConsts::USER_ID);
  } else {
    isParseUserLoggedIn = true;
  }

  std::optional<std::string> cloudData = user->Get(SocialConsts::DATA);
  if (!cloudData) {
    // An account that holds no profile yet: the first link pays the login bonus.
    LinkUserData();
    // Comes after the link, so that when SetCurrentDiamond saves at once, the file holds the link
    // together with the bonus.
    SetCurrentDiamond(CurrentDiamond() + KeyRush::GameManager::Instance().GameConfigs().firstLoginDiamonds);
    return;
  }
  userdataAfterFB = *cloudData;
  // A match means the cloud text contains the whole text from before the login, not that both are
  // equal. An empty text from before the login also counts as contained.
  if (userdataAfterFB.empty() || userdataAfterFB.find(userdataBeforeFB) != std::string::npos) {
    platform::Log::Info("Either parse data is null or current data is the same with remote one");
    LinkUserData();
    isInitialized = true;
    return;
  }
  // The texts differ. A profile loaded on this device wins and stays unlinked; only a device
  // without one takes the cloud's.
  if (isUserDataLoaded) return;
  // This replaces the record, so the device stamp and the link mark must follow it; set earlier,
  // they would be lost with the old record.
  UpdateUserDataFromString(userdataAfterFB);
  if (rawUserData) rawUserData->lastsyncDevice = deviceId;
  LinkUserData();
  isInitialized = true;
}

void ProfileHelper::LinkUserData() {
  // Set before the messages, because MaxLife chooses the linked or the guest maximum by this mark
  // and the listeners ask for it.
  if (rawUserData) rawUserData->isLoggedInFacebook = true;
  isUserDataChanged = true;
  MessageBus::Annouce(MakeMessage(MessageBusType::UserDataLinked));
  // The lives maximum has just risen: the lives display and the recharge follow at once.
  MessageBus::Annouce(MSG_LIFE_CHANGED);
  FacebookManager::Instance().LoadFriends();
}

// Clears the mark and nothing more: no message goes out and the social session stays open.
// LogoutFacebook is the full way out.
void ProfileHelper::UnlinkUserData() {
  if (rawUserData) rawUserData->isLoggedInFacebook = false;
  isUserDataChanged = true;
}

void ProfileHelper::OnFacebookUserDataReceived() {
  platform::CloudUserPtr user = CloudStore().CurrentUser();
  // The flag is set by OnParseUserSignedIn. Social details that arrive before it are not written
  // here; the sign-in writes them itself.
  if (!user || !isParseUserLoggedIn) return;
  platform::Log::Info("Setting user data");
  WriteSocialProfile(user, true);
  isUserDataChanged = true;
}

// The user must not be null; both callers check. The fields are set at once, while the save runs
// on its own and a failure is only logged, so the profile does not wait for it.
void ProfileHelper::WriteSocialProfile(const platform::CloudUserPtr& user, bool withUserId) {
  const FacebookManager& facebook = FacebookManager::Instance();
  user->Set(SocialConsts::FB_USERNAME, facebook.UserDisplayName);
  user->Set(SocialConsts::FB_EMAIL, facebook.UserEmail);
  user->Set(SocialConsts::FB_AVATAR, facebook.AvatarURL);
  user->Set(SocialConsts::FB_COVER, facebook.CoverURL);
  if (withUserId) user->Set(SocialConsts::USER_ID, facebook.UserID());
  // The social fields are kept by the store; the profile text itself is never sent.
  CloudStore().SaveAsync(user, [](const platform::CloudTask& task) {
    if (task.IsFaulted()) platform::Log::Warning("Could not save the social profile on the cloud user: " + task.error);
  });
}

void ProfileHelper::LogoutFacebook() {
  if (!IsLoggedInFacebook()) return;
  FacebookManager::Instance().FBLogout();
  platform::CloudUserStore& store = CloudStore();
  if (store.CurrentUser()) store.LogOut();
  // Cleared before the messages: LivesManager::OnLoggedOut compares the lives with MaxLife, which
  // must already be the guest maximum. With 22 lives, a linked maximum of 30 and a guest maximum
  // of 20, the running recharge then stops. The lives themselves are not cut.
  if (rawUserData) rawUserData->isLoggedInFacebook = false;
  isUserDataChanged = true;
  MessageBus::Annouce(MakeMessage(MessageBusType::FacebookLoggedOut));
  MessageBus::Annouce(MSG_LIFE_CHANGED);
}

// Runs on going to the background and on coming back, as the argument is ignored. It saves in any
// scene and without asking whether something changed, since the game may not return from the
// background.
void ProfileHelper::OnApplicationPause(bool /*paused*/) {
  if (!rawUserData) return;
  SaveUserData(false);
  PushUserData();
}

// Loops until the routine is stopped; Initialize stops the old one before it starts another. The
// interval is read again for each wait.
platform::Routine ProfileHelper::CheckPushUserData() {
  while (true) {
    // Real time, so a paused game clock does not hold back saving.
    co_await platform::WaitRealtime{timeToPushData};
    if (!isUserDataChanged) continue;
    std::string scene = CurrentSceneName();
    // The change mark stays set here, so a change made during play is saved at the first check
    // after the scene is left.
    if (scene == kGameplayScene || scene == kFirstLoadScene) continue;
    PushUserData();
    isUserDataChanged = false;
  }
}

std::string ProfileHelper::CurrentSceneName() const { return currentScene_ ? currentScene_() : std::string(); }

// These two take the place of the built-in look-ups in IsLoggedInFacebook and Email. Passing an
// empty function brings the built-in one back.
void ProfileHelper::SetSocialAccountQuery(std::function<bool()> isLoggedIn, std::function<std::string()> email) {
  socialIsLoggedIn_ = std::move(isLoggedIn);
  socialEmail_ = std::move(email);
}

// Null removes the record but leaves isUserDataLoaded as it was. Nothing is announced and missing
// lists are not filled in, so ListHighScore may give nullptr afterwards.
void ProfileHelper::SetRawUserData(Record record) {
  rawUserData = std::move(record);
  if (rawUserData) isUserDataLoaded = true;
}

// Zero can mean an empty balance or a profile that is not ready yet.
int32_t ProfileHelper::CurrentDiamond() const { return isInitialized && rawUserData ? rawUserData->diamond : 0; }

void ProfileHelper::SetCurrentDiamond(int32_t value) {
  if (!isInitialized || !rawUserData || value == rawUserData->diamond) return;
  rawUserData->diamond = value;
  // During a run the save waits for the result, so the play screen never stalls on a write.
  if (CurrentSceneName() != kGameplayScene) SaveLocalUserData();
  // Needed most in the gameplay scene, where no save has happened yet: this mark is what gets the
  // new amount stored later.
  isUserDataChanged = true;
  MessageBus::Annouce(MSG_DIAMOND_CHANGED);
}

int32_t ProfileHelper::CurrentLife() const { return isInitialized && rawUserData ? rawUserData->life : 0; }

// Takes any value, also one above the maximum, which LivesManager relies on for granted lives. The
// change is marked and not saved at once. An equal value still updates oldLife but sends no
// message.
void ProfileHelper::SetCurrentLife(int32_t value) {
  if (!isInitialized || !rawUserData) return;
  oldLife = rawUserData->life;
  rawUserData->life = value;
  if (value == oldLife) return;
  isUserDataChanged = true;
  MessageBus::Annouce(MSG_LIFE_CHANGED);
}

// Goes by the mark in the record and not by IsLoggedInFacebook, so a network session without a
// linked profile still has the guest maximum.
int32_t ProfileHelper::MaxLife() const {
  if (!isInitialized) return 20;
  bool linked = rawUserData && rawUserData->isLoggedInFacebook;
  return linked ? ProfileGameData::MaxLifeLinkedUser() : ProfileGameData::MaxLifeGuestUser();
}

// Zero stands for a countdown never started. LivesManager::SetupCountdown reads it as a start in
// 1970, finds decades gone by and, at its default period, fills the lives up.
double ProfileHelper::LastLifeCountdownUnixTimeStamp() const {
  return isInitialized && rawUserData ? rawUserData->timeStartCountdown : 0;
}

void ProfileHelper::SetLastLifeCountdownUnixTimeStamp(double value) {
  if (!isInitialized || !rawUserData || rawUserData->timeStartCountdown == value) return;
  rawUserData->timeStartCountdown = value;
  isUserDataChanged = true;
}

// The pointer leads into the current record and lasts until the record or the list is replaced.
// Edits made through it are not noticed here, so the caller must call MarkUserDataChanged to have
// them saved.
KeyRush::ScoreItemList* ProfileHelper::ListHighScore() const {
  if (!isInitialized || !rawUserData || !rawUserData->listHighscore) return nullptr;
  return &*rawUserData->listHighscore;
}

void ProfileHelper::SetListHighScore(std::optional<KeyRush::ScoreItemList> value) {
  if (isInitialized && rawUserData) rawUserData->listHighscore = std::move(value);
}

// Unlike ListHighScore this does not wait for isInitialized; a record is enough.
KeyRush::StringList* ProfileHelper::ListBoughtSongs() const {
  if (!rawUserData || !rawUserData->listBoughtSongs) return nullptr;
  return &*rawUserData->listBoughtSongs;
}

KeyRush::StringList* ProfileHelper::ListFavoriteSongs() const {
  if (!rawUserData) return nullptr;
  // Possible in a const method because the record sits behind a shared pointer. A caller gets
  // nullptr only when there is no profile.
  if (!rawUserData->listFavoriteSongs) rawUserData->listFavoriteSongs.emplace();
  return &*rawUserData->listFavoriteSongs;
}

// The setters for wins, losses and battle rating change the record alone, without a mark or a
// message. The new value reaches the file with the next save, or after the caller calls
// MarkUserDataChanged.
int32_t ProfileHelper::Wins() const { return isInitialized && rawUserData ? rawUserData->wins : 0; }
void ProfileHelper::SetWins(int32_t value) {
  if (isInitialized && rawUserData) rawUserData->wins = value;
}
int32_t ProfileHelper::Loses() const { return isInitialized && rawUserData ? rawUserData->loses : 0; }
void ProfileHelper::SetLoses(int32_t value) {
  if (isInitialized && rawUserData) rawUserData->loses = value;
}
int32_t ProfileHelper::BattleRating() const { return isInitialized && rawUserData ? rawUserData->battleRating : 0; }
void ProfileHelper::SetBattleRating(int32_t value) {
  if (isInitialized && rawUserData) rawUserData->battleRating = value;
}

// Before the profile is ready this gives an empty string, while a ready profile without a stored
// value gives nullopt, so callers can tell the two apart. The unlocked-and-claimed text below
// works the same way.
std::optional<std::string> ProfileHelper::AchievementPropertiesCSV() const {
  if (!isInitialized || !rawUserData) return std::string();
  return rawUserData->achievementPropertiesValueCSV;
}
void ProfileHelper::SetAchievementPropertiesCSV(std::optional<std::string> value) {
  if (isInitialized && rawUserData) rawUserData->achievementPropertiesValueCSV = std::move(value);
}
std::optional<std::string> ProfileHelper::AchievementUnlockedAndClaimedCSV() const {
  if (!isInitialized || !rawUserData) return std::string();
  return rawUserData->achievementUnlockedAndClaimedCSV;
}
void ProfileHelper::SetAchievementUnlockedAndClaimedCSV(std::optional<std::string> value) {
  if (isInitialized && rawUserData) rawUserData->achievementUnlockedAndClaimedCSV = std::move(value);
}

// Stars and crowns are not fields this class reads from the record; HighScoreManager supplies
// them, and without it they count as 0.
int32_t ProfileHelper::TotalStars() const {
  return HighScoreManager::HasInstance() ? HighScoreManager::Instance().TotalStars() : 0;
}
int32_t ProfileHelper::TotalCrowns() const {
  return HighScoreManager::HasInstance() ? HighScoreManager::Instance().TotalCrowns() : 0;
}

// Without a profile the answer is no, even if the network has a session. Otherwise the stored mark
// decides first, then the installed query, and the network is asked only when no query is set.
bool ProfileHelper::IsLoggedInFacebook() const {
  if (!rawUserData) return false;
  if (rawUserData->isLoggedInFacebook) return true;
  if (socialIsLoggedIn_) return socialIsLoggedIn_();
  return platform::SocialNetworkService::Instance().Network().IsLoggedIn();
}

std::string ProfileHelper::Email() const {
  if (!IsLoggedInFacebook()) return std::string();
  if (socialEmail_) return socialEmail_();
  return FacebookManager::HasInstance() ? FacebookManager::Instance().UserEmail : std::string();
}

}  // namespace Vellora::Utils
