/*
 * Maps the level table's text columns to record fields and finds rows by level through an index
 * built when a load completes.
 */
#include "app/tables/ConfigUserLevel.h"

namespace Vellora::KeyRush {

const Utils::RecordLayout<ConfigUserLevelItem>& ConfigUserLevelItem::Layout() {
  using Row = ConfigUserLevelItem;
  // The field order is the column order. maxTurn is not read from text, so five cells are enough
  // and it keeps 15.
  static const Utils::RecordLayout<Row> layout{
      Utils::DelimitedFormat{'\t', 1, true, "//"},
      {
          {"level", &Row::level},
          {"EXPInTotal", &Row::EXPInTotal},
          {"ExpNeedtoNextLevel", &Row::ExpNeedtoNextLevel},
          {"RewardRuby", &Row::RewardRuby},
          {"MultiExp", &Row::MultiExp},
          {"maxTurn", &Row::maxTurn, false},
      }};
  return layout;
}

bool ConfigUserLevel::OnDataLoaded(std::string* error) { return RebuildIndexField<int32_t>("level", error); }

// If a level occurs twice, the earlier row is returned.
ConfigUserLevel::RecordPtr ConfigUserLevel::GetConfigUserByLevel(int32_t level) const {
  return FindRecordByIndex<int32_t>("level", level);
}

}  // namespace Vellora::KeyRush
