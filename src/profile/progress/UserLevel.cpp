/*
 * Turns an amount of experience into a new total and at most one new level on the profile, then
 * lets the menu's bar follow. The record is written before ExpIncreased goes out, because the bar
 * answers that message by reading the profile again through ReadLevelBadge. Both sides work from
 * the same level table, one row per level, and leave things as they are when the row they need is
 * missing.
 */
#include "profile/progress/UserLevel.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "app/analytics/AnalyticsHelper.h"
#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "app/tables/ConfigUserLevel.h"
#include "platform/render/Label.h"
#include "platform/ui/ProgressBar.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/progress/LevelUpProgress.h"

namespace Vellora::Utils {
namespace {

// A level reached: reported with the songs played and the days since the previous level-up,
// which then starts the next count of days.
void LogLevelReached(int32_t level) {
  LevelUpProgress& progress = LevelUpProgress::Instance();
  const std::chrono::sys_days today{LevelUpProgress::Today()};
  // As sys_days the two dates subtract to whole days across month ends: 30 March to 2 April gives
  // 3. The stored date is replaced only after this count has been reported.
  const auto days = (today - std::chrono::sys_days{progress.lastLevelUpDate}).count();
  AnalyticsHelper::Instance().LogLevelUp(level, progress.songs, static_cast<int32_t>(days));
  progress.lastLevelUpDate = LevelUpProgress::Today();
  progress.Save();
}

}  // namespace

std::vector<int32_t> AddExpForUser(ProfileHelper& profile, int32_t expAdd, const KeyRush::ConfigUserLevel* cofigLv) {
  std::vector<int32_t> reached;
  const ProfileHelper::Record& record = profile.RawUserData();
  if (!record || !cofigLv || expAdd <= 0) return reached;
  const auto next = cofigLv->GetConfigUserByLevel(record->level + 1);
  if (!next) return reached;

  int64_t exp = record->totalExp;
  // A row that needs less than 1 to its next level marks the end of the table, so the player can
  // approach it but not enter it.
  const bool canLevelUp = next->ExpNeedtoNextLevel >= 1;
  const bool add = exp <= next->EXPInTotal || canLevelUp;
  // The console may ask for any amount: the total stays a 32-bit number.
  if (add) exp = std::min<int64_t>(exp + expAdd, std::numeric_limits<int32_t>::max());
  if (exp >= next->EXPInTotal && canLevelUp) {
    record->level += 1;
    reached.push_back(record->level);
    const auto after = cofigLv->GetConfigUserByLevel(record->level + 1);
    // With the new row at 100 and the one after at 250, 90 + 200 = 290 reaches the first and is
    // cut to 249, one short of the second. When the row after is the final one, the surplus stays.
    if (after && exp >= after->EXPInTotal && after->ExpNeedtoNextLevel > 0) exp = after->EXPInTotal - 1;
  }
  record->totalExp = static_cast<int32_t>(exp);

  // The message carries the amount asked for, even when the cut above kept less of it.
  if (add && canLevelUp) MessageBus::Annouce(std::make_shared<Message>(MessageBusType::ExpIncreased, expAdd));
  for (int32_t level : reached) LogLevelReached(level);
  return reached;
}

std::optional<LevelBadge> ReadLevelBadge(const ProfileHelper& profile, const KeyRush::ConfigUserLevel* table) {
  if (!table) return std::nullopt;
  const int32_t level = profile.Level();
  const auto row = table->GetConfigUserByLevel(level);
  if (!row) return std::nullopt;
  LevelBadge badge{level, 0};
  // The test also keeps the division from meeting zero. A row starting at 100 and needing 150
  // shows 0.5 for a total of 175; a total below the row's start shows 0.
  if (row->ExpNeedtoNextLevel >= 1) {
    const float gained = static_cast<float>(profile.TotalExp() - row->EXPInTotal);
    badge.progress = std::max(0.f, gained / static_cast<float>(row->ExpNeedtoNextLevel));
  }
  return badge;
}

void LevelBarInMenu::Refresh() {
  if (!ProfileHelper::HasInstance() || !KeyRush::GameManager::HasInstance()) return;
  const auto badge =
      ReadLevelBadge(ProfileHelper::Instance(), KeyRush::GameManager::Instance().LevelConfig().get());
  if (!badge) return;
  if (lbLevel) lbLevel->SetText(std::to_string(badge->level));
  if (progressBar) progressBar->SetValue(badge->progress);
}

void LevelBarInMenu::OnUserDataChanged(const MessagePtr& /*message*/) { Refresh(); }

void LevelBarInMenu::OnEnable() {
  if (!subscribed_) {
    MessageBus& bus = MessageBus::Instance();
    bus.Subscribe(MessageBusType::UserDataChanged, this, &LevelBarInMenu::OnUserDataChanged);
    bus.Subscribe(MessageBusType::ExpIncreased, this, &LevelBarInMenu::OnUserDataChanged);
    subscribed_ = true;
  }
  // Messages sent while the badge was disabled did not reach it, so it catches up here.
  Refresh();
}

void LevelBarInMenu::OnDisable() {
  if (!subscribed_) return;
  // Cleared before the bus is looked for, so the next OnEnable subscribes again even if the bus
  // was already gone.
  subscribed_ = false;
  if (!MessageBus::HasInstance()) return;
  MessageBus& bus = MessageBus::Instance();
  bus.Unsubscribe(MessageBusType::UserDataChanged, this, &LevelBarInMenu::OnUserDataChanged);
  bus.Unsubscribe(MessageBusType::ExpIncreased, this, &LevelBarInMenu::OnUserDataChanged);
}

}  // namespace Vellora::Utils
