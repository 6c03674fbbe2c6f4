/*
 * Checks the two steps that turn a typed line into arguments. SplitParameters cuts the line into
 * words, quoted texts, lists and nested command lines, without judging whether they make sense.
 * ConsoleConverter then turns one such parameter into a C++ type, or gives an empty optional when
 * it doesn't fit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "devtools/console/ConsoleParams.h"

namespace {

using Vellora::Utils::ConsoleCommandWrapper;
using Vellora::Utils::ConsoleConverter;
using Vellora::Utils::ConsoleParam;
using Vellora::Utils::SplitParameters;

ConsoleParam W(const char* t) { return ConsoleParam::Word(t); }
ConsoleParam Q(const char* t) { return ConsoleParam::Quoted(t); }
ConsoleParam L(std::vector<ConsoleParam> items) { return ConsoleParam::List(std::move(items)); }
ConsoleParam C(const char* line) { return ConsoleParam::Command(line); }

struct SplitCase {
  const char* line;
  std::vector<ConsoleParam> params;
};

TEST(ConsoleSplit, CommandLinesGiveTheirParameters) {
  // A backslash is dropped before a quote, while the one in back\slash stays. Unclosed quotes and
  // brackets run to the end of the line. Whitespace is the separator, so "[1, 2]" holds the word
  // "1,". A parenthesis opens a nested line at the start of a parameter but not within a word,
  // which keeps "b(c)" in one piece, and a closing one inside quotes or a nested pair doesn't end
  // the line.
  const std::vector<SplitCase> cases{
      {"gem 1000", {W("gem"), W("1000")}},
      {"   GEM    1000   ", {W("GEM"), W("1000")}},
      {"\tHelp\tgem\n", {W("Help"), W("gem")}},
      {"", {}},
      {"    ", {}},
      {"say \"hello world\"", {W("say"), Q("hello world")}},
      {R"(say "a \"quoted\" word")", {W("say"), Q(R"(a "quoted" word)")}},
      {R"(say "back\slash")", {W("say"), Q(R"(back\slash)")}},
      {"say \"\"", {W("say"), Q("")}},
      {"say \"never closed", {W("say"), Q("never closed")}},
      {"say \"a\"b", {W("say"), Q("a"), W("b")}},
      {"sum [1 2 3]", {W("sum"), L({W("1"), W("2"), W("3")})}},
      {"sum {1 2}", {W("sum"), L({W("1"), W("2")})}},
      {"sum []", {W("sum"), L({})}},
      {"sum [1 [2 3] \"x y\"]", {W("sum"), L({W("1"), L({W("2"), W("3")}), Q("x y")})}},
      {"sum [\"]\" 2]", {W("sum"), L({Q("]"), W("2")})}},
      {"sum [1 2", {W("sum"), L({W("1"), W("2")})}},
      {"sum [1, 2]", {W("sum"), L({W("1,"), W("2")})}},
      {"run (gem 1000)", {W("run"), C("gem 1000")}},
      {"run ( exp (gem 5) )", {W("run"), C("exp (gem 5)")}},
      {"run (say \")\")", {W("run"), C("say \")\"")}},
      {"a b(c) d", {W("a"), W("b(c)"), W("d")}},
      {"mix 1 [2] (x) \"4\" five", {W("mix"), W("1"), L({W("2")}), C("x"), Q("4"), W("five")}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitParameters(c.line), c.params) << "line: " << c.line;
}

TEST(ConsoleSplit, ParametersShowAsTyped) {
  // The stored text is a "b" without backslashes; Display puts them back, as they would have to be
  // typed.
  EXPECT_EQ(L({W("1"), Q("a \"b\""), C("gem 5")}).Display(), R"([1 "a \"b\"" (gem 5)])");
}

TEST(ConsoleConvert, IntegersFloatsBooleansAndText) {
  using I = ConsoleConverter<int32_t>;
  EXPECT_EQ(I::Convert(W("1000")), 1000);
  EXPECT_EQ(I::Convert(W("-7")), -7);
  EXPECT_EQ(I::Convert(W("+7")), 7);
  EXPECT_EQ(I::Convert(Q("12")), 12);  // a quoted number is still a number
  EXPECT_EQ(I::Convert(W("2147483647")), std::numeric_limits<int32_t>::max());
  // The whole text must be a decimal integer that fits: 2147483648 is one past the int32_t
  // maximum, and " 1" fails on its leading space.
  for (const char* bad : {"2147483648", "1.5", "1e3", "0x10", "", "-", "12a", " 1"})
    EXPECT_FALSE(I::Convert(W(bad)).has_value()) << bad;
  EXPECT_FALSE(I::Convert(L({W("1")})).has_value());
  EXPECT_EQ(ConsoleConverter<int64_t>::Convert(W("2147483648")), 2147483648LL);

  using F = ConsoleConverter<float>;
  EXPECT_EQ(F::Convert(W("1.5")), 1.5f);
  EXPECT_EQ(F::Convert(W("-.5")), -0.5f);
  EXPECT_EQ(F::Convert(W("2")), 2.0f);
  EXPECT_EQ(F::Convert(W("1e-2")), 0.01f);
  // 1e999 is too large for a float, "." has no digits at all, and "e5" is an exponent without a
  // number before it.
  for (const char* bad : {"inf", "nan", "1e999", "1.5.2", ".", "e5", "0x1p3", "1,5"})
    EXPECT_FALSE(F::Convert(W(bad)).has_value()) << bad;
  EXPECT_EQ(ConsoleConverter<double>::Convert(W("0.005")), 0.005);

  using B = ConsoleConverter<bool>;
  EXPECT_EQ(B::Convert(W("true")), true);
  EXPECT_EQ(B::Convert(W("FALSE")), false);
  EXPECT_EQ(B::Convert(W("True")), true);
  EXPECT_FALSE(B::Convert(W("1")).has_value());
  EXPECT_FALSE(B::Convert(W("yes")).has_value());

  using S = ConsoleConverter<std::string>;
  EXPECT_EQ(S::Convert(W("word")), "word");
  EXPECT_EQ(S::Convert(Q("two words")), "two words");
  EXPECT_FALSE(S::Convert(L({})).has_value());
  EXPECT_FALSE(S::Convert(C("gem 1")).has_value());
}

TEST(ConsoleConvert, ListsAndNestedLines) {
  using V = ConsoleConverter<std::vector<int32_t>>;
  EXPECT_EQ(V::Convert(L({W("1"), W("2"), W("3")})), (std::vector<int32_t>{1, 2, 3}));
  // An empty list is a valid value, an empty vector, and not a failed conversion.
  EXPECT_EQ(V::Convert(L({})), std::vector<int32_t>{});
  // One item that doesn't convert fails the whole list.
  EXPECT_FALSE(V::Convert(L({W("1"), W("x")})).has_value());
  EXPECT_FALSE(V::Convert(W("1")).has_value());
  // Elements are converted to their own type in turn, so lists can hold lists, empty ones
  // included.
  EXPECT_EQ(ConsoleConverter<std::vector<std::vector<int32_t>>>::Convert(L({L({W("1")}), L({})})),
            (std::vector<std::vector<int32_t>>{{1}, {}}));

  using N = ConsoleConverter<ConsoleCommandWrapper>;
  EXPECT_EQ(N::Convert(C("gem 1000")), ConsoleCommandWrapper{"gem 1000"});
  EXPECT_FALSE(N::Convert(W("gem")).has_value());

  // Known at compile time: here a vector is unsupported because its element type is.
  static_assert(!ConsoleConverter<std::vector<char*>>::supported);
  static_assert(ConsoleConverter<std::vector<float>>::supported);
}

}  // namespace
