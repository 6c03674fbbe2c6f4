#pragma once
// Which songs the player may play and keeps as favourites, and the start of a play: the chosen
// song goes into the play request and the gameplay screen opens with it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "song/catalog/SongDataModel.h"

namespace Vellora::Utils {

class SongManager {
 public:
  static constexpr const char* kRatingPreference = "Rating of this app";
  static constexpr const char* kGameplayScene = "OnManager";
  static constexpr const char* kRatePopup = "Rate1";

  static SongManager& Instance() { return platform::Engine::Current().Service<SongManager>(); }

  // Loaded from the preferences on the first request for the instance.
  SongManager();

  // A play is being started: a second one waits until a song list shows again.
  bool LoadingSong = false;

  bool IsFavorite(const KeyRush::SongDataModel& song) const;
  bool IsFavorite(const KeyRush::SongPtr& song) const { return song && IsFavorite(*song); }
  // Adds or removes the song and saves the profile; the favourite that makes the configured count
  // asks for a rating, once the player has given none.
  void SetFavorite(const KeyRush::SongPtr& song, bool value);

  // Stores the song in the play request and opens the gameplay screen with it. `place` names the
  // screen for analytics; `param` has no effect. Lives and ownership are not consulted here.
  void TryToPlay(const KeyRush::SongPtr& song, const std::string& place, const std::string& param = {});

  // 0 until the player rates the game; setting it stores it.
  int32_t GameRating() const { return gameRating; }
  void SetGameRating(int32_t value);

  // The first song of `list` with that store id, else null.
  static KeyRush::SongPtr FindSong(const std::string& songId, const std::vector<KeyRush::SongPtr>& list);

 private:
  void Load();

  int32_t gameRating = 0;
};

}  // namespace Vellora::Utils
