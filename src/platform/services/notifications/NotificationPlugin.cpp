/*
 * Keeps a list of each set or cancel request with its arguments, and serves as the engine's
 * plug-in as long as no other has been set.
 */
#include "platform/services/notifications/NotificationPlugin.h"

#include "platform/core/Engine.h"

namespace platform {

void LocalNotificationPlugin::SetNotification(const NotificationRequest& request) {
  calls_.push_back({"SetNotification", request});
}

void LocalNotificationPlugin::SetRepeatingNotification(const RepeatingNotificationRequest& request) {
  calls_.push_back({"SetRepeatingNotification", request});
}

void LocalNotificationPlugin::CancelNotification(int32_t id) { calls_.push_back({"CancelNotification", id}); }

NotificationService& NotificationService::Instance() { return Engine::Current().Service<NotificationService>(); }

NotificationPlugin& NotificationService::Plugin() {
  if (!plugin_) plugin_ = std::make_unique<LocalNotificationPlugin>();
  return *plugin_;
}

LocalNotificationPlugin* NotificationService::Local() { return dynamic_cast<LocalNotificationPlugin*>(&Plugin()); }

}  // namespace platform
