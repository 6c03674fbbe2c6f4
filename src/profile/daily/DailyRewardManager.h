#pragma once
// The daily reward: once per calendar day the player claims diamonds and lives from a seven-step
// schedule; consecutive days advance through it and a missed day starts it again. Also the free
// song of the day: a premium song playable for a limited time, restored from its stored record.
// Created once the catalogue has loaded; the claim state is recomputed on every return from the
// background, not at midnight.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/WallClock.h"
#include "song/catalog/SongDataModel.h"

namespace Vellora::Utils {

class DailyRewardManager {
 public:
  using TimePoint = platform::WallClock::TimePoint;

  static constexpr const char* KEY_DAILY_REWARD = "DailyReward";
  static constexpr const char* FIRST_LAUNCH_TIME = "First Launch Time";
  static constexpr const char* FREE_SONG_LIMITED_TIME = "Free song limited time";
  static constexpr const char* kRewardPopup = "Reward_";
  static constexpr int32_t kScheduleDays = 7;

  static DailyRewardManager& Instance() { return platform::Engine::Current().Service<DailyRewardManager>(); }

  // Reads the first launch time (storing it on the first launch), the claim state and the free song.
  DailyRewardManager();

  // Today's step and whether it can be claimed, from the stored last claim.
  void LoadDailyReward();
  // Today's and tomorrow's rewards from the schedule; nothing without configuration.
  void UpdateRewards();
  // Opens the reward popup when today's reward is still to be claimed.
  void CheckToday();
  // Pays today's reward once and stores the claim at once. The doubled claim doubles diamonds only.
  void ClaimToday();
  void ClaimX2Today();
  void Reset();

  int32_t DayIndex() const { return dayIndex; }
  bool Claimable() const { return claimable; }
  int32_t DiamondsToday() const { return diamondsToday; }
  int32_t LivesToday() const { return livesToday; }
  int32_t DiamondsTomorrow() const { return diamondsTomorrow; }
  int32_t LivesTomorrow() const { return livesTomorrow; }
  TimePoint FirstLaunchTime() const { return firstLaunchTime; }

  // Today's free song, or null.
  const KeyRush::SongPtr& FreeSongLimitedTime() const { return freeSongLimitedTime; }
  TimePoint FreeSongStartTime() const { return freeSongStartTime; }
  int32_t FreeSongMaxSeconds() const { return freeSongSeconds; }
  // May be negative once the free period is over.
  int32_t FreeSongSecondsRemaining() const;

  // The schedule's value at `index`; 0 where the list is too short.
  static int32_t ScheduleValue(const std::vector<int32_t>& list, int32_t index);
  // Schedule values of every step, for a view of the whole week.
  static std::vector<int32_t> ScheduleDiamonds();
  static std::vector<int32_t> ScheduleLives();

  // For the state report: the claim state, the rewards and the free song.
  nlohmann::ordered_json StateJson() const;

 private:
  void Claim(int32_t diamondFactor);
  void LoadFreeSong();
  void StartAgain();

  int32_t dayIndex = 0;
  bool claimable = false;
  int32_t diamondsToday = 0;
  int32_t livesToday = 0;
  int32_t diamondsTomorrow = 0;
  int32_t livesTomorrow = 0;
  TimePoint firstLaunchTime{};
  KeyRush::SongPtr freeSongLimitedTime;
  TimePoint freeSongStartTime{};
  int32_t freeSongSeconds = 0;
};

}  // namespace Vellora::Utils
