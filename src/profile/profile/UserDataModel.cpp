/*
 * Converts the profile and its score items between the C++ structs and nlohmann JSON. The public
 * overloads forward to one template per direction, so plain and ordered JSON follow the same
 * rules. Reading fills the given object field by field, and an exception part way leaves the
 * earlier fields already changed, so a caller should read into a fresh record and adopt it only on
 * success.
 */
#include "profile/profile/UserDataModel.h"

#include "platform/files/JsonFields.h"

namespace Vellora::KeyRush {
namespace {

template <class J>
void RequireObject(const J& j, const char* what) {
  // On an array or a number, find() simply returns end(), so without this check the nullable
  // fields would pass as absent instead of failing.
  if (!j.is_object())
    throw J::type_error::create(302, std::string(what) + " must be an object, not " + j.type_name(), &j);
}

template <class J, class T>
void ReadValue(const J& j, const char* key, T& out) {
  platform::ReadJsonField(j, key, out);
}

// A present null clears the field; absent leaves it.
template <class J, class T>
void ReadNullable(const J& j, const char* key, std::optional<T>& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  // Null has to be handled before get<T>(), which would throw on it for a string or a list.
  if (it->is_null()) {
    out.reset();
    return;
  }
  out = it->template get<T>();
}

template <class J, class T>
J Nullable(const std::optional<T>& value) {
  // An unset value is written as null, not left out: listFavoriteSongs starts as an empty list, so
  // a missing key would bring an unset one back as empty.
  return value ? J(*value) : J(nullptr);
}

template <class J>
void WriteScoreItem(J& j, const ScoreItemModel& m) {
  j = J::object();
  j["highestScore"] = m.highestScore;
  j["highestStar"] = m.highestStar;
  j["highestCrown"] = m.highestCrown;
  j["itemName"] = m.itemName;
}

template <class J>
void ReadScoreItem(const J& j, ScoreItemModel& m) {
  RequireObject(j, "a score item");
  ReadValue(j, "highestScore", m.highestScore);
  ReadValue(j, "highestStar", m.highestStar);
  ReadValue(j, "highestCrown", m.highestCrown);
  ReadValue(j, "itemName", m.itemName);
}

template <class J>
void WriteUserData(J& j, const UserDataModel& m) {
  // With ordered_json the order of these assignments is the order of the keys in the text; plain
  // json sorts them by name.
  j = J::object();
  j["totalExp"] = m.totalExp;
  j["level"] = m.level;
  j["life"] = m.life;
  j["diamond"] = m.diamond;
  if (m.listHighscore) {
    // Starting from an explicit array keeps an empty list as [], distinct from the null that
    // stands for no list.
    J list = J::array();
    for (const auto& item : *m.listHighscore) list.push_back(item ? J(*item) : J(nullptr));
    j["listHighscore"] = std::move(list);
  } else {
    j["listHighscore"] = nullptr;
  }
  j["listBoughtSongs"] = Nullable<J>(m.listBoughtSongs);
  j["listFavoriteSongs"] = Nullable<J>(m.listFavoriteSongs);
  j["isLoggedInFacebook"] = m.isLoggedInFacebook;
  j["timeStartCountdown"] = m.timeStartCountdown;
  j["achievementPropertiesValueCSV"] = Nullable<J>(m.achievementPropertiesValueCSV);
  j["achievementUnlockedAndClaimedCSV"] = Nullable<J>(m.achievementUnlockedAndClaimedCSV);
  j["wins"] = m.wins;
  j["loses"] = m.loses;
  j["battleRating"] = m.battleRating;
  j["lastsyncDevice"] = Nullable<J>(m.lastsyncDevice);
  j["dataVersion"] = m.dataVersion;
  j["modelVersion"] = m.modelVersion;
}

template <class J>
void ReadUserData(const J& j, UserDataModel& m) {
  RequireObject(j, "a profile");
  ReadValue(j, "totalExp", m.totalExp);
  ReadValue(j, "level", m.level);
  ReadValue(j, "life", m.life);
  ReadValue(j, "diamond", m.diamond);
  if (auto it = j.find("listHighscore"); it != j.end()) {
    if (it->is_null()) {
      m.listHighscore.reset();
    } else {
      // Iterating over a JSON object would visit its values, so {"a": {...}} could otherwise pass
      // for a list of one item.
      if (!it->is_array()) throw J::type_error::create(302, "listHighscore must be an array", &*it);
      ScoreItemList list;
      list.reserve(it->size());
      // Every item becomes a new shared object, so pointers taken from an earlier list do not
      // refer to these. The finished list is moved in only after all items have parsed.
      for (const auto& item : *it) list.push_back(std::make_shared<ScoreItemModel>(item.template get<ScoreItemModel>()));
      m.listHighscore = std::move(list);
    }
  }
  ReadNullable(j, "listBoughtSongs", m.listBoughtSongs);
  ReadNullable(j, "listFavoriteSongs", m.listFavoriteSongs);
  ReadValue(j, "isLoggedInFacebook", m.isLoggedInFacebook);
  ReadValue(j, "timeStartCountdown", m.timeStartCountdown);
  ReadNullable(j, "achievementPropertiesValueCSV", m.achievementPropertiesValueCSV);
  ReadNullable(j, "achievementUnlockedAndClaimedCSV", m.achievementUnlockedAndClaimedCSV);
  ReadValue(j, "wins", m.wins);
  ReadValue(j, "loses", m.loses);
  ReadValue(j, "battleRating", m.battleRating);
  ReadNullable(j, "lastsyncDevice", m.lastsyncDevice);
  ReadValue(j, "dataVersion", m.dataVersion);
  ReadValue(j, "modelVersion", m.modelVersion);
}

}  // namespace

// nlohmann finds these overloads by argument-dependent lookup, so they must stay in the models'
// namespace; json and ordered_json are separate types and need one each.
void to_json(nlohmann::json& j, const ScoreItemModel& m) { WriteScoreItem(j, m); }
void to_json(nlohmann::ordered_json& j, const ScoreItemModel& m) { WriteScoreItem(j, m); }
void from_json(const nlohmann::json& j, ScoreItemModel& m) { ReadScoreItem(j, m); }
void from_json(const nlohmann::ordered_json& j, ScoreItemModel& m) { ReadScoreItem(j, m); }

void to_json(nlohmann::json& j, const UserDataModel& m) { WriteUserData(j, m); }
void to_json(nlohmann::ordered_json& j, const UserDataModel& m) { WriteUserData(j, m); }
void from_json(const nlohmann::json& j, UserDataModel& m) { ReadUserData(j, m); }
void from_json(const nlohmann::ordered_json& j, UserDataModel& m) { ReadUserData(j, m); }

}  // namespace Vellora::KeyRush
