/*
 * Turns notification calls given in seconds into requests and hands them to the platform's
 * notification plug-in. The one-off and the repeating send share a template that fills the common
 * fields, then each adds the field particular to its kind. The short overload only supplies
 * defaults and forwards to the full one. No state is kept here between calls, so cancelling
 * depends on the caller passing the id it sent with.
 */
#include "app/notifications/LocalNotificationAndroid.h"

#include "platform/services/notifications/NotificationPlugin.h"

namespace Vellora::Utils {
namespace {

platform::NotificationPlugin& Plugin() { return platform::NotificationService::Instance().Plugin(); }
int32_t Switch(bool on) { return on ? 1 : 0; }

// What both kinds of notification carry; the message doubles as the ticker text.
template <class R>
R Request(int32_t id, int64_t delaySeconds, const std::string& title, const std::string& message, Color32 color,
          bool sound, bool vibrate, bool lights, const std::string& bigIcon) {
  // Sets just the fields both request types have; executeMode or intervalMs is left to the caller.
  R request;
  request.id = id;
  // The product is 64-bit: 30 days is 2592000 seconds or 2592000000 milliseconds, which would not
  // fit in 32 bits.
  request.delayMs = delaySeconds * 1000;
  request.title = title;
  request.message = message;
  request.ticker = message;
  request.sound = Switch(sound);
  request.vibrate = Switch(vibrate);
  request.lights = Switch(lights);
  request.bigIcon = bigIcon;
  request.smallIcon = LocalNotificationAndroid::kSmallIconName;
  // Alpha is dropped in the packing: 255, 68, 68 becomes 0xFF4444.
  request.color = color.ToRgbInt();
  request.activityClassName = LocalNotificationAndroid::kMainActivityClassName;
  return request;
}

}  // namespace

void LocalNotificationAndroid::SendNotification(int32_t id, std::chrono::duration<double> delay,
                                                const std::string& title, const std::string& message) {
  // The cast cuts toward zero, so 2.9 seconds becomes 2 and 0.9 becomes 0.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay).count();
  // The integer seconds pick the full overload, since a plain number does not convert to a
  // duration by itself.
  SendNotification(id, static_cast<int64_t>(seconds), title, message, Color32{}, true, true, true, "",
                   ExecuteMode::Inexact);
}

void LocalNotificationAndroid::SendNotification(int32_t id, int64_t delaySeconds, const std::string& title,
                                                const std::string& message, Color32 color, bool sound, bool vibrate,
                                                bool lights, const std::string& bigIcon, ExecuteMode executeMode) {
  auto request = Request<platform::NotificationRequest>(id, delaySeconds, title, message, color, sound, vibrate, lights,
                                                        bigIcon);
  request.executeMode = static_cast<int32_t>(executeMode);
  Plugin().SetNotification(request);
}

void LocalNotificationAndroid::SendRepeatingNotification(int32_t id, int64_t delaySeconds, int64_t intervalSeconds,
                                                         const std::string& title, const std::string& message,
                                                         Color32 color, bool sound, bool vibrate, bool lights,
                                                         const std::string& bigIcon) {
  auto request = Request<platform::RepeatingNotificationRequest>(id, delaySeconds, title, message, color, sound,
                                                                 vibrate, lights, bigIcon);
  request.intervalMs = intervalSeconds * 1000;
  Plugin().SetRepeatingNotification(request);
}

void LocalNotificationAndroid::CancelNotification(int32_t id) { Plugin().CancelNotification(id); }

}  // namespace Vellora::Utils
