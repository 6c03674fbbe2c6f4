/*
 * Turns a song's catalogue entry into JSON and back, and checks a player's result against the
 * leaderboard requirements. The two JSON functions must agree on their keys, so a field added to
 * one needs the same key in the other. The leaderboard check stands apart and works only on the
 * four numbers passed in.
 */
#include "song/catalog/SongDataModel.h"

#include "platform/files/JsonFields.h"

namespace Vellora::KeyRush {

SongGlobalLeaderboardStatus SongDataModel::GlobalLeaderboardEligibility(int32_t starsRequired, int32_t scoreRequired,
                                                                        int32_t bestStars, int32_t bestScore) {
  // Stars take precedence: the score counts only when starsRequired is below 1. With 3 stars and
  // 5000 points required, a player with 3 stars and 10 points is Eligible.
  if (starsRequired >= 1)
    return bestStars < starsRequired ? SongGlobalLeaderboardStatus::LackStars : SongGlobalLeaderboardStatus::Eligible;
  if (scoreRequired >= 1)
    return bestScore < scoreRequired ? SongGlobalLeaderboardStatus::LackScore : SongGlobalLeaderboardStatus::Eligible;
  return SongGlobalLeaderboardStatus::Eligible;
}

void to_json(nlohmann::json& j, const SongDataModel& s) {
  j = nlohmann::json{{"ID", s.ID},
                     {"name", s.name},
                     {"author", s.author},
                     {"songURL", s.songURL},
                     {"storeID", s.storeID},
                     {"version", s.version},
                     {"pricePrimary", s.pricePrimary},
                     {"starsToUnlock", s.starsToUnlock},
                     {"LvToUnlock", s.LvToUnlock},
                     {"maxBPM", s.maxBPM},
                     {"ticksPerTile", s.ticksPerTile},
                     {"speedModifier", s.speedModifier},
                     {"battleSpeedFactor", s.battleSpeedFactor},
                     {"speedPerStar", s.speedPerStar ? nlohmann::json(*s.speedPerStar) : nlohmann::json(nullptr)},
                     {"type", static_cast<int32_t>(s.type)},
                     {"isZerizUdida", s.isZerizUdida}};
}

void from_json(const nlohmann::json& j, SongDataModel& s) {
  auto get = [&j](const char* key, auto& field) { platform::ReadJsonField(j, key, field); };
  get("ID", s.ID);
  get("name", s.name);
  get("author", s.author);
  get("songURL", s.songURL);
  get("storeID", s.storeID);
  get("version", s.version);
  get("pricePrimary", s.pricePrimary);
  get("starsToUnlock", s.starsToUnlock);
  get("LvToUnlock", s.LvToUnlock);
  get("maxBPM", s.maxBPM);
  get("ticksPerTile", s.ticksPerTile);
  get("speedModifier", s.speedModifier);
  get("battleSpeedFactor", s.battleSpeedFactor);
  // A present key replaces the old list, even with nothing; a missing key skips this block and
  // keeps it.
  if (auto it = j.find("speedPerStar"); it != j.end()) {
    std::vector<float> speeds;
    get("speedPerStar", speeds);
    if (!speeds.empty())
      s.speedPerStar = std::move(speeds);
    else
      s.speedPerStar.reset();
  }
  // Starts from the current value, so an absent key changes nothing. The enum's base is int32_t,
  // so a number without a named value survives the cast.
  int32_t type = static_cast<int32_t>(s.type);
  get("type", type);
  s.type = static_cast<SongItemType>(type);
  get("isZerizUdida", s.isZerizUdida);
}

}  // namespace Vellora::KeyRush
