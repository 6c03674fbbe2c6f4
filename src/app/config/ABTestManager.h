#pragma once
// The player's variant of each A/B experiment. Drawn once per installation and kept in the
// preferences; the configuration may override an option for the current run only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"

namespace Vellora::KeyRush {
struct GameConfigModel;
}

namespace Vellora::Utils {

class ABTestManager {
 public:
  static constexpr const char* LEVEL_CONFIG_OPTION = "AB Test - Level Config";
  static constexpr const char* SONG_CONFIG_OPTION = "AB Test - Song Config";
  static constexpr const char* IN_GAME_ACHIEVEMENT_OPTION = "AB Test - In Game Achievement";
  static constexpr const char* INTERSTITIAL_POLICY = "AB Test - Interstitial Policy";
  static constexpr const char* DAY_0_PN = "AB Test - Day 0 Notification";

  static const std::vector<std::string>& LevelConfigNames();
  static const std::vector<std::string>& SongConfigNames();
  static const std::vector<std::string>& InGameAchievementNames();
  static const std::vector<std::string>& InterstitialPolicyNames();
  static const std::vector<std::string>& Day0PnNames();

  static ABTestManager& Instance() { return platform::Engine::Current().Service<ABTestManager>(); }

  // Loads (or draws and stores) the five options, each reported to analytics.
  ABTestManager();

  int32_t LevelConfigOption = 0;
  int32_t SongConfigOption = 0;
  int32_t InGameAchievementOption = 0;
  int32_t InterstitialPolicy = 0;
  int32_t Day0PnOption = 0;

  std::string LevelConfigExtension() const;
  std::string SongConfigExtension() const;
  bool NewInGameAchievementEnabled() const { return InGameAchievementOption > 0; }
  bool OfflinePnEnabled() const { return Day0PnOption == 1 || Day0PnOption == 2; }
  bool FullLifePnEnabled() const { return Day0PnOption == 0 || Day0PnOption == 2; }

  void LogInfo() const;
  void Initialize() const { LogInfo(); }

  // Every override of the configuration that is 0 or more replaces its option for this run; the
  // stored assignment is left as it is.
  void ApplyConfigOverrides(const Vellora::KeyRush::GameConfigModel& configs);

  // The stored option under `key`, or a fresh uniform draw stored there (not flushed) when the
  // stored value is missing or out of range.
  static int32_t LoadOption(std::string_view key, const std::vector<std::string>& names);
  // The variant name, or the index as text when a debug command set it out of range.
  static std::string VariantName(const std::vector<std::string>& names, int32_t option);
};

}  // namespace Vellora::Utils
