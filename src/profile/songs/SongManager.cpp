#include "profile/songs/SongManager.h"

#include <algorithm>
#include <any>

#include "app/analytics/AnalyticsHelper.h"
#include "app/data/GameManager.h"
#include "app/ports/UiPort.h"
#include "platform/storage/Preferences.h"
#include "profile/profile/ProfileHelper.h"

namespace Vellora::Utils {

SongManager::SongManager() { Load(); }

void SongManager::Load() {
  gameRating = platform::Engine::Current().preferences().GetInt(kRatingPreference, 0);
}

bool SongManager::IsFavorite(const KeyRush::SongDataModel& song) const {
  const KeyRush::StringList* favorites =
      ProfileHelper::HasInstance() ? ProfileHelper::Instance().ListFavoriteSongs() : nullptr;
  return favorites && std::find(favorites->begin(), favorites->end(), song.storeID) != favorites->end();
}

void SongManager::SetFavorite(const KeyRush::SongPtr& song, bool value) {
  if (!song) return;
  ProfileHelper& profile = ProfileHelper::Instance();
  KeyRush::StringList* favorites = profile.ListFavoriteSongs();
  if (!favorites) return;
  auto it = std::find(favorites->begin(), favorites->end(), song->storeID);
  if (!value) {
    if (it == favorites->end()) return;
    favorites->erase(it);
    profile.SaveLocalUserData();
    return;
  }
  if (it != favorites->end()) return;
  favorites->push_back(song->storeID);
  const size_t count = favorites->size();
  profile.SaveLocalUserData();
  const int32_t threshold = KeyRush::GameManager::Instance().GameConfigs().favoriteCountToShowRatePopup;
  if (static_cast<int64_t>(count) >= threshold && gameRating == 0) KeyRush::UiPort::Instance().OpenPopup(kRatePopup);
}

void SongManager::TryToPlay(const KeyRush::SongPtr& song, const std::string& place, const std::string& /*param*/) {
  if (LoadingSong) return;
  LoadingSong = true;
  KeyRush::GameManager::Instance().SessionData().song = song;
  AnalyticsHelper::Instance().LogSinglePlayClicked(place);
  KeyRush::UiPort::Instance().OpenScreen(kGameplayScene, song);
}

void SongManager::SetGameRating(int32_t value) {
  gameRating = value;
  platform::Preferences& prefs = platform::Engine::Current().preferences();
  prefs.SetInt(kRatingPreference, value);
  prefs.Save();
}

KeyRush::SongPtr SongManager::FindSong(const std::string& songId, const std::vector<KeyRush::SongPtr>& list) {
  for (const KeyRush::SongPtr& song : list)
    if (song && song->storeID == songId) return song;
  return nullptr;
}

}  // namespace Vellora::Utils
