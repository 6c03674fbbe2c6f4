/*
 * Translates between Key values and text. Letters, digits, function keys and keypad keys get their
 * names by arithmetic on the enum, and the remaining keys from a table. KeyFromName searches by
 * calling KeyName for each key in turn, so a name that can be written can also be read back, and a
 * new key needs its name in one place only.
 */
#include "platform/core/KeyNames.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform {
namespace {

constexpr std::pair<Key, const char*> kNamed[] = {
    {Key::Escape, "Escape"}, {Key::Return, "Return"},     {Key::Space, "Space"},   {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"},       {Key::Delete, "Delete"},     {Key::Backquote, "`"},   {Key::Left, "Left"},
    {Key::Right, "Right"},   {Key::Up, "Up"},             {Key::Down, "Down"},     {Key::Home, "Home"},
    {Key::End, "End"},       {Key::PageUp, "PageUp"},     {Key::PageDown, "PageDown"},
    {Key::Alt, "Alt"},       {Key::Shift, "Shift"},
    // "," separates the lane keys where they are kept, so that key goes by its name.
    {Key::Semicolon, ";"},   {Key::Comma, "Comma"},       {Key::Period, "."},      {Key::Slash, "/"},
    {Key::Quote, "'"},       {Key::Minus, "-"},           {Key::Equals, "="},      {Key::LeftBracket, "["},
    {Key::RightBracket, "]"}, {Key::Backslash, "\\"},
};

// Compared with the lowered input, so the spellings here must be lower case.
constexpr std::pair<const char*, Key> kAliases[] = {
    {"esc", Key::Escape}, {"enter", Key::Return}, {"backquote", Key::Backquote}, {"pgup", Key::PageUp},
    {"pgdn", Key::PageDown}, {"pagedown", Key::PageDown}, {"pageup", Key::PageUp},
};

std::string Lower(std::string s) {
  // Taking unsigned char matters: tolower is undefined for the negative values a plain char can
  // hold in UTF-8 text.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

int Offset(Key key, Key first) { return static_cast<int>(key) - static_cast<int>(first); }

}  // namespace

std::string KeyName(Key key) {
  // The ranges rely on the enum listing these keys consecutively: Key::C is 2 past Key::A, giving
  // 'C'. Reordering them in Key would silently change names.
  if (key >= Key::A && key <= Key::Z) return std::string(1, static_cast<char>('A' + Offset(key, Key::A)));
  if (key >= Key::Num0 && key <= Key::Num9) return std::string(1, static_cast<char>('0' + Offset(key, Key::Num0)));
  if (key >= Key::F1 && key <= Key::F12) return "F" + std::to_string(1 + Offset(key, Key::F1));
  if (key >= Key::Keypad0 && key <= Key::Keypad9) return "Keypad" + std::to_string(Offset(key, Key::Keypad0));
  for (const auto& [k, name] : kNamed)
    if (k == key) return name;
  return "";
}

std::string KeySymbol(Key key) {
  if (key == Key::Comma) return ",";
  if (key >= Key::Keypad0 && key <= Key::Keypad9) return "K" + std::to_string(Offset(key, Key::Keypad0));
  return KeyName(key);
}

std::optional<Key> KeyFromName(const std::string& name) {
  const std::string n = Lower(name);
  if (n.empty()) return std::nullopt;
  // Starts at 1 to pass over Key::Unknown, which has no name. Real names are tried before aliases,
  // and the marks from KeySymbol, such as "K1", are not accepted.
  for (int i = 1; i < static_cast<int>(Key::Count); ++i)
    if (Lower(KeyName(static_cast<Key>(i))) == n) return static_cast<Key>(i);
  for (const auto& [alias, k] : kAliases)
    if (n == alias) return k;
  return std::nullopt;
}

}  // namespace platform
