/*
 * Assigns this player a variant in each of five experiments and keeps the choice as an index in
 * the preferences. The constructor loads or draws every option and logs it to analytics;
 * ApplyConfigOverrides may then replace options in memory. The name lists turn an index into text
 * for analytics, the log and the file name extensions.
 */
#include "app/config/ABTestManager.h"

#include "app/analytics/AnalyticsHelper.h"
#include "app/config/GameConfigModel.h"
#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"

namespace Vellora::Utils {
namespace {

// For the level names, option 2 gives "B" and option 0 gives an empty string. An index past the
// end, which an override can set, also gives an empty string.
std::string Extension(const std::vector<std::string>& names, int32_t option) {
  // The first variant is the control group and adds nothing to file names.
  if (option <= 0 || option >= static_cast<int32_t>(names.size())) return "";
  return names[static_cast<size_t>(option)];
}

}  // namespace

// The preferences store a position in this list, so reordering the names would move existing
// players to another variant. The same holds for the lists below.
const std::vector<std::string>& ABTestManager::LevelConfigNames() {
  static const std::vector<std::string> names{"Normal", "A", "B"};
  return names;
}
const std::vector<std::string>& ABTestManager::SongConfigNames() {
  static const std::vector<std::string> names{"Normal", "A", "B", "C", "D"};
  return names;
}
const std::vector<std::string>& ABTestManager::InGameAchievementNames() {
  static const std::vector<std::string> names{"A", "B"};
  return names;
}
const std::vector<std::string>& ABTestManager::InterstitialPolicyNames() {
  static const std::vector<std::string> names{"Normal", "Skip 1st", "Skip 1 in 2", "Skip 2 in 3"};
  return names;
}
const std::vector<std::string>& ABTestManager::Day0PnNames() {
  static const std::vector<std::string> names{"A", "B", "C"};
  return names;
}

ABTestManager::ABTestManager()
    : LevelConfigOption(LoadOption(LEVEL_CONFIG_OPTION, LevelConfigNames())),
      SongConfigOption(LoadOption(SONG_CONFIG_OPTION, SongConfigNames())),
      InGameAchievementOption(LoadOption(IN_GAME_ACHIEVEMENT_OPTION, InGameAchievementNames())),
      InterstitialPolicy(LoadOption(INTERSTITIAL_POLICY, InterstitialPolicyNames())),
      Day0PnOption(LoadOption(DAY_0_PN, Day0PnNames())) {}

// Needs a current engine, since the preferences and the random source come from it.
int32_t ABTestManager::LoadOption(std::string_view key, const std::vector<std::string>& names) {
  platform::Engine& engine = platform::Engine::Current();
  const int32_t count = static_cast<int32_t>(names.size());
  int32_t option = engine.preferences().GetInt(key, -1);
  // A missing key reads as -1 and leads to a draw. So does a stored index that no longer fits,
  // such as 4 after a list shrinks to three names.
  if (option < 0 || option >= count) {
    option = engine.random().Range(0, count);
    // Stored so that later runs find the same variant instead of drawing again.
    engine.preferences().SetInt(key, option);
  }
  // Logged on every load, not just on the first draw, and before overrides are applied, so it
  // reports the stored option.
  AnalyticsHelper::Instance().LogABTest(std::string(key), names[static_cast<size_t>(option)]);
  return option;
}

// An index without a name is shown as its number, so an override of 7 reads "7" in the log.
std::string ABTestManager::VariantName(const std::vector<std::string>& names, int32_t option) {
  if (option < 0 || option >= static_cast<int32_t>(names.size())) return std::to_string(option);
  return names[static_cast<size_t>(option)];
}

std::string ABTestManager::LevelConfigExtension() const { return Extension(LevelConfigNames(), LevelConfigOption); }
std::string ABTestManager::SongConfigExtension() const { return Extension(SongConfigNames(), SongConfigOption); }

void ABTestManager::LogInfo() const {
  platform::Log::Info("Level Config: " + VariantName(LevelConfigNames(), LevelConfigOption));
  platform::Log::Info("Song Config: " + VariantName(SongConfigNames(), SongConfigOption));
  platform::Log::Info("Interstitial Policy: " + VariantName(InterstitialPolicyNames(), InterstitialPolicy));
  platform::Log::Info("In game achievement: " + VariantName(InGameAchievementNames(), InGameAchievementOption));
  platform::Log::Info("Day 0 notification: " + VariantName(Day0PnNames(), Day0PnOption));
}

// A negative field keeps the current option, while 0 is a real override that selects the first
// variant. The upper end is not checked, which is why the name lookups test the range themselves.
// Nothing is written to the preferences, so the player's own option returns on the next load once
// the override is gone.
void ABTestManager::ApplyConfigOverrides(const Vellora::KeyRush::GameConfigModel& configs) {
  if (configs.songConfigOverride >= 0) SongConfigOption = configs.songConfigOverride;
  if (configs.levelConfigOverride >= 0) LevelConfigOption = configs.levelConfigOverride;
  if (configs.inGameAchievementOverride >= 0) InGameAchievementOption = configs.inGameAchievementOverride;
  if (configs.interstitialPolicy >= 0) InterstitialPolicy = configs.interstitialPolicy;
  if (configs.day0NotificationOverride >= 0) Day0PnOption = configs.day0NotificationOverride;
}

}  // namespace Vellora::Utils
