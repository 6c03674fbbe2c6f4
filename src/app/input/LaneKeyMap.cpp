/*
 * Keeps the keys of the four lanes in the preferences as comma-separated key names. Keys checks
 * the stored text on each read, and Set changes one lane on top of what Keys returns, so a change
 * made over unusable text starts from the defaults.
 */
#include "app/input/LaneKeyMap.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/KeyNames.h"
#include "platform/storage/Preferences.h"

namespace Vellora::KeyRush {
namespace {

using platform::Key;

platform::Preferences& Prefs() { return platform::Engine::Current().preferences(); }

void Store(const std::array<Key, 4>& keys) {
  std::string text;
  for (size_t i = 0; i < keys.size(); ++i) text += (i ? "," : "") + platform::KeyName(keys[i]);
  Prefs().SetString(LaneKeyMap::kPrefKey, text);
  Prefs().Save();
}

}  // namespace

bool LaneKeyMap::Reserved(Key key) {
  switch (key) {
    case Key::Unknown: case Key::Escape: case Key::Return: case Key::Space: case Key::P: case Key::Tab:
    case Key::Backquote: case Key::Backspace: case Key::Left: case Key::Right: case Key::Up: case Key::Down:
    case Key::Home: case Key::End: case Key::PageUp: case Key::PageDown: case Key::F11: case Key::Alt:
    case Key::Shift:
      return true;
    default:
      return false;
  }
}

std::array<Key, 4> LaneKeyMap::Keys() {
  const std::string text = Prefs().GetString(kPrefKey, "");
  if (text.empty()) return kDefault;
  std::array<Key, 4> keys{};
  std::istringstream in(text);
  std::string name;
  size_t n = 0;
  while (std::getline(in, name, ',')) {
    auto key = platform::KeyFromName(name);
    // One bad, reserved, repeated or surplus name rejects the whole text, so lanes never mix
    // stored and default keys. Testing the count first keeps the write below inside the array.
    if (n >= 4 || !key || Reserved(*key) || std::find(keys.begin(), keys.begin() + n, *key) != keys.begin() + n)
      return kDefault;
    keys[n++] = *key;
  }
  // Too few names, such as three, also give the defaults.
  return n == 4 ? keys : kDefault;
}

LaneKeyMap::Refusal LaneKeyMap::Set(int lane, Key key) {
  // A lane outside 0 to 3 gets the same refusal as a reserved key.
  if (lane < 0 || lane > 3 || Reserved(key)) return Refusal::Reserved;
  std::array<Key, 4> keys = Keys();
  for (int i = 0; i < 4; ++i)
    if (i != lane && keys[static_cast<size_t>(i)] == key) return Refusal::Taken;
  keys[static_cast<size_t>(lane)] = key;
  Store(keys);
  return Refusal::None;
}

void LaneKeyMap::Reset() { Store(kDefault); }

}  // namespace Vellora::KeyRush
