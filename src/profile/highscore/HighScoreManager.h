#pragma once
// Best results per song over the profile's high-score list: queries, improvements, and the totals
// of stars (each song counting at most 3) and crowns that the menus show.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/bus/Message.h"
#include "platform/core/SingletonMono.h"
#include "profile/profile/UserDataModel.h"

namespace Vellora::Utils {

enum class ScoreType : int32_t { Score = 0, Star = 1, Crown = 2 };

class HighScoreManager : public platform::SingletonMono<HighScoreManager> {
 public:
  static constexpr const char* kTypeName = "HighScoreManager";
  using Records = std::unordered_map<std::string, std::shared_ptr<KeyRush::ScoreItemModel>>;

  HighScoreManager();

  // Start-up, right after the profile is loaded.
  void Initialize();
  // Rebuilds the index and the totals; announces a change of either total.
  void RefreshMetric();
  void OnUserPlayRecordChanged(const MessagePtr& message);

  // 0 when the profile is not ready, the song has no record, or the type is unknown.
  int32_t GetHighScore(std::string_view levelName, ScoreType type) const;
  // Writes `scoreValue` when it beats the stored value (a new song always does); true if written.
  bool UpdateHighScore(std::string_view levelName, int32_t scoreValue, ScoreType type);

  int32_t TotalStars() const { return totalStar; }
  int32_t TotalCrowns() const { return totalCrown; }
  bool IsInit() const { return isInit; }
  // The index over the profile's list; null while the profile is not ready.
  const std::optional<Records>& GetRecords() const { return records; }

  void OnDestroy() override;

  const MessagePtr MSG_USER_PLAY_RECORD_CHANGED;

 private:
  void SetScore(KeyRush::ScoreItemModel& model, ScoreType type, int32_t score);
  static int32_t* Field(KeyRush::ScoreItemModel& model, ScoreType type);

  std::optional<Records> records;
  bool isInit = false;
  int32_t totalStar = 0;
  int32_t totalCrown = 0;
  int32_t oldNumStar = 0;
  int32_t oldNumCrown = 0;
};

}  // namespace Vellora::Utils
