/*
 * Works out from stored text records which daily reward is due and which premium song is free
 * today. The constructor loads both: LoadDailyReward sets dayIndex and claimable, and
 * UpdateRewards looks the amounts up in the configs. Claim pays out and writes the record that the
 * next load reads; dayIndex moves on only in that load. Without a GameManager the amounts are left
 * as they were and no free song is set.
 */
#include "profile/daily/DailyRewardManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <limits>
#include <optional>

#include "app/analytics/AnalyticsHelper.h"
#include "app/data/GameManager.h"
#include "app/ports/UiPort.h"
#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/songs/SongManager.h"

namespace Vellora::Utils {
namespace {

using TimePoint = DailyRewardManager::TimePoint;

platform::Preferences& Prefs() { return platform::Engine::Current().preferences(); }
TimePoint Now() { return platform::Engine::Current().clock().Now(); }

std::tm Local(TimePoint when) { return platform::WallClock::Local(when); }

// Accepts a number only when it fills the whole text: "12" gives 12, while "12x", an empty text or
// a value too big for 32 bits gives nothing.
std::optional<int32_t> ParseInt(std::string_view text) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

const KeyRush::GameConfigModel* Configs() {
  return KeyRush::GameManager::HasInstance() ? &KeyRush::GameManager::Instance().GameConfigs() : nullptr;
}

// Without a profile or a list of bought songs the answer is no.
bool IsBought(const std::string& storeID) {
  if (!ProfileHelper::HasInstance()) return false;
  const KeyRush::StringList* bought = ProfileHelper::Instance().ListBoughtSongs();
  return bought && std::find(bought->begin(), bought->end(), storeID) != bought->end();
}

}  // namespace

DailyRewardManager::DailyRewardManager() {
  const auto stored = platform::WallClock::ParseLocal(Prefs().GetString(FIRST_LAUNCH_TIME));
  // tm_year counts from 1900, so 2017 is the first year accepted; a missing, unreadable or earlier
  // date is replaced by the present time.
  if (stored && Local(*stored).tm_year + 1900 > 2016) {
    firstLaunchTime = *stored;
  } else {
    firstLaunchTime = Now();
    Prefs().SetString(FIRST_LAUNCH_TIME, platform::WallClock::FormatLocal(firstLaunchTime));
  }
  LoadDailyReward();
  LoadFreeSong();
}

int32_t DailyRewardManager::ScheduleValue(const std::vector<int32_t>& list, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return 0;
  return list[static_cast<size_t>(index)];
}

// Gives an empty list without configs, otherwise exactly kScheduleDays entries, with 0 where the
// config list is short.
std::vector<int32_t> DailyRewardManager::ScheduleDiamonds() {
  std::vector<int32_t> days;
  if (const auto* configs = Configs())
    for (int32_t i = 0; i < kScheduleDays; ++i) days.push_back(ScheduleValue(configs->dailyrewardDiamonds, i));
  return days;
}

std::vector<int32_t> DailyRewardManager::ScheduleLives() {
  std::vector<int32_t> days;
  if (const auto* configs = Configs())
    for (int32_t i = 0; i < kScheduleDays; ++i) days.push_back(ScheduleValue(configs->dailyrewardLives, i));
  return days;
}

void DailyRewardManager::UpdateRewards() {
  const auto* configs = Configs();
  if (!configs) return;
  // A list shorter than the schedule gives nothing for the steps it lacks.
  diamondsToday = ScheduleValue(configs->dailyrewardDiamonds, dayIndex);
  livesToday = ScheduleValue(configs->dailyrewardLives, dayIndex);
  diamondsTomorrow = ScheduleValue(configs->dailyrewardDiamonds, dayIndex + 1);
  livesTomorrow = ScheduleValue(configs->dailyrewardLives, dayIndex + 1);
}

void DailyRewardManager::StartAgain() {
  dayIndex = 0;
  claimable = true;
  UpdateRewards();
}

void DailyRewardManager::Reset() { StartAgain(); }

void DailyRewardManager::LoadDailyReward() {
  const std::string text = Prefs().GetString(KEY_DAILY_REWARD);
  const size_t split = text.find('_');
  if (text.empty() || split == std::string::npos) {
    StartAgain();
    return;
  }
  const auto last = platform::WallClock::ParseLocal(text.substr(0, split));
  const size_t indexEnd = text.find('_', split + 1);
  // When no second underscore follows, indexEnd is npos and the count is huge; substr cuts it to
  // the end of the text.
  const auto storedIndex = ParseInt(std::string_view(text).substr(split + 1, indexEnd - split - 1));
  if (!last || !storedIndex) {
    // Whatever wrote it, it is no claim: start the week again rather than stop the game.
    platform::Log::Warning("[Daily discount] Unreadable last claim \"" + text + "\"; starting again");
    StartAgain();
    return;
  }
  // Calendar days of the year only, as the claim has always been counted.
  const int days = Local(Now()).tm_yday - Local(*last).tm_yday;
  // The time of day plays no part: a claim at 23:50 is one day old at 00:10.
  if (days < 0) {
    platform::Log::Info("[Daily discount] Hack detected. Congratulation ;). Enjoy your gift.");
    StartAgain();
  } else if (days == 0) {
    claimable = false;
    dayIndex = 0;
    UpdateRewards();
  } else if (days == 1) {
    claimable = true;
    // One day later the schedule moves on: a stored 2 gives 3. After the last day, or from a
    // negative stored index, it goes back to 0.
    const int32_t next = *storedIndex + 1;
    dayIndex = next >= kScheduleDays || next < 0 ? 0 : next;
    UpdateRewards();
  } else {
    // A missed day loses the place in the schedule, and day 0 can be claimed at once.
    StartAgain();
  }
}

void DailyRewardManager::CheckToday() {
  if (!claimable) return;
  // UpdateRewards leaves the amounts alone while there are no configs, so a zero here is looked up
  // once more before the popup opens.
  if (diamondsToday == 0) UpdateRewards();
  KeyRush::UiPort::Instance().OpenPopup(kRewardPopup);
}

void DailyRewardManager::ClaimToday() { Claim(1); }

void DailyRewardManager::ClaimX2Today() { Claim(2); }

// The factor applies to diamonds only: with 20 diamonds and 1 life due, a factor of 2 pays 40 and
// 1.
void DailyRewardManager::Claim(int32_t diamondFactor) {
  if (!claimable) return;
  // Cleared before the payout, so a second call, even from within it, pays nothing.
  claimable = false;
  ProfileHelper& profile = ProfileHelper::Instance();
  // Lives first: the diamond change saves the profile, lives and all.
  profile.SetCurrentLife(profile.CurrentLife() + livesToday);
  profile.SetCurrentDiamond(profile.CurrentDiamond() + diamondFactor * diamondsToday);
  // Time, underscore, index: LoadDailyReward splits this at the first underscore, so the time text
  // must hold none.
  const std::string claim = platform::WallClock::FormatLocal(Now()) + "_" + std::to_string(dayIndex);
  Prefs().SetString(KEY_DAILY_REWARD, claim);
  Prefs().Save();
  AnalyticsHelper::Instance().LogClaimDailyReward(claim);
}

void DailyRewardManager::LoadFreeSong() {
  // Cleared first, so every early return below leaves no free song.
  freeSongLimitedTime = nullptr;
  const KeyRush::GameManager* game = KeyRush::GameManager::HasInstance() ? &KeyRush::GameManager::Instance() : nullptr;
  if (!game || !game->StoreData()) {
    platform::Log::Info("[Free song] Something went wrong");
    return;
  }
  const std::string text = Prefs().GetString(FREE_SONG_LIMITED_TIME);
  const size_t split = text.find('_');
  if (text.empty() || split == std::string::npos) {
    platform::Log::Info("[Free song] First free song");
    return;
  }
  const auto start = platform::WallClock::ParseLocal(text.substr(0, split));
  if (!start) {
    platform::Log::Warning("[Free song] Unreadable free song record \"" + text + "\"");
    return;
  }
  freeSongStartTime = *start;
  const std::tm started = Local(*start);
  const std::tm today = Local(Now());
  // The year is compared too, or the same day a year later would count as today.
  if (started.tm_yday != today.tm_yday || started.tm_year != today.tm_year) {
    platform::Log::Info("[Free song] A new day has come with another free song");
    return;
  }

  // The record is start "_" storeID ["_" seconds]. Store ids have underscores of their own, so the
  // whole rest names the song when one has that id; otherwise a last part that is a number is the
  // free period.
  const std::vector<KeyRush::SongPtr>& premium = game->StoreData()->listPremiumSongs;
  const std::string rest = text.substr(split + 1);
  std::string storeID = rest;
  std::optional<int32_t> seconds;
  KeyRush::SongPtr song = SongManager::FindSong(rest, premium);
  const size_t last = rest.rfind('_');
  if (!song && last != std::string::npos) {
    // If no song is called "red_moon_3600", the tail 3600 becomes the period and "red_moon" is
    // looked up.
    if (const auto tail = ParseInt(std::string_view(rest).substr(last + 1))) {
      storeID = rest.substr(0, last);
      seconds = tail;
      song = SongManager::FindSong(storeID, premium);
    }
  }
  // The configured hours come from a file: in 64 bits, and held to what the period field can count.
  const int64_t configured = std::clamp<int64_t>(int64_t{game->GameConfigs().freeSongHours} * 3600, 0,
                                                 std::numeric_limits<int32_t>::max());
  // A positive stored period wins; otherwise 2 configured hours give 7200.
  freeSongSeconds = seconds && *seconds > 0 ? *seconds : static_cast<int32_t>(configured);
  freeSongLimitedTime = song;
  // Only logged: a bought song stays set as the free one.
  if (song && IsBought(song->storeID)) platform::Log::Info("[Free song] Free song today already bought");
}

int32_t DailyRewardManager::FreeSongSecondsRemaining() const {
  // Goes negative once the period is over: 3600 less 4000 elapsed gives -400.
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Now() - freeSongStartTime).count();
  return static_cast<int32_t>(std::clamp<int64_t>(freeSongSeconds - elapsed, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

nlohmann::ordered_json DailyRewardManager::StateJson() const {
  nlohmann::ordered_json state;
  state["dayIndex"] = dayIndex;
  state["claimable"] = claimable;
  state["diamondsToday"] = diamondsToday;
  state["livesToday"] = livesToday;
  state["diamondsTomorrow"] = diamondsTomorrow;
  state["livesTomorrow"] = livesTomorrow;
  state["lastClaim"] = Prefs().GetString(KEY_DAILY_REWARD);
  state["freeSong"] = freeSongLimitedTime ? nlohmann::ordered_json(freeSongLimitedTime->storeID) : nullptr;
  state["freeSongSecondsRemaining"] = freeSongLimitedTime ? FreeSongSecondsRemaining() : 0;
  return state;
}

}  // namespace Vellora::Utils
