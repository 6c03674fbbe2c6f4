/*
 * Cuts a console line into parameters and reads numbers and booleans from text. SplitParameters
 * skips blanks and hands each start to TakeParam, which picks the form from the first character
 * and moves the shared index past what it took; lists call SplitParameters again on their
 * contents, so nesting follows by recursion. The number readers check the spelling first and only
 * then convert, answering an empty optional on failure. Display and FormatFloat go the other way,
 * from values back to text.
 */
#include "devtools/console/ConsoleParams.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Vellora::Utils {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Index just past the closing quote (or the end), appending the unescaped text.
size_t ReadQuoted(std::string_view s, size_t i, std::string* text) {
  // Starts on the opening quote and steps over it. With a null `text` it only finds the end, which
  // is how FindClose skips quoted parts.
  for (++i; i < s.size(); ++i) {
    // Only backslash-quote is an escape; a backslash before anything else stays in the text as an
    // ordinary character.
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '"') {
      if (text) text->push_back('"');
      ++i;
    } else if (s[i] == '"') {
      return i + 1;
    } else if (text) {
      text->push_back(s[i]);
    }
  }
  return s.size();
}

// Index of the bracket closing the one at `i`, or the end of the text when it is not closed.
// Quoted texts inside do not count, so a "]" in quotes stays text.
size_t FindClose(std::string_view s, size_t i, char open, char close) {
  // Only the bracket kind asked for is counted. In "[a [b] c]" the depth goes 1, 2, 1, 0 and the
  // index of the last bracket is returned.
  int depth = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      i = ReadQuoted(s, i, nullptr);
      continue;
    }
    if (c == open) ++depth;
    if (c == close && --depth == 0) return i;
    ++i;
  }
  return s.size();
}

ConsoleParam TakeParam(std::string_view s, size_t& i) {
  const char c = s[i];
  if (c == '"') {
    std::string text;
    i = ReadQuoted(s, i, &text);
    return ConsoleParam::Quoted(std::move(text));
  }
  if (c == '[' || c == '{' || c == '(') {
    const char close = c == '[' ? ']' : c == '{' ? '}' : ')';
    const size_t end = FindClose(s, i, c, close);
    // For an unclosed bracket `end` is the size of the text, so the contents run to the end of the
    // line and the index stops there instead of one past it.
    std::string_view inner = s.substr(i + 1, end - (i + 1));
    i = end < s.size() ? end + 1 : end;
    if (c == '(') return ConsoleParam::Command(std::string(TrimBlanks(inner)));
    return ConsoleParam::List(SplitParameters(inner));
  }
  // Only a blank ends a word, so brackets and quotes inside it are plain characters: a[1] is one
  // word, and [1,2] is a list with the single item 1,2.
  const size_t start = i;
  while (i < s.size() && !IsBlank(s[i])) ++i;
  return ConsoleParam::Word(std::string(s.substr(start, i - start)));
}

// Sign, digits, then for floats an optional fraction and exponent; the whole text.
bool IsDecimalNumber(std::string_view t, bool allowFraction) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (allowFraction && i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // Digits on either side of the point count, so "5." and ".5" pass for floats while "." and "-"
  // do not.
  if (digits == 0) return false;
  if (allowFraction && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == t.size();
}

// Integers and floating-point numbers of the whole text; out of range is an error, never an
// infinity or a wrapped value.
template <class N>
std::optional<N> ParseNumber(std::string_view text) {
  // from_chars would accept "inf" and "nan" for floating types, so the spelling is checked first.
  // Passing the check also means the text is not empty, which front() below needs.
  if (!IsDecimalNumber(text, std::is_floating_point_v<N>)) return std::nullopt;
  // from_chars takes a leading minus sign but no plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  N value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_floating_point_v<N>)
    if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::vector<ConsoleParam> SplitParameters(std::string_view line) {
  std::vector<ConsoleParam> out;
  line = TrimBlanks(line);
  size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    out.push_back(TakeParam(line, i));
  }
  return out;
}

std::string ConsoleParam::Display() const {
  switch (kind) {
    case Kind::Text: {
      if (!quoted) return text;
      std::string out = "\"";
      for (char c : text) {
        if (c == '"') out.push_back('\\');
        out.push_back(c);
      }
      return out + "\"";
    }
    case Kind::List: {
      std::string out = "[";
      for (size_t i = 0; i < items.size(); ++i) out += (i ? " " : "") + items[i].Display();
      return out + "]";
    }
    case Kind::Command:
      return "(" + text + ")";
  }
  return text;
}

std::optional<int32_t> ParseInt32(std::string_view text) { return ParseNumber<int32_t>(text); }
std::optional<int64_t> ParseInt64(std::string_view text) { return ParseNumber<int64_t>(text); }
std::optional<float> ParseFloat(std::string_view text) { return ParseNumber<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseNumber<double>(text); }

std::optional<bool> ParseBool(std::string_view text) {
  const std::string lower = ToLowerAscii(text);
  if (lower == "true") return true;
  if (lower == "false") return false;
  return std::nullopt;
}

std::string FormatFloat(double value, bool singlePrecision) {
  char buffer[64];
  // Without the narrowing to float, 0.1f would print as 0.10000000149011612 instead of 0.1.
  auto result = singlePrecision ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                                : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace Vellora::Utils
