/*
 * Sends the game's notifications in one fixed style and remembers whether the free-song one has
 * been tapped. Both scheduling methods pass straight on to LocalNotificationAndroid. The tap flag
 * lives in memory and in the preferences: the constructor reads it back, and CheckPnClicked sets
 * both when the plug-in reports that id.
 */
#include "app/notifications/NotificationManager.h"

#include "app/notifications/LocalNotificationAndroid.h"
#include "platform/services/notifications/NotificationPlugin.h"
#include "platform/storage/Preferences.h"

namespace Vellora::Utils {
namespace {

// Scheduled notifications: the game's red, everything on, allowed to wake an idle phone.
constexpr Color32 kScheduleColor{255, 68, 68, 255};
constexpr const char* kScheduleBigIcon = "drawable/notify_icon_small";

}  // namespace

NotificationManager::NotificationManager()
    : freePnClicked(platform::Engine::Current().preferences().GetInt(FREE_SONG_PN_CLICKED, 0) > 0) {}

PNDB NotificationManager::CreatePNDB(int32_t secondsSinceEpoch) {
  PNDB db;
  // The order here becomes the order of pns; the lucky-gift id gets no entry.
  for (int32_t id : {FULL_LIFE_PN_ID, FREE_SONG_PN_ID, DISCOUNT_SONG_PN_ID, OFFLINE_PN_ID}) {
    PN pn;
    pn.id = id;
    db.pns.push_back(pn);
  }
  db.timeCreatedSSE = secondsSinceEpoch;
  return db;
}

void NotificationManager::Schedule(int32_t id, const std::string& title, const std::string& message,
                                   int32_t secondsFromNow) {
  LocalNotificationAndroid::SendNotification(id, int64_t{secondsFromNow}, title, message, kScheduleColor, true, true,
                                             true, kScheduleBigIcon,
                                             LocalNotificationAndroid::ExecuteMode::ExactAndAllowWhileIdle);
}

void NotificationManager::ScheduleRepeating(int32_t id, const std::string& title, const std::string& message,
                                            int32_t secondsFromNow, int32_t intervalInSeconds) {
  LocalNotificationAndroid::SendRepeatingNotification(id, secondsFromNow, intervalInSeconds, title, message,
                                                      kScheduleColor, true, true, true, kScheduleBigIcon);
}

int32_t NotificationManager::CheckPnClicked() {
  platform::NotificationPlugin& plugin = platform::NotificationService::Instance().Plugin();
  const int32_t id = plugin.GetClickedPnId();
  // Cleared after the id is read, even when it is 0 or less, so that one tap is not reported
  // twice.
  plugin.ClearClickedPnId();
  // No tap to handle: the flag and the preferences stay as they are.
  if (id <= 0) return id;
  if (id == FREE_SONG_PN_ID) {
    freePnClicked = true;
    platform::Preferences& prefs = platform::Engine::Current().preferences();
    // Any value above 0 makes the constructor start with freePnClicked set in later runs.
    prefs.SetInt(FREE_SONG_PN_CLICKED, 1);
    prefs.Save();
  }
  return id;
}

}  // namespace Vellora::Utils
