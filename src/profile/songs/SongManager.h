#pragma once
// Which songs the player owns and may play, and the start of a play. A song is free (price 0),
// premium (bought once for its price in diamonds) or played after videos (a negative price: each
// watched video grants that many plays), and may also ask for a player level. Favourites and the
// player's rating of the game live here too.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "song/catalog/SongDataModel.h"

namespace Vellora::Utils {

// What a song row may offer, from the song, the profile and today's free song.
struct SongLockState {
  bool levelLocked = false;
  bool bought = false;
  // Locked by level, or priced and not bought.
  bool needsUnlock = false;
  // Plays left from videos (priced songs that are not bought).
  bool hasTries = false;
  // Today's free song while its free period runs.
  bool inFreePeriod = false;
  // Seconds left of the free period when the song is today's free song, else 0.
  int32_t freeSecondsRemaining = 0;
  bool canPlay = false;
};

class SongManager {
 public:
  static constexpr const char* kTriesPreference = "Unlocked Premium Song Status";
  static constexpr const char* kRatingPreference = "Rating of this app";
  static constexpr const char* kFirstSongPreference = "First Song ID";
  static constexpr const char* kGameplayScene = "OnManager";
  static constexpr const char* kRatePopup = "Rate1";
  static constexpr const char* kShopPopup = "Shop";

  static SongManager& Instance() { return platform::Engine::Current().Service<SongManager>(); }

  // Loaded from the preferences on the first request for the instance.
  SongManager();

  // A play is being started: a second one waits until a song list shows again.
  bool LoadingSong = false;

  // Whether the profile's bought list holds the id; false without a profile.
  bool IsBought(const std::string& songId) const;
  bool IsBought(const KeyRush::SongPtr& song) const { return song && IsBought(song->storeID); }
  bool IsFavorite(const KeyRush::SongDataModel& song) const;
  bool IsFavorite(const KeyRush::SongPtr& song) const { return song && IsFavorite(*song); }
  // Plays left from videos, never below 0.
  int32_t PlayTimesRemaining(const KeyRush::SongDataModel& song) const;
  int32_t PlayTimesRemaining(const KeyRush::SongPtr& song) const { return song ? PlayTimesRemaining(*song) : 0; }
  int32_t TotalPremiumTries() const { return totalPremiumTries; }
  const std::map<std::string, int32_t>& UnlockedPremiumSongs() const { return unlockedPremiumSongs; }

  SongLockState LockState(const KeyRush::SongDataModel& song) const;

  // A song played after videos: shows a video and returns false at once; once it is watched the
  // song gets its plays, the next play is free and `onUnlocked` runs. A premium song: bought when
  // the diamonds suffice (true, then `onUnlocked`), else the shop opens and nothing changes.
  bool TryToBuy(const KeyRush::SongPtr& song, const std::string& place, std::function<void()> onUnlocked = {});
  // Adds `nTries` plays to the song, spares the player the next interstitial, and saves.
  void UnlockPremiumSong(const KeyRush::SongPtr& song, int32_t nTries);

  // Adds or removes the song and saves the profile; the favourite that makes the configured count
  // asks for a rating, once the player has given none.
  void SetFavorite(const KeyRush::SongPtr& song, bool value);

  // Stores the song in the play request and opens the gameplay screen with it. `place` names the
  // screen for analytics; `param` has no effect. Lives and ownership are not consulted here: the
  // rows decide what may be played.
  void TryToPlay(const KeyRush::SongPtr& song, const std::string& place, const std::string& param = {});

  // 0 until the player rates the game; setting it stores it.
  int32_t GameRating() const { return gameRating; }
  void SetGameRating(int32_t value);

  // The first song of `list` with that store id, else null.
  static KeyRush::SongPtr FindSong(const std::string& songId, const std::vector<KeyRush::SongPtr>& list);
  // Start-up, once the catalogue has loaded: the song "First Song ID" names is made free.
  void LoadFirstSong();
  // Free and without a level, first of the normal list, out of the premium list.
  static void MakeFirstSongFree(const KeyRush::SongPtr& song);

  // Writes the plays left under "Unlocked Premium Song Status".
  void Save() const;
  void Load();

  // For the state report: owned and favourite songs and the plays left.
  nlohmann::ordered_json SongStateJson() const;

 private:
  std::map<std::string, int32_t> unlockedPremiumSongs;
  int32_t totalPremiumTries = 0;
  int32_t gameRating = 0;
};

}  // namespace Vellora::Utils
