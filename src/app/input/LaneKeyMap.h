#pragma once
// The keys that press the four lanes, kept in the preferences as "LaneKeys" ("D,F,J,K" by
// default). The arrow keys press the lanes too, whatever is chosen. Keys the game needs for
// itself (pause, menus, the window, the console) cannot be chosen, nor one key for two lanes.
#include <array>

#include "platform/core/Input.h"

namespace Vellora::KeyRush {

struct LaneKeyMap {
  static constexpr const char* kPrefKey = "LaneKeys";
  static constexpr std::array<platform::Key, 4> kDefault{platform::Key::D, platform::Key::F, platform::Key::J,
                                                         platform::Key::K};
  enum class Refusal { None, Reserved, Taken };

  // The stored keys; a damaged entry (unknown, reserved or repeated names) reads as the default.
  static std::array<platform::Key, 4> Keys();
  // The key for `lane` (0..3) unless it is refused; stored and flushed when taken.
  static Refusal Set(int lane, platform::Key key);
  static void Reset();
  static bool Reserved(platform::Key key);
};

}  // namespace Vellora::KeyRush
