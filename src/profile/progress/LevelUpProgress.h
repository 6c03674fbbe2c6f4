#pragma once
// Running totals of what the player has done and spent since the last level-up, kept in the
// preferences under readable keys. Loaded when first asked for.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Engine.h"

namespace Vellora::Utils {

class LevelUpProgress {
 public:
  static constexpr const char* kSongs = "Level Up Progress - Songs";
  static constexpr const char* kNormalSongs = "Level Up Progress - Normal Songs";
  static constexpr const char* kPremiumSongs = "Level Up Progress - Premium Songs";
  static constexpr const char* kNormalBattles = "Level Up Progress - Normal Battles";
  static constexpr const char* kFriendBattles = "Level Up Progress - Friend Battles";
  static constexpr const char* kPaid4Songs = "Level Up Progress - Paid 4 Songs";
  static constexpr const char* kPaid4Lives = "Level Up Progress - Paid 4 Lives";
  static constexpr const char* kPaid4Continue = "Level Up Progress - Paid 4 Continue";
  static constexpr const char* kDays = "Level Up Progress - Days";

  static LevelUpProgress& Instance() { return platform::Engine::Current().Service<LevelUpProgress>(); }

  LevelUpProgress() { Reload(); }

  int32_t songs = 0;
  int32_t normalSongs = 0;
  int32_t premiumSongs = 0;
  int32_t normalBattles = 0;
  int32_t friendBattles = 0;
  int32_t paid4Songs = 0;  // diamonds
  int32_t paid4Lives = 0;
  int32_t paid4Continue = 0;  // diamonds
  std::chrono::year_month_day lastLevelUpDate{};

  // Diamonds spent on a song or a continue; saved at once.
  void OnSongPurchased(int32_t diamonds);
  void OnContinuePurchased(int32_t diamonds);
  // Writes all nine keys into the preferences (they reach the disk with the preferences' next save).
  void Save() const;
  // Reads them again; a date that does not read as "yyyy-MM-dd" is today.
  void Reload();

  // The local calendar date of the game's clock.
  static std::chrono::year_month_day Today();
  static std::string FormatDate(std::chrono::year_month_day date);
  static std::optional<std::chrono::year_month_day> ParseDate(const std::string& text);
};

}  // namespace Vellora::Utils
