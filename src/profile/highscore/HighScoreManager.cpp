/*
 * Keeps an index of the profile's high-score records by song name, and the star and crown totals
 * counted from it. The index shares its records with the profile's list, so a value written
 * through one shows in the other. RefreshMetric rebuilds index and totals from the list;
 * UpdateHighScore writes a better value and, for stars and crowns, goes through that rebuild. A
 * SongRecordChanged message triggers it too, such as the one the profile announces after its data
 * was replaced.
 */
#include "profile/highscore/HighScoreManager.h"

#include <algorithm>

#include "app/bus/MessageBus.h"
#include "platform/core/Log.h"
#include "profile/profile/ProfileHelper.h"

namespace Vellora::Utils {

using KeyRush::ScoreItemModel;

HighScoreManager::HighScoreManager()
    : MSG_USER_PLAY_RECORD_CHANGED(std::make_shared<Message>(MessageBusType::SongRecordChanged)) {}

void HighScoreManager::OnDestroy() {
  if (isInit && MessageBus::HasInstance())
    MessageBus::Instance().Unsubscribe(MessageBusType::SongRecordChanged, this,
                                       &HighScoreManager::OnUserPlayRecordChanged);
}

void HighScoreManager::Initialize() {
  if (!isInit) {
    // Raised before the refresh: RefreshMetric calls back here while the flag is down, so the
    // other order would recurse without end. A repeated call adds no second subscription.
    isInit = true;
    MessageBus::Instance().Subscribe(MessageBusType::SongRecordChanged, this,
                                     &HighScoreManager::OnUserPlayRecordChanged);
  }
  RefreshMetric();
}

void HighScoreManager::OnUserPlayRecordChanged(const MessagePtr& /*message*/) { RefreshMetric(); }

void HighScoreManager::RefreshMetric() {
  if (!isInit) {
    Initialize();
    return;
  }
  ProfileHelper& profile = ProfileHelper::Instance();
  KeyRush::ScoreItemList* list = profile.ListHighScore();
  if (!profile.IsInitialized() || !list) {
    records.reset();
    platform::Log::Warning("Could not initialize high-score manager if player profile has not been initialized first");
    return;
  }
  // The previous totals are kept for the comparison at the end. That comparison also stops a loop:
  // the refresh caused by our own announcement finds equal totals and announces nothing.
  oldNumStar = totalStar;
  oldNumCrown = totalCrown;
  totalStar = 0;
  totalCrown = 0;
  records.emplace();
  records->reserve(list->size());
  bool merged = false;
  for (auto it = list->begin(); it != list->end();) {
    const std::shared_ptr<ScoreItemModel>& item = *it;
    auto [slot, added] = records->try_emplace(item->itemName, item);
    if (!added) {
      // A second record of a song (an old or hand-made file): fold its best values into the first
      // and drop it, so the list again holds one record per song and no stars count twice.
      ScoreItemModel& kept = *slot->second;
      kept.highestScore = std::max(kept.highestScore, item->highestScore);
      kept.highestStar = std::max(kept.highestStar, item->highestStar);
      kept.highestCrown = std::max(kept.highestCrown, item->highestCrown);
      it = list->erase(it);
      merged = true;
      continue;
    }
    ++it;
  }
  // Summed after the merge, since a later duplicate can still raise a kept record. Stars of 5 and
  // 2 count as 3 + 2 = 5, while the stored 5 stays as it is.
  for (const auto& [name, item] : *records) {
    totalStar += std::clamp(item->highestStar, 0, 3);
    totalCrown += item->highestCrown;
  }
  if (merged) {
    platform::Log::Warning("Merged duplicate high-score records in the player profile");
    profile.MarkUserDataChanged();
  }
  if (totalStar != oldNumStar || totalCrown != oldNumCrown) MessageBus::Annouce(MSG_USER_PLAY_RECORD_CHANGED);
}

int32_t* HighScoreManager::Field(ScoreItemModel& model, ScoreType type) {
  switch (type) {
    case ScoreType::Score: return &model.highestScore;
    case ScoreType::Star: return &model.highestStar;
    case ScoreType::Crown: return &model.highestCrown;
  }
  return nullptr;
}

int32_t HighScoreManager::GetHighScore(std::string_view levelName, ScoreType type) const {
  if (!records) return 0;
  auto it = records->find(std::string(levelName));
  if (it == records->end()) return 0;
  int32_t* field = Field(*it->second, type);
  return field ? *field : 0;
}

bool HighScoreManager::UpdateHighScore(std::string_view levelName, int32_t scoreValue, ScoreType type) {
  if (!records) return false;
  auto it = records->find(std::string(levelName));
  if (it != records->end()) {
    // Holds the record by its own pointer: for a star or crown, SetScore rebuilds the index, which
    // leaves `it` invalid.
    std::shared_ptr<ScoreItemModel> model = it->second;
    int32_t* field = Field(*model, type);
    if (!field || *field >= scoreValue) return false;
    SetScore(*model, type, scoreValue);
    return true;
  }
  // An unknown type must not leave an empty record behind for a new song.
  if (type != ScoreType::Score && type != ScoreType::Star && type != ScoreType::Crown) return false;
  auto model = std::make_shared<ScoreItemModel>();
  model->itemName = std::string(levelName);
  SetScore(*model, type, scoreValue);
  // A star or crown refresh inside SetScore may have found the profile gone.
  if (!records) return false;
  // Indexed after SetScore, whose rebuild reads the list; the list does not hold the new model
  // yet, so an earlier entry would be dropped again.
  records->emplace(model->itemName, model);
  if (KeyRush::ScoreItemList* list = ProfileHelper::Instance().ListHighScore()) list->push_back(model);
  return true;
}

void HighScoreManager::SetScore(ScoreItemModel& model, ScoreType type, int32_t score) {
  if (int32_t* field = Field(model, type)) *field = score;
  if (type == ScoreType::Star || type == ScoreType::Crown) RefreshMetric();
}

}  // namespace Vellora::Utils
