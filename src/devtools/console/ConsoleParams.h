#pragma once
// Parameters of a typed command line and their conversion to the types console methods take.
//
// A line splits into parameters: a text between double quotes (backslash-quote is a quote), a list
// between [ ] or { } whose contents split the same way, a nested command line between ( ), or a
// word that ends at the next blank.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Vellora::Utils {

// A nested command line given as an argument.
struct ConsoleCommandWrapper {
  std::string command;
  bool operator==(const ConsoleCommandWrapper&) const = default;
};

struct ConsoleParam {
  enum class Kind { Text, List, Command };
  Kind kind = Kind::Text;
  std::string text;                 // Text: the word or the quoted text; Command: the nested line
  std::vector<ConsoleParam> items;  // List
  bool quoted = false;              // Text written between quotes

  static ConsoleParam Word(std::string text) { return {Kind::Text, std::move(text), {}, false}; }
  static ConsoleParam Quoted(std::string text) { return {Kind::Text, std::move(text), {}, true}; }
  static ConsoleParam List(std::vector<ConsoleParam> items) { return {Kind::List, {}, std::move(items), false}; }
  static ConsoleParam Command(std::string line) { return {Kind::Command, std::move(line), {}, false}; }
  bool operator==(const ConsoleParam&) const = default;

  // As typed, near enough for messages: words bare, texts quoted, lists in [ ], lines in ( ).
  std::string Display() const;
};

std::vector<ConsoleParam> SplitParameters(std::string_view line);

std::string ToLowerAscii(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

// Whole-text number readers: optional sign, decimal digits; floats may have a fraction and an
// exponent. No hex, no inf or nan, nothing left over. Integers must fit their type.
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
// "true" or "false" in any letter case.
std::optional<bool> ParseBool(std::string_view text);

// Shortest text that reads back as the same float.
std::string FormatFloat(double value, bool singlePrecision);

// What a console method parameter of type T accepts. Types without a specialisation are not
// supported: a method taking one is reported at registration and left out.
template <class T>
struct ConsoleConverter {
  static constexpr bool supported = false;
};

namespace console_detail {
// A parameter typed as text, read by `Parse`.
template <class T, std::optional<T> (*Parse)(std::string_view)>
struct TextConverter {
  static constexpr bool supported = true;
  static std::optional<T> Convert(const ConsoleParam& p) {
    return p.kind == ConsoleParam::Kind::Text ? Parse(p.text) : std::nullopt;
  }
};
}  // namespace console_detail

template <>
struct ConsoleConverter<int32_t> : console_detail::TextConverter<int32_t, &ParseInt32> {
  static std::string TypeName() { return "int"; }
};
template <>
struct ConsoleConverter<int64_t> : console_detail::TextConverter<int64_t, &ParseInt64> {
  static std::string TypeName() { return "long"; }
};
template <>
struct ConsoleConverter<float> : console_detail::TextConverter<float, &ParseFloat> {
  static std::string TypeName() { return "float"; }
};
template <>
struct ConsoleConverter<double> : console_detail::TextConverter<double, &ParseDouble> {
  static std::string TypeName() { return "double"; }
};
template <>
struct ConsoleConverter<bool> : console_detail::TextConverter<bool, &ParseBool> {
  static std::string TypeName() { return "bool"; }
};

template <>
struct ConsoleConverter<std::string> {
  static constexpr bool supported = true;
  static std::string TypeName() { return "string"; }
  static std::optional<std::string> Convert(const ConsoleParam& p) {
    if (p.kind == ConsoleParam::Kind::Text) return p.text;
    return std::nullopt;
  }
};

template <>
struct ConsoleConverter<ConsoleCommandWrapper> {
  static constexpr bool supported = true;
  static std::string TypeName() { return "command"; }
  static std::optional<ConsoleCommandWrapper> Convert(const ConsoleParam& p) {
    if (p.kind == ConsoleParam::Kind::Command) return ConsoleCommandWrapper{p.text};
    return std::nullopt;
  }
};

template <class T>
struct ConsoleConverter<std::vector<T>> {
  static constexpr bool supported = ConsoleConverter<T>::supported;
  static std::string TypeName() { return ConsoleConverter<T>::TypeName() + "[]"; }
  static std::optional<std::vector<T>> Convert(const ConsoleParam& p) {
    if (p.kind != ConsoleParam::Kind::List) return std::nullopt;
    std::vector<T> out;
    out.reserve(p.items.size());
    for (const ConsoleParam& item : p.items) {
      std::optional<T> v = ConsoleConverter<T>::Convert(item);
      if (!v) return std::nullopt;
      out.push_back(std::move(*v));
    }
    return out;
  }
};

// Result text of a console method.
inline std::string ConsoleResultText(const std::string& value) { return value; }
inline std::string ConsoleResultText(const char* value) { return value ? value : ""; }
inline std::string ConsoleResultText(bool value) { return value ? "true" : "false"; }
inline std::string ConsoleResultText(float value) { return FormatFloat(value, true); }
inline std::string ConsoleResultText(double value) { return FormatFloat(value, false); }
template <class T>
  requires std::is_integral_v<T>
std::string ConsoleResultText(T value) {
  return std::to_string(value);
}

}  // namespace Vellora::Utils
