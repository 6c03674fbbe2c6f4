#pragma once
// What a finished battle brings besides the rating: the battle counters of the level-up progress,
// a day's battle reward (the configuration's dailyBattleRewardAmount diamonds once its
// dailyBattlesForReward-th battle of the day is done), and experience by the configuration's
// battleExpFactors (won, draw, lost, left) times the score. All through the profile's own operations.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Vellora::KeyRush {

// The preference holding today's battles: "yyyy-MM-dd:count".
inline constexpr const char* kDailyBattlesPreference = "DailyBattles";

struct DailyBattleCount {
  std::string stored;   // the preference's new value
  int32_t diamonds = 0; // the reward this battle earned (0 but on the day's reward battle)
};
// Counts one more battle on `today` ("yyyy-MM-dd") after `stored`; a count of another day starts over.
DailyBattleCount CountDailyBattle(const std::string& stored, const std::string& today, int32_t forReward,
                                  int32_t amount);

enum class BattleOutcome { Won = 0, Draw = 1, Lost = 2, Left = 3 };
int32_t BattleExperience(int32_t score, BattleOutcome outcome, const std::vector<float>& factors);

// Applies all of it to the player's profile and preferences; returns the diamonds paid.
int32_t ApplyBattleRewards(bool friendBattle, int32_t score, BattleOutcome outcome);

// The player's battle record as the profile and preferences hold it: wins, losses, rating,
// experience and today's battles ("yyyy-MM-dd:count", empty before the first).
nlohmann::ordered_json BattleRecordState();

}  // namespace Vellora::KeyRush
