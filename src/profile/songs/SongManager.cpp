/*
 * Decides whether a song can be played and carries out the ways to unlock it: diamonds, plays
 * earned by a reward video, or a price and level set to zero. Bought and favourite songs live in
 * the profile, while the earned plays are kept here and stored in the preferences as one line of
 * text. The sign of pricePrimary drives much of it: above zero is a diamond price, below zero is
 * paid by a video, and zero needs no purchase. LockState reads these sources together, and
 * TryToBuy changes them.
 */
#include "profile/songs/SongManager.h"

#include <algorithm>
#include <any>
#include <charconv>
#include <optional>
#include <string_view>

#include "app/ads/AdHelper.h"
#include "app/analytics/AnalyticsHelper.h"
#include "app/data/GameManager.h"
#include "app/ports/UiPort.h"
#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"
#include "profile/daily/DailyRewardManager.h"
#include "profile/lives/LivesManager.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/progress/LevelUpProgress.h"

namespace Vellora::Utils {
namespace {

std::optional<int32_t> WholeNumber(std::string_view text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text has to be a number that fits 32 bits: "12x", " 12" and an empty text are
  // refused, while "-3" is accepted.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

const KeyRush::StringList* ProfileList(KeyRush::StringList* (ProfileHelper::*list)() const) {
  return ProfileHelper::HasInstance() ? (ProfileHelper::Instance().*list)() : nullptr;
}

// A missing list counts as an empty one, so without a profile no song is bought or favourite.
bool Contains(const KeyRush::StringList* list, const std::string& id) {
  return list && std::find(list->begin(), list->end(), id) != list->end();
}

platform::Preferences& Prefs() { return platform::Engine::Current().preferences(); }

}  // namespace

SongManager::SongManager() { Load(); }

void SongManager::Load() {
  // Both counters start from nothing because the loop below adds to them; a second Load would
  // otherwise double the plays.
  unlockedPremiumSongs.clear();
  totalPremiumTries = 0;
  const std::string text = Prefs().GetString(kTriesPreference);
  std::vector<std::string_view> parts;
  // The parts are views into `text`, which must stay unchanged while they are used. "a 2 b 1 "
  // splits into a, 2, b, 1 and an empty last part; the end position counts as a separator, which
  // is also what ends the loop.
  for (size_t start = 0; start <= text.size();) {
    const size_t space = std::min(text.find(' ', start), text.size());
    parts.push_back(std::string_view(text).substr(start, space - start));
    start = space + 1;
  }
  // Takes the parts as pairs of id and count. A last part without a partner, such as the empty one
  // after the closing space, is left out.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    const std::string_view key = parts[i], count = parts[i + 1];
    const std::optional<int32_t> tries = WholeNumber(count);
    if (!tries) {
      // One damaged entry must not cost the player the plays of the others.
      platform::Log::Warning("[Song] Skipped the stored plays of \"" + std::string(key) + "\": \"" +
                             std::string(count) + "\" is not a whole number");
      continue;
    }
    // An id stored twice is merged: "a 2 a 3" gives 5 plays, and the total rises by the same 5.
    unlockedPremiumSongs[std::string(key)] += *tries;
    totalPremiumTries += *tries;
  }
  gameRating = Prefs().GetInt(kRatingPreference, 0);
}

void SongManager::Save() const {
  std::string text;
  // Load splits at each space, so an id must not contain one. The total is not written, since Load
  // adds it up again.
  for (const auto& [id, tries] : unlockedPremiumSongs) text += id + " " + std::to_string(tries) + " ";
  Prefs().SetString(kTriesPreference, text);
}

bool SongManager::IsBought(const std::string& songId) const {
  return Contains(ProfileList(&ProfileHelper::ListBoughtSongs), songId);
}

bool SongManager::IsFavorite(const KeyRush::SongDataModel& song) const {
  return Contains(ProfileList(&ProfileHelper::ListFavoriteSongs), song.storeID);
}

int32_t SongManager::PlayTimesRemaining(const KeyRush::SongDataModel& song) const {
  auto it = unlockedPremiumSongs.find(song.storeID);
  // A stored count can be negative; it reads as no plays left.
  return it == unlockedPremiumSongs.end() ? 0 : std::max(it->second, 0);
}

SongLockState SongManager::LockState(const KeyRush::SongDataModel& song) const {
  SongLockState s;
  // Without a profile the level is 0, so a song with a level requirement above that stays locked.
  const int32_t level = ProfileHelper::HasInstance() ? ProfileHelper::Instance().Level() : 0;
  const int32_t p = song.pricePrimary;
  s.bought = IsBought(song.storeID);
  s.levelLocked = level < song.LvToUnlock;
  s.needsUnlock = s.levelLocked || (p != 0 && !s.bought);
  // Earned plays and the free period can stand in for payment but not for the level: at level 3, a
  // song that needs level 5 stays closed even with plays left.
  if (!s.levelLocked && p != 0 && !s.bought) {
    s.hasTries = PlayTimesRemaining(song) > 0;
    const DailyRewardManager& daily = DailyRewardManager::Instance();
    const KeyRush::SongPtr& free = daily.FreeSongLimitedTime();
    if (free && free->storeID == song.storeID) {
      s.freeSecondsRemaining = daily.FreeSongSecondsRemaining();
      // Both ends are excluded: a remaining time equal to the maximum does not count as inside the
      // period.
      s.inFreePeriod = s.freeSecondsRemaining > 0 && s.freeSecondsRemaining < daily.FreeSongMaxSeconds();
    }
  }
  // needsUnlock stays true for a song opened for a while: at price -3 with two plays left the song
  // still needs unlocking, yet it can be played.
  s.canPlay = !s.needsUnlock || s.hasTries || s.inFreePeriod;
  return s;
}

bool SongManager::TryToBuy(const KeyRush::SongPtr& song, const std::string& place, std::function<void()> onUnlocked) {
  if (!song) return false;
  AnalyticsHelper& analytics = AnalyticsHelper::Instance();
  analytics.LogBuyPremiumSongClicked(place);
  const int32_t price = song->pricePrimary;
  // A negative price is the number of plays one video earns: -3 adds 3. This path returns false
  // even when the video is shown, because the unlock comes later, inside the reward callback;
  // callers learn of it through onUnlocked.
  if (price < 0) {
    analytics.LogRewardVideoButtonClicked(place, song->storeID);
    AdHelper* ads = AdHelper::Instance();
    if (!ads) return false;
    ads->ShowRewardVideo(RewardType::Custom, [song, onUnlocked = std::move(onUnlocked)] {
      SongManager::Instance().UnlockPremiumSong(song, -song->pricePrimary);
      LivesManager::Instance().SetNextPlayFree();
      if (onUnlocked) onUnlocked();
    });
    return false;
  }
  // The price tag stays on a bought song's row: a second tap must not take the diamonds again.
  if (IsBought(song->storeID)) return true;
  ProfileHelper& profile = ProfileHelper::Instance();
  KeyRush::StringList* bought = profile.ListBoughtSongs();
  if (!bought) return false;
  // Having exactly the price is enough: 50 diamonds buy a song at 50 and leave 0. With less, the
  // shop opens with the price and nothing is changed.
  if (profile.CurrentDiamond() < price) {
    KeyRush::UiPort::Instance().OpenPopup(kShopPopup, int32_t{price});
    return false;
  }
  // `bought` points into the profile, so this records the ownership itself. It comes before the
  // payment, so code that reacts to the new balance already finds the song bought.
  bought->push_back(song->storeID);
  profile.SetCurrentDiamond(profile.CurrentDiamond() - price);
  analytics.LogBuyInGameItem("Song" + song->storeID, 1, price);
  analytics.LogPremiumSongPurchased(song->name, place);
  LevelUpProgress::Instance().OnSongPurchased(price);
  // Set before onUnlocked runs, as that callback may start the song straight away.
  LivesManager::Instance().SetNextPlayFree();
  if (onUnlocked) onUnlocked();
  return true;
}

void SongManager::UnlockPremiumSong(const KeyRush::SongPtr& song, int32_t nTries) {
  if (!song) return;
  // Adds to the plays still left, with a new song starting at 0: 1 left and 3 earned make 4. The
  // total must move by the same amount to remain the sum of the entries.
  unlockedPremiumSongs[song->storeID] += nTries;
  totalPremiumTries += nTries;
  if (AdHelper* ads = AdHelper::Instance()) ads->SkipNextInterstitialTrigger();
  Save();
}

void SongManager::SetFavorite(const KeyRush::SongPtr& song, bool value) {
  if (!song) return;
  ProfileHelper& profile = ProfileHelper::Instance();
  KeyRush::StringList* favorites = profile.ListFavoriteSongs();
  if (!favorites) return;
  auto it = std::find(favorites->begin(), favorites->end(), song->storeID);
  if (!value) {
    // Removing a song that is not a favourite changes nothing, so nothing is saved.
    if (it == favorites->end()) return;
    favorites->erase(it);
    profile.SaveLocalUserData();
    return;
  }
  // Keeps an id from being listed twice, and keeps a repeated tap from raising the count that
  // opens the rating popup.
  if (it != favorites->end()) return;
  favorites->push_back(song->storeID);
  const size_t count = favorites->size();
  profile.SaveLocalUserData();
  const int32_t threshold = KeyRush::GameManager::Instance().GameConfigs().favoriteCountToShowRatePopup;
  // "At least", not "exactly": while the rating is 0, each further favourite beyond the threshold
  // asks again. The count is made signed so that a negative threshold compares as a small number
  // and not as a huge one.
  if (static_cast<int64_t>(count) >= threshold && gameRating == 0) KeyRush::UiPort::Instance().OpenPopup(kRatePopup);
}

void SongManager::TryToPlay(const KeyRush::SongPtr& song, const std::string& place, const std::string& /*param*/) {
  // Without a song the gameplay screen would have nothing to play, and the flag would stay set.
  if (LoadingSong || !song) return;
  LoadingSong = true;
  // Put into the session before the screen opens, so gameplay code that looks there finds the new
  // song and not the previous one.
  KeyRush::GameManager::Instance().SessionData().song = song;
  AnalyticsHelper::Instance().LogSinglePlayClicked(place);
  KeyRush::UiPort::Instance().OpenScreen(kGameplayScene, song);
}

void SongManager::SetGameRating(int32_t value) {
  // Any value other than 0 stops SetFavorite from opening the rating popup.
  gameRating = value;
  platform::Preferences& prefs = Prefs();
  prefs.SetInt(kRatingPreference, value);
  prefs.Save();
}

KeyRush::SongPtr SongManager::FindSong(const std::string& songId, const std::vector<KeyRush::SongPtr>& list) {
  // Empty entries are passed over and the first match wins; no match gives null, which callers
  // must check.
  for (const KeyRush::SongPtr& song : list)
    if (song && song->storeID == songId) return song;
  return nullptr;
}

void SongManager::LoadFirstSong() {
  if (!KeyRush::GameManager::HasInstance()) return;
  const auto& store = KeyRush::GameManager::Instance().StoreData();
  const std::string id = Prefs().GetString(kFirstSongPreference);
  // Both the store lists and a stored id are needed, so a call made before the store has loaded
  // has no effect.
  if (!store || id.empty()) return;
  if (KeyRush::SongPtr song = FindSong(id, store->listAllSongs)) MakeFirstSongFree(song);
}

void SongManager::MakeFirstSongFree(const KeyRush::SongPtr& song) {
  if (!song || !KeyRush::GameManager::HasInstance()) return;
  const auto& store = KeyRush::GameManager::Instance().StoreData();
  if (!store) return;
  // Changes the song object itself, so other lists that hold the same object, listAllSongs among
  // them, see the new price and level too.
  song->pricePrimary = 0;
  song->LvToUnlock = 0;
  auto drop = [&song](std::vector<KeyRush::SongPtr>& list) { std::erase(list, song); };
  // Removed from both lists before it is inserted, so it ends up listed once: making B free in A,
  // B, C gives B, A, C.
  drop(store->listPremiumSongs);
  drop(store->listNormalSongs);
  store->listNormalSongs.insert(store->listNormalSongs.begin(), song);
}

nlohmann::ordered_json SongManager::SongStateJson() const {
  auto list = [](const KeyRush::StringList* ids) {
    return ids ? nlohmann::ordered_json(*ids) : nlohmann::ordered_json::array();
  };
  nlohmann::ordered_json tries = nlohmann::ordered_json::object();
  // The counts are reported as stored, without the lower limit of 0 that PlayTimesRemaining
  // applies.
  for (const auto& [id, count] : unlockedPremiumSongs) tries[id] = count;
  nlohmann::ordered_json state;
  state["boughtSongs"] = list(ProfileList(&ProfileHelper::ListBoughtSongs));
  state["favoriteSongs"] = list(ProfileList(&ProfileHelper::ListFavoriteSongs));
  state["premiumTries"] = std::move(tries);
  state["totalPremiumTries"] = totalPremiumTries;
  state["gameRating"] = gameRating;
  return state;
}

}  // namespace Vellora::Utils
