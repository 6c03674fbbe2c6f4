/*
 * Pays out a finished battle. ApplyBattleRewards updates the counters, then lets two pure helpers
 * work out the day's reward and the experience, and books both on the profile. The day's count
 * lives in a preference as text, so it survives a restart and starts over by itself once the date
 * in it differs.
 */
#include "gameplay/battle/BattleRewards.h"

#include <charconv>
#include <cmath>

#include "app/data/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/storage/Preferences.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/progress/LevelUpProgress.h"
#include "profile/progress/UserLevel.h"

namespace Vellora::KeyRush {

// With forReward 3, a stored count of 2 for today becomes 3 and pays `amount`; the next battle
// makes it 4 and pays nothing, since the test is equality. A forReward of 0 or less turns the
// reward off.
DailyBattleCount CountDailyBattle(const std::string& stored, const std::string& today, int32_t forReward,
                                  int32_t amount) {
  int32_t count = 0;
  if (stored.size() > today.size() && stored.compare(0, today.size(), today) == 0 && stored[today.size()] == ':') {
    const char* digits = stored.data() + today.size() + 1;
    // An unreadable or negative count restarts at 0, so this battle becomes the day's first.
    if (std::from_chars(digits, stored.data() + stored.size(), count).ec != std::errc{} || count < 0) count = 0;
  }
  ++count;
  DailyBattleCount out;
  out.stored = today + ":" + std::to_string(count);
  if (forReward > 0 && count == forReward) out.diamonds = std::max(0, amount);
  return out;
}

// The outcome's enum value indexes `factors`, so the configured order must match BattleOutcome. A
// missing factor gives 0; a score of 1001 at 0.5 gives 500.5, rounded to 501.
int32_t BattleExperience(int32_t score, BattleOutcome outcome, const std::vector<float>& factors) {
  const auto i = static_cast<size_t>(outcome);
  if (i >= factors.size() || score <= 0) return 0;
  return static_cast<int32_t>(std::lround(score * std::max(0.f, factors[i])));
}

// Call once per battle: each call counts another battle and adds experience again.
int32_t ApplyBattleRewards(bool friendBattle, int32_t score, BattleOutcome outcome) {
  const GameConfigModel& config = GameManager::Instance().GameConfigs();
  Utils::LevelUpProgress& progress = Utils::LevelUpProgress::Instance();
  ++(friendBattle ? progress.friendBattles : progress.normalBattles);
  progress.Save();

  platform::Preferences& prefs = platform::Engine::Current().preferences();
  const DailyBattleCount day =
      CountDailyBattle(prefs.GetString(kDailyBattlesPreference, ""), Utils::LevelUpProgress::FormatDate(Utils::LevelUpProgress::Today()),
                       config.dailyBattlesForReward, config.dailyBattleRewardAmount);
  prefs.SetString(kDailyBattlesPreference, day.stored);

  Utils::ProfileHelper& profile = Utils::ProfileHelper::Instance();
  if (day.diamonds > 0) profile.SetCurrentDiamond(profile.CurrentDiamond() + day.diamonds);
  if (const int32_t exp = BattleExperience(score, outcome, config.battleExpFactors); exp > 0)
    Utils::AddExpForUser(profile, exp, GameManager::Instance().LevelConfig().get());
  profile.MarkUserDataChanged();
  return day.diamonds;
}

// The stored text is returned as it is, so before the day's first battle it can still carry an
// earlier date.
nlohmann::ordered_json BattleRecordState() {
  const Utils::ProfileHelper& profile = Utils::ProfileHelper::Instance();
  return {{"wins", profile.Wins()},
          {"loses", profile.Loses()},
          {"battleRating", profile.BattleRating()},
          {"totalExp", profile.TotalExp()},
          {"dailyBattles", platform::Engine::Current().preferences().GetString(kDailyBattlesPreference, "")}};
}

}  // namespace Vellora::KeyRush
