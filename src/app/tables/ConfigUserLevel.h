#pragma once
// The level table: for each player level, the experience at which it is reached and the span to
// the next one. Tab-separated text with a header line; indexed by "level" after every load.
#include <cstdint>

#include "app/tables/GConfigDataTable.h"
#include "app/tables/RecordLayout.h"

namespace Vellora::KeyRush {

struct ConfigUserLevelItem {
  int32_t level = 0;
  int32_t EXPInTotal = 0;
  int32_t ExpNeedtoNextLevel = 0;  // 0 or less marks the final row, which cannot be entered
  int32_t RewardRuby = 0;
  float MultiExp = 0;
  int32_t maxTurn = 15;  // not in the text

  static const Utils::RecordLayout<ConfigUserLevelItem>& Layout();
};

class ConfigUserLevel : public Utils::GConfigDataTable<ConfigUserLevelItem> {
 public:
  ConfigUserLevel() : GConfigDataTable("ConfigUserLevel") {}

  // The row of that level; null when there is none or the table has no index yet.
  RecordPtr GetConfigUserByLevel(int32_t level) const;

 protected:
  bool OnDataLoaded(std::string* error) override;
};

}  // namespace Vellora::KeyRush
