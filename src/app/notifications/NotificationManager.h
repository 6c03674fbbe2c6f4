#pragma once
// The game's local notifications: one-off and repeating notifications through the Android
// plug-in, and on return to the game, which notification (if any) the player opened it from.
// The schedule records are kept ready for a planner; nothing schedules notifications yet.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files/JsonFields.h"

#include "platform/core/Engine.h"

namespace Vellora::Utils {

enum class ScheduleType : int32_t { NONE = 0, FREE_PREMIUM_SONG = 1, DISCOUNT_PREMIUM_SONG = 2 };

// One planned notification; times in seconds since the Unix epoch.
struct PN {
  int32_t id = 0;
  int32_t targetTimeSSE = 0;
  int32_t scheduleTimeSSE = 0;
  int32_t count = 0;
  bool scheduled = false;
};
KEYRUSH_JSON_RECORD(PN, id, targetTimeSSE, scheduleTimeSSE, count, scheduled)

// The schedule record, meant for the file "pn.db".
struct PNDB {
  ScheduleType scheduleType = ScheduleType::NONE;
  int32_t dailyScheduleHour = 0;
  std::vector<PN> pns = [] {
    std::vector<PN> list;
    list.reserve(2);
    return list;
  }();
  int32_t timeCreatedSSE = 0;
  bool freePnClicked = false;
  bool offlineOnScheduled = false;
};
KEYRUSH_JSON_RECORD(PNDB, scheduleType, dailyScheduleHour, pns, timeCreatedSSE,
                                                freePnClicked, offlineOnScheduled)

class NotificationManager {
 public:
  static constexpr int32_t FULL_LIFE_PN_ID = 1;
  static constexpr int32_t FREE_SONG_PN_ID = 2;
  static constexpr int32_t DISCOUNT_SONG_PN_ID = 3;
  static constexpr int32_t OFFLINE_PN_ID = 4;
  static constexpr int32_t LUCKY_GIFT_PN_ID = 5;
  static constexpr int32_t SECONDS_IN_A_DAY = 86400;
  static constexpr int32_t MIN_WAIT_SECONDS = 15;
  static constexpr int32_t MIN_PN_INTERTAL = 3600;
  static constexpr const char* PNDB_FILE = "pn.db";
  static constexpr const char* FREE_SONG_PN_CLICKED = "Free Song Notification Clicked";

  static NotificationManager& Instance() { return platform::Engine::Current().Service<NotificationManager>(); }

  NotificationManager();

  bool appPaused = true;
  bool freePnClicked = false;

  // Entries for the full-life, free-song, discount and offline notifications, none scheduled.
  static PNDB CreatePNDB(int32_t secondsSinceEpoch);

  void Schedule(int32_t id, const std::string& title, const std::string& message, int32_t secondsFromNow);
  void ScheduleRepeating(int32_t id, const std::string& title, const std::string& message, int32_t secondsFromNow,
                         int32_t intervalInSeconds);
  // The id of the notification that opened the game (asked once: the plug-in forgets it), or 0 or
  // less when none did. Opening from the free-song notification is remembered for good.
  int32_t CheckPnClicked();

  void Reschedule() {}
  void OnAppPause() {}
  bool OnAppResume() { return false; }
};

}  // namespace Vellora::Utils
