#pragma once
// Texts with <color=name> ... </color> tags, as the log view builds them, turned into plain lines
// the renderer can draw: each line with the colour in force where it starts, long lines wrapped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace Vellora::KeyRush {

struct RichLine {
  std::string text;
  platform::Color color;
};

// red, yellow, magenta, white and a few others; nothing for names it does not know.
std::optional<platform::Color> NamedColor(std::string_view name);

// Lines of `text` without its tags, each at most `columns` characters (broken at a blank where
// there is one). Text outside any tag has the colour `base`; unknown tags stay text.
std::vector<RichLine> RichTextLines(std::string_view text, int columns, platform::Color base);

// Characters (code points) of UTF-8 text, and the part of it from character `from`, `count` long.
size_t Utf8Length(std::string_view text);
std::string Utf8Substr(std::string_view text, size_t from, size_t count);

}  // namespace Vellora::KeyRush
