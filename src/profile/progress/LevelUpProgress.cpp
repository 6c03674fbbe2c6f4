/*
 * Keeps the totals in memory and copies them to and from the engine's preferences. Construction
 * loads them through Reload, and the purchase methods add to a total and call Save themselves.
 * Code that changes the other public fields directly must call Save, or the next Reload discards
 * the change.
 */
#include "profile/progress/LevelUpProgress.h"

#include <cstdio>
#include <ctime>

#include "platform/storage/Preferences.h"

namespace Vellora::Utils {
namespace {

platform::Preferences& Prefs() { return platform::Engine::Current().preferences(); }

}  // namespace

std::chrono::year_month_day LevelUpProgress::Today() {
  const std::tm now = platform::Engine::Current().clock().LocalNow();
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January 2024.
  return std::chrono::year_month_day{std::chrono::year{now.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(now.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(now.tm_mday)}};
}

std::string LevelUpProgress::FormatDate(std::chrono::year_month_day date) {
  char text[16];
  // Zero padding gives 2024-03-05 for 5 March, a form ParseDate reads back.
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::optional<std::chrono::year_month_day> LevelUpProgress::ParseDate(const std::string& text) {
  int y = 0;
  unsigned m = 0, d = 0;
  char tail = 0;
  // The extra %c catches trailing text: "2024-03-05x" converts four items and "2024-03" only two,
  // and both are refused.
  if (std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // The field widths still let through dates such as 2023-02-30, which ok() rejects.
  if (!date.ok()) return std::nullopt;
  return date;
}

void LevelUpProgress::OnSongPurchased(int32_t diamonds) {
  paid4Songs += diamonds;
  Save();
}

void LevelUpProgress::OnContinuePurchased(int32_t diamonds) {
  paid4Continue += diamonds;
  Save();
}

void LevelUpProgress::Save() const {
  platform::Preferences& prefs = Prefs();
  prefs.SetInt(kSongs, songs);
  prefs.SetInt(kNormalSongs, normalSongs);
  prefs.SetInt(kPremiumSongs, premiumSongs);
  prefs.SetInt(kNormalBattles, normalBattles);
  prefs.SetInt(kFriendBattles, friendBattles);
  prefs.SetInt(kPaid4Songs, paid4Songs);
  prefs.SetInt(kPaid4Lives, paid4Lives);
  prefs.SetInt(kPaid4Continue, paid4Continue);
  prefs.SetString(kDays, FormatDate(lastLevelUpDate));
}

void LevelUpProgress::Reload() {
  const platform::Preferences& prefs = Prefs();
  songs = prefs.GetInt(kSongs, 0);
  normalSongs = prefs.GetInt(kNormalSongs, 0);
  premiumSongs = prefs.GetInt(kPremiumSongs, 0);
  normalBattles = prefs.GetInt(kNormalBattles, 0);
  friendBattles = prefs.GetInt(kFriendBattles, 0);
  paid4Songs = prefs.GetInt(kPaid4Songs, 0);
  paid4Lives = prefs.GetInt(kPaid4Lives, 0);
  paid4Continue = prefs.GetInt(kPaid4Continue, 0);
  // The fallback date stays in memory until the next Save, so a later Reload without one takes
  // that day's date instead.
  lastLevelUpDate = ParseDate(prefs.GetString(kDays)).value_or(Today());
}

}  // namespace Vellora::Utils
