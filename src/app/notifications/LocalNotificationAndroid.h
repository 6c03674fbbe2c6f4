#pragma once
// Local notifications through the game's own Android notification plug-in. Delays and intervals
// are given in seconds and reach the plug-in in milliseconds.
#include <chrono>
#include <cstdint>
#include <string>

namespace Vellora::Utils {

// A colour as the plug-in takes it: 8 bits per channel; alpha is not sent.
struct Color32 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  // 0xRRGGBB.
  int32_t ToRgbInt() const { return (int32_t{r} << 16) | (int32_t{g} << 8) | int32_t{b}; }
};

class LocalNotificationAndroid {
 public:
  enum class ExecuteMode : int32_t { Inexact = 0, Exact = 1, ExactAndAllowWhileIdle = 2 };

  // Names the Android build supplies: the plug-in class, and the activity a tap opens.
  static constexpr const char* kPluginClassName = "com.vellora.keyrush.notification.LocalNotification";
  static constexpr const char* kMainActivityClassName = "com.vellora.keyrush.MainActivity";
  static constexpr const char* kSmallIconName = "notify_icon_small";

  // White, sound, vibration and lights on, no big icon, inexact; the span's whole seconds.
  static void SendNotification(int32_t id, std::chrono::duration<double> delay, const std::string& title,
                               const std::string& message);
  static void SendNotification(int32_t id, int64_t delaySeconds, const std::string& title, const std::string& message,
                               Color32 color, bool sound = true, bool vibrate = true, bool lights = true,
                               const std::string& bigIcon = "", ExecuteMode executeMode = ExecuteMode::Inexact);
  static void SendRepeatingNotification(int32_t id, int64_t delaySeconds, int64_t intervalSeconds,
                                        const std::string& title, const std::string& message, Color32 color,
                                        bool sound = true, bool vibrate = true, bool lights = true,
                                        const std::string& bigIcon = "");
  static void CancelNotification(int32_t id);
};

}  // namespace Vellora::Utils
