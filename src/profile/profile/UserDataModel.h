#pragma once
// The player's persisted profile and its per-song record. Field names are the JSON keys, written in
// declared order. A key absent from stored JSON leaves the constructor value; null stays null where
// the field can be null.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Vellora::KeyRush {

struct ScoreItemModel {
  int32_t highestScore = 0;
  int32_t highestStar = 0;
  int32_t highestCrown = 0;
  std::string itemName;  // the song's store id
};

// Shared items, so an index over the list can refer to the very objects the list holds.
using ScoreItemList = std::vector<std::shared_ptr<ScoreItemModel>>;
using StringList = std::vector<std::string>;

struct UserDataModel {
  int32_t totalExp = 999999;
  int32_t level = 100;
  int32_t life = 0;
  int32_t diamond = 0;
  std::optional<ScoreItemList> listHighscore;
  std::optional<StringList> listBoughtSongs;
  std::optional<StringList> listFavoriteSongs = StringList{};
  bool isLoggedInFacebook = false;
  double timeStartCountdown = 0;  // Unix seconds, UTC
  std::optional<std::string> achievementPropertiesValueCSV;
  std::optional<std::string> achievementUnlockedAndClaimedCSV;
  int32_t wins = 0;
  int32_t loses = 0;
  int32_t battleRating = 0;
  std::optional<std::string> lastsyncDevice;
  int32_t dataVersion = 0;
  int32_t modelVersion = 0;
};

// Writing keeps the declared key order with ordered_json; reading accepts either kind. Reading
// throws nlohmann's exceptions on a value of the wrong type, as get<T>() does.
void to_json(nlohmann::json& j, const ScoreItemModel& m);
void to_json(nlohmann::ordered_json& j, const ScoreItemModel& m);
void from_json(const nlohmann::json& j, ScoreItemModel& m);
void from_json(const nlohmann::ordered_json& j, ScoreItemModel& m);

void to_json(nlohmann::json& j, const UserDataModel& m);
void to_json(nlohmann::ordered_json& j, const UserDataModel& m);
void from_json(const nlohmann::json& j, UserDataModel& m);
void from_json(const nlohmann::ordered_json& j, UserDataModel& m);

}  // namespace Vellora::KeyRush
