#pragma once
// The catalogue entry of one song. The catalogue owns one object per row and everyone else holds a
// shared reference to it; only the tile cache keeps a copy.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Vellora::KeyRush {

enum class SongItemType : int32_t { Normal = 0, Hot = 1, New = 2 };

enum class SongGlobalLeaderboardStatus : int32_t { Eligible = 0, LackStars = 1, LackScore = 2 };

struct SongDataModel {
  int32_t ID = 0;
  std::string name;
  std::string author;
  std::string songURL;
  std::string storeID;
  int32_t version = 0;
  int32_t pricePrimary = 0;
  int32_t starsToUnlock = 0;
  int32_t LvToUnlock = 0;
  float maxBPM = 0;
  int32_t ticksPerTile = 0;
  float speedModifier = 0;
  float battleSpeedFactor = 1.0f;
  std::optional<std::vector<float>> speedPerStar;  // absent when the catalogue gives none
  SongItemType type = SongItemType::Normal;
  int32_t isZerizUdida = 0;

  // The leaderboard rule over values the caller reads from the configuration (stars and score
  // required) and from the player's record of this song.
  static SongGlobalLeaderboardStatus GlobalLeaderboardEligibility(int32_t starsRequired, int32_t scoreRequired,
                                                                  int32_t bestStars, int32_t bestScore);
  static bool CanViewGlobalLeaderboard(int32_t starsRequired, int32_t scoreRequired, int32_t bestStars,
                                       int32_t bestScore) {
    return GlobalLeaderboardEligibility(starsRequired, scoreRequired, bestStars, bestScore) ==
           SongGlobalLeaderboardStatus::Eligible;
  }

  // The song's audio file: packaged in the streaming folder, or kept in the data folder once downloaded.
  std::string AudioFileName() const { return storeID + ".mp3"; }
  // A song address the downloader can fetch. The catalogue also names packaged note files by a bare
  // path ("midi/song.mid"); a song like that ships its audio too.
  bool HasDownloadAddress() const { return songURL.find("://") != std::string::npos; }

  bool operator==(const SongDataModel&) const = default;
};

using SongPtr = std::shared_ptr<SongDataModel>;

// JSON keys are the field names; a key absent from stored JSON leaves the constructor value, and a
// null or empty "speedPerStar" means no list.
void to_json(nlohmann::json& j, const SongDataModel& song);
void from_json(const nlohmann::json& j, SongDataModel& song);

}  // namespace Vellora::KeyRush
