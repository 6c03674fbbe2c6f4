/*
 * Checks the path from NotificationManager and LocalNotificationAndroid down to the notification
 * plug-in, which records each call with its arguments. Tests schedule or cancel something and
 * compare the recorded request, mainly for unit conversion, defaults and argument order. The rest
 * covers the way back: the id of a clicked notification is read from the plug-in, and a click on
 * the free song one is remembered in preferences. The last test looks at the schedule record and
 * its JSON form.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <variant>

#include "app/notifications/LocalNotificationAndroid.h"
#include "app/notifications/NotificationManager.h"
#include "platform/services/notifications/NotificationPlugin.h"
#include "platform/storage/Preferences.h"
#include "support/EngineFixture.h"

namespace {

using platform::LocalNotificationPlugin;
using platform::NotificationRequest;
using platform::RepeatingNotificationRequest;
using Vellora::Utils::Color32;
using Vellora::Utils::LocalNotificationAndroid;
using Vellora::Utils::NotificationManager;

class NotificationsTest : public testing_support::EngineFixture {
 protected:
  LocalNotificationPlugin& plugin() { return *platform::NotificationService::Instance().Local(); }
  const LocalNotificationPlugin::Call& OnlyCall() {
    // EXPECT is used because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(plugin().Calls().size(), 1u);
    return plugin().Calls().back();
  }
};

TEST_F(NotificationsTest, ScheduledNotificationReachesThePluginWithEveryArgumentInOrder) {
  NotificationManager::Instance().Schedule(NotificationManager::FULL_LIFE_PN_ID, "Lives", "Your lives are full", 90);
  const auto& call = OnlyCall();
  EXPECT_EQ(call.method, "SetNotification");
  // The delay goes in as 90 seconds and arrives as 90000 ms. The message text fills two fields in
  // a row, and the three ones after it are switches that are on. Whole requests are compared, so a
  // swapped or shifted argument shows up.
  NotificationRequest expected{1,
                               90000,
                               "Lives",
                               "Your lives are full",
                               "Your lives are full",
                               1,
                               1,
                               1,
                               "drawable/notify_icon_small",
                               "notify_icon_small",
                               0xFF4444,
                               2,
                               LocalNotificationAndroid::kMainActivityClassName};
  EXPECT_EQ(std::get<NotificationRequest>(call.args), expected);
}

TEST_F(NotificationsTest, RepeatingNotificationCarriesItsIntervalInMilliseconds) {
  NotificationManager::Instance().ScheduleRepeating(NotificationManager::OFFLINE_PN_ID, "Key Rush", "Come back", 15,
                                                    NotificationManager::SECONDS_IN_A_DAY);
  const auto& call = OnlyCall();
  EXPECT_EQ(call.method, "SetRepeatingNotification");
  // Both times are converted: a first delay of 15 s becomes 15000 ms, and a day of 86400 s becomes
  // 86400000 ms.
  RepeatingNotificationRequest expected{4,          15000, "Key Rush", "Come back", "Come back", 86400000, 1, 1, 1,
                                        "drawable/notify_icon_small", "notify_icon_small", 0xFF4444,
                                        LocalNotificationAndroid::kMainActivityClassName};
  EXPECT_EQ(std::get<RepeatingNotificationRequest>(call.args), expected);
}

TEST_F(NotificationsTest, PlainNotificationTakesTheWholeSecondsOfItsDelayInWhiteAndInexact) {
  // 90900 ms is cut down to 90 whole seconds and sent as 90000 ms, so the fraction is lost rather
  // than rounded up.
  LocalNotificationAndroid::SendNotification(7, std::chrono::milliseconds(90900), "t", "m");
  const auto& request = std::get<NotificationRequest>(OnlyCall().args);
  EXPECT_EQ(request.delayMs, 90000);
  EXPECT_EQ(request.color, 0xFFFFFF);
  EXPECT_EQ(request.executeMode, 0);
  EXPECT_EQ(request.bigIcon, "");
  // Each switch is sent as 0 or 1, so a sum of 3 means that all three are on by default.
  EXPECT_EQ(request.sound + request.vibrate + request.lights, 3);
}

TEST_F(NotificationsTest, SwitchesOffAndColourReachThePlugin) {
  // The switches are given as off, on, off, so that exchanging neighbours would be noticed. The
  // colour channels differ for the same reason: 0x12, 0x34 and 0x56 pack into 0x123456 with red on
  // top.
  LocalNotificationAndroid::SendNotification(3, int64_t{20}, "t", "m", Color32{0x12, 0x34, 0x56, 0}, false, true,
                                             false, "big", LocalNotificationAndroid::ExecuteMode::Exact);
  const auto& request = std::get<NotificationRequest>(OnlyCall().args);
  EXPECT_EQ(request.color, 0x123456);  // alpha dropped
  EXPECT_EQ(request.sound, 0);
  EXPECT_EQ(request.vibrate, 1);
  EXPECT_EQ(request.lights, 0);
  EXPECT_EQ(request.executeMode, 1);
}

TEST_F(NotificationsTest, CancelIsRecordedWithItsId) {
  NotificationManager::Instance().Schedule(NotificationManager::FREE_SONG_PN_ID, "a", "b", 60);
  LocalNotificationAndroid::CancelNotification(NotificationManager::FREE_SONG_PN_ID);
  // Cancelling adds a call to the record and does not erase the earlier one, so the cancellation
  // is the second entry.
  ASSERT_EQ(plugin().Calls().size(), 2u);
  EXPECT_EQ(plugin().Calls()[1].method, "CancelNotification");
  // A cancel call carries just the id, here 2 for the free song notification.
  EXPECT_EQ(std::get<int32_t>(plugin().Calls()[1].args), 2);
}

TEST_F(NotificationsTest, LaunchFromTheFreeSongNotificationIsDetectedOnceAndRemembered) {
  plugin().SetClickedPnId(NotificationManager::FREE_SONG_PN_ID);
  NotificationManager& manager = NotificationManager::Instance();
  // The waiting click has no effect until CheckPnClicked asks the plug-in for it.
  EXPECT_FALSE(manager.freePnClicked);
  EXPECT_EQ(manager.CheckPnClicked(), 2);
  EXPECT_TRUE(manager.freePnClicked);
  // The mark is also stored as 1 in preferences, which is what the check after the restart depends
  // on.
  EXPECT_EQ(engine().preferences().GetInt(NotificationManager::FREE_SONG_PN_CLICKED), 1);
  // The plug-in forgets the id once it has been asked.
  EXPECT_LE(manager.CheckPnClicked(), 0);

  // Written through: a later launch starts with the mark set.
  RestartEngine();
  EXPECT_TRUE(NotificationManager::Instance().freePnClicked);
}

TEST_F(NotificationsTest, LaunchFromAnotherNotificationLeavesTheFreeSongMarkAlone) {
  plugin().SetClickedPnId(NotificationManager::FULL_LIFE_PN_ID);
  EXPECT_EQ(NotificationManager::Instance().CheckPnClicked(), 1);
  EXPECT_FALSE(NotificationManager::Instance().freePnClicked);
  // The key must be absent altogether, not merely 0, after a click on a different notification.
  EXPECT_FALSE(engine().preferences().HasKey(NotificationManager::FREE_SONG_PN_CLICKED));
}

TEST_F(NotificationsTest, NormalLaunchReportsNoNotification) {
  // Zero or less means that no notification started the game; real ids begin at 1.
  EXPECT_LE(NotificationManager::Instance().CheckPnClicked(), 0);
  EXPECT_TRUE(NotificationManager::Instance().appPaused);
  // Resuming without a clicked notification gives false.
  EXPECT_FALSE(NotificationManager::Instance().OnAppResume());
}

TEST_F(NotificationsTest, ScheduleRecordHoldsTheFourPlannedNotifications) {
  auto db = NotificationManager::CreatePNDB(1700000000);
  ASSERT_EQ(db.pns.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // The ids run from 1 while the list starts at index 0, so entry i holds id i + 1, and nothing
    // is marked as scheduled yet.
    EXPECT_EQ(db.pns[static_cast<size_t>(i)].id, i + 1);
    EXPECT_FALSE(db.pns[static_cast<size_t>(i)].scheduled);
  }
  EXPECT_EQ(db.timeCreatedSSE, 1700000000);
  // Stored as JSON with the field names; a missing key keeps its default.
  nlohmann::json j = db;
  EXPECT_EQ(j["pns"][1]["id"], 2);
  // Just one field is given; the others must come from the defaults instead of making the parse
  // fail, so scheduleType ends up as NONE.
  auto back = nlohmann::json::parse(R"({"timeCreatedSSE":5})").get<Vellora::Utils::PNDB>();
  EXPECT_EQ(back.timeCreatedSSE, 5);
  EXPECT_EQ(back.scheduleType, Vellora::Utils::ScheduleType::NONE);
}

}  // namespace
