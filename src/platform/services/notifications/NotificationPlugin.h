#pragma once
// What a phone's local-notification plug-in gives the game: a one-off notification after a delay,
// a repeating one, a cancel by id, and the id of the notification the player opened the game from.
// The arguments mirror the plug-in's methods one to one, in their order.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// "SetNotification".
struct NotificationRequest {
  int32_t id = 0;
  int64_t delayMs = 0;
  std::string title;
  std::string message;
  std::string ticker;
  int32_t sound = 0;  // 1 = on
  int32_t vibrate = 0;
  int32_t lights = 0;
  std::string bigIcon;
  std::string smallIcon;
  int32_t color = 0;  // 0xRRGGBB
  int32_t executeMode = 0;
  std::string activityClassName;  // opened when the notification is tapped
  bool operator==(const NotificationRequest&) const = default;
};

// "SetRepeatingNotification".
struct RepeatingNotificationRequest {
  int32_t id = 0;
  int64_t delayMs = 0;
  std::string title;
  std::string message;
  std::string ticker;
  int64_t intervalMs = 0;
  int32_t sound = 0;
  int32_t vibrate = 0;
  int32_t lights = 0;
  std::string bigIcon;
  std::string smallIcon;
  int32_t color = 0;
  std::string activityClassName;
  bool operator==(const RepeatingNotificationRequest&) const = default;
};

class NotificationPlugin {
 public:
  virtual ~NotificationPlugin() = default;
  virtual void SetNotification(const NotificationRequest& request) = 0;
  virtual void SetRepeatingNotification(const RepeatingNotificationRequest& request) = 0;
  virtual void CancelNotification(int32_t id) = 0;
  // The activity's side: the id the game was opened from (0 or less: none), and forgetting it.
  virtual int32_t GetClickedPnId() = 0;
  virtual void ClearClickedPnId() = 0;
};

// The stand-in: schedules nothing, records every call with its arguments. The clicked id comes
// from outside (the program's launch option, or a test).
class LocalNotificationPlugin : public NotificationPlugin {
 public:
  struct Call {
    std::string method;  // "SetNotification", "SetRepeatingNotification" or "CancelNotification"
    std::variant<NotificationRequest, RepeatingNotificationRequest, int32_t> args;
  };

  void SetNotification(const NotificationRequest& request) override;
  void SetRepeatingNotification(const RepeatingNotificationRequest& request) override;
  void CancelNotification(int32_t id) override;
  int32_t GetClickedPnId() override { return clickedId_; }
  void ClearClickedPnId() override { clickedId_ = 0; }

  void SetClickedPnId(int32_t id) { clickedId_ = id; }
  const std::vector<Call>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

 private:
  std::vector<Call> calls_;
  int32_t clickedId_ = 0;
};

// The engine's notification plug-in: the local stand-in unless a real one has been set.
class NotificationService {
 public:
  static NotificationService& Instance();

  NotificationPlugin& Plugin();
  // Null when a real plug-in replaced the stand-in.
  LocalNotificationPlugin* Local();
  void SetPlugin(std::unique_ptr<NotificationPlugin> plugin) { plugin_ = std::move(plugin); }

 private:
  std::unique_ptr<NotificationPlugin> plugin_;
};

}  // namespace platform
