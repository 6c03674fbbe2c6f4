#pragma once
// Keys by name, as players read them and scripts write them: "A", "Space", "Escape", "F11", "Up".
#include <optional>
#include <string>

#include "platform/core/Input.h"

namespace platform {

// The key's name; "" for Key::Unknown.
std::string KeyName(Key key);
// What a key cap shows: the name, or a shorter mark ("," for Comma, "K1" for Keypad1).
std::string KeySymbol(Key key);
// The key named `name`, letter case ignored ("space", "ESC" and "Enter" are taken too).
std::optional<Key> KeyFromName(const std::string& name);

}  // namespace platform
