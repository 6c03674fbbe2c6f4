/*
 * Splits colour-tagged text into wrapped lines that each carry one colour, and measures and cuts
 * UTF-8 by character. RichTextLines walks the text once with a stack of open colours, drops the
 * tags it knows and hands each finished line to Wrap. All counting goes through IsContinuation, so
 * a cut lands before a character's first byte or at the end.
 */
#include "devtools/gm/RichText.h"

#include <algorithm>

namespace Vellora::KeyRush {
namespace {

constexpr std::string_view kOpen = "<color=";
constexpr std::string_view kClose = "</color>";

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// Byte offset of character `index` (the end when there are fewer).
size_t ByteOffset(std::string_view text, size_t index) {
  size_t i = 0;
  for (size_t seen = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    if (seen++ == index) return i;
  }
  return text.size();
}

void Wrap(const RichLine& line, int columns, std::vector<RichLine>& out) {
  std::string_view rest = line.text;
  // At least one column, so every pass of the loop removes something and ends.
  const size_t limit = static_cast<size_t>(std::max(columns, 1));
  while (Utf8Length(rest) > limit) {
    // The search includes the character at the limit: with 5 columns "hello world" finds the blank
    // at 5, keeps "hello" and resumes at "world", dropping that blank.
    size_t cut = ByteOffset(rest, limit);
    // Break after the last blank within the limit, when the line has one past its start.
    size_t blank = rest.substr(0, cut + 1).find_last_of(' ');
    size_t next = cut;
    if (blank != std::string_view::npos && blank > 0) {
      cut = blank;
      next = blank + 1;
    }
    out.push_back({std::string(rest.substr(0, cut)), line.color});
    rest.remove_prefix(next);
  }
  out.push_back({std::string(rest), line.color});
}

}  // namespace

std::optional<platform::Color> NamedColor(std::string_view name) {
  if (name == "red") return platform::Color{1.0f, 0.36f, 0.36f, 1};
  if (name == "yellow") return platform::Color{1.0f, 0.88f, 0.3f, 1};
  if (name == "magenta") return platform::Color{1.0f, 0.35f, 1.0f, 1};
  if (name == "white") return platform::Color{0.95f, 0.95f, 0.97f, 1};
  if (name == "green") return platform::Color{0.4f, 0.9f, 0.45f, 1};
  if (name == "cyan") return platform::Color{0.35f, 0.9f, 1.0f, 1};
  if (name == "grey" || name == "gray") return platform::Color{0.6f, 0.6f, 0.66f, 1};
  return std::nullopt;
}

size_t Utf8Length(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

std::string Utf8Substr(std::string_view text, size_t from, size_t count) {
  const size_t begin = ByteOffset(text, from);
  // For "héllo" from 1, count 2: begin is byte 1, two characters on is 3 bytes, so end is 4 and
  // the result "él".
  const size_t end = ByteOffset(text.substr(begin), count) + begin;
  return std::string(text.substr(begin, end - begin));
}

std::vector<RichLine> RichTextLines(std::string_view text, int columns, platform::Color base) {
  std::vector<platform::Color> colors{base};
  std::vector<RichLine> lines;
  RichLine current{"", base};
  bool started = false;  // the current line has its colour
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, kOpen.size(), kOpen) == 0) {
      size_t end = text.find('>', i);
      if (end != std::string_view::npos) {
        if (auto c = NamedColor(text.substr(i + kOpen.size(), end - i - kOpen.size()))) {
          colors.push_back(*c);
          i = end + 1;
          continue;
        }
      }
    }
    // The base colour is never popped; a closing tag with nothing open stays as text.
    if (text.compare(i, kClose.size(), kClose) == 0 && colors.size() > 1) {
      colors.pop_back();
      i += kClose.size();
      continue;
    }
    if (!started) {
      current.color = colors.back();
      started = true;
    }
    if (text[i] == '\n') {
      Wrap(current, columns, lines);
      current = {"", colors.back()};
      started = false;
    } else {
      current.text.push_back(text[i]);
    }
    ++i;
  }
  // Runs for empty text or after a final newline too, so there is always a last line, possibly
  // empty.
  if (!started) current.color = colors.back();
  Wrap(current, columns, lines);
  return lines;
}

}  // namespace Vellora::KeyRush
