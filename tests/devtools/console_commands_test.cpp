/*
 * Feeds typed lines to ConsoleCommands and compares the answers, the help texts and the log. Tools
 * acts as a command provider: it lists its methods by name, overloads included, and notes some
 * calls so that a test can see which one ran. The fixture registers it once the engine is up, and
 * the listing happens at that point, so each test starts with the commands known and the warning
 * about unsupported methods already logged.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "devtools/console/ConsoleCommands.h"
#include "support/EngineFixture.h"

namespace {

using Vellora::Utils::ConsoleCommands;
using Vellora::Utils::ConsoleCommandWrapper;
using Vellora::Utils::ConsoleMethodList;

// No console conversion exists for this type, so a method taking it can't be run from a typed
// line.
struct Unconvertible {};

// A provider whose methods record how they were called.
struct Tools {
  std::vector<std::string> calls;

  std::string Echo() { return Record("Echo()"); }
  std::string Echo(std::string text) { return Record("Echo(" + text + ")"); }
  // Answers with the sum, so "echo 2 3" giving "Echo(5)" proves that both words arrived as
  // integers.
  std::string Echo(int32_t a, int32_t b) { return Record("Echo(" + std::to_string(a + b) + ")"); }
  int32_t Twice(int32_t n) { return 2 * n; }
  float Half(float f) { return f / 2; }
  bool Not(bool b) { return !b; }
  void Touch() { calls.push_back("Touch"); }
  int32_t Sum(std::vector<int32_t> values) {
    int32_t s = 0;
    for (int32_t v : values) s += v;
    return s;
  }
  // Gets the text between the parentheses unrun, which leaves it to the method to decide what to
  // do with the line.
  std::string Later(ConsoleCommandWrapper line) { return "later: " + line.command; }
  std::string Fail() { throw std::runtime_error("no luck"); }
  void Odd(Unconvertible) {}
  void Odder(int32_t, std::map<int, int>) {}
  std::string ToString() { return "not a command"; }

  std::string Record(std::string call) {
    calls.push_back(call);
    return call;
  }

  void ListConsoleMethods(ConsoleMethodList<Tools>& list) {
    using S = std::string;
    // &Tools::Echo alone is ambiguous, so each cast picks one overload. The braces after it name
    // the parameters, then give the description, brief line first and details after.
    list.Add("Echo", static_cast<S (Tools::*)()>(&Tools::Echo), {}, {"Echo nothing"})
        .Add("Echo", static_cast<S (Tools::*)(S)>(&Tools::Echo), {"text"}, {"Echo a text", "Any text will do."})
        .Add("Echo", static_cast<S (Tools::*)(int32_t, int32_t)>(&Tools::Echo), {"a", "b"}, {"Echo a sum"})
        .Add("Twice", &Tools::Twice, {"n"})
        .Add("Half", &Tools::Half, {"f"})
        .Add("Not", &Tools::Not, {"b"})
        .Add("Touch", &Tools::Touch)
        .Add("Sum", &Tools::Sum, {"values"})
        .Add("Later", &Tools::Later, {"line"})
        .Add("Fail", &Tools::Fail)
        .Add("Odd", &Tools::Odd, {"thing"})
        .Add("Odder", &Tools::Odder, {"n", "table"})
        .Add("ToString", &Tools::ToString);
  }
};

int32_t Triple(int32_t n) { return 3 * n; }

class ConsoleCommandsTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    ConsoleCommands::Instance().AddCommandProvider(tools);
  }
  std::string Run(const std::string& line) { return ConsoleCommands::Instance().ExecuteCommand(line); }
  Tools tools;
};

TEST_F(ConsoleCommandsTest, MethodsOfOneNameAreToldApartByTheirParameters) {
  EXPECT_EQ(Run("echo"), "Echo()");
  EXPECT_EQ(Run("ECHO hi"), "Echo(hi)");
  EXPECT_EQ(Run("Echo \"two words\""), "Echo(two words)");
  EXPECT_EQ(Run("echo 2 3"), "Echo(5)");
  // Two parameters that are not both integers match none of them.
  EXPECT_EQ(Run("echo 2 x"), "Could not find matching parameter list for command \"echo\" with parameters [2 x].");
  EXPECT_EQ(Run("echo 1 2 3"), "Could not find matching parameter list for command \"echo\" with parameters [1 2 3].");
  // The two mismatched lines left no entry: without a matching parameter list no method is called.
  EXPECT_EQ(tools.calls, (std::vector<std::string>{"Echo()", "Echo(hi)", "Echo(two words)", "Echo(5)"}));
}

TEST_F(ConsoleCommandsTest, ResultsComeBackAsText) {
  EXPECT_EQ(Run("twice 21"), "42");
  EXPECT_EQ(Run("half 3"), "1.5");
  EXPECT_EQ(Run("not false"), "true");
  EXPECT_EQ(Run("touch"), "");
  EXPECT_EQ(tools.calls, std::vector<std::string>{"Touch"});
  EXPECT_EQ(Run("sum [1 2 3]"), "6");
  // A lone word isn't taken as a list of one.
  EXPECT_EQ(Run("sum 1"), "Could not find matching parameter list for command \"sum\" with parameters [1].");
  EXPECT_EQ(Run("later (gem 1000)"), "later: gem 1000");
  EXPECT_EQ(Run("twice [1 x] \"q\" (c)"),
            "Could not find matching parameter list for command \"twice\" with parameters [[1 x] \"q\" (c)].");
}

TEST_F(ConsoleCommandsTest, OnlyRegisteredCommandsAreKnown) {
  EXPECT_EQ(Run("Teleport 5"), "Unknown command teleport");
  EXPECT_EQ(Run("tostring"), "Unknown command tostring");
  // An empty line gives an empty name, so the answer ends in a space.
  EXPECT_EQ(Run(""), "Unknown command ");
  // A free function is found when no provider has the name.
  ConsoleCommands::Instance().AddStaticCommand("Triple", &Triple, {"n"}, {"Three times n"});
  EXPECT_EQ(Run("triple 5"), "15");
}

TEST_F(ConsoleCommandsTest, ExecutingLogsTheLine) {
  Run("twice 2");
  EXPECT_TRUE(log().Contains(platform::LogLevel::Info, "twice 2"));
}

TEST_F(ConsoleCommandsTest, AFailingCommandAnswersWithItsReason) {
  // The exception is caught and its text serves twice, in the answer and in an Exception log line.
  EXPECT_EQ(Run("fail"), "Command \"fail\" failed: no luck");
  EXPECT_TRUE(log().Contains(platform::LogLevel::Exception, "no luck"));
}

TEST_F(ConsoleCommandsTest, MethodsWithoutConversionAreReportedOnceAndLeftOut) {
  int warnings = 0;
  // One unsupported parameter is enough to drop a method: Odder goes because of its table, though
  // its int is fine. Both methods are reported in a single warning.
  for (const auto& e : log().Entries())
    if (e.level == platform::LogLevel::Warning) {
      ++warnings;
      EXPECT_EQ(e.message, std::string(ConsoleCommands::kUnsupportedWarning) +
                               "Odd(unsupported thing)\nOdder(int n, unsupported table)\n");
    }
  EXPECT_EQ(warnings, 1);
  EXPECT_FALSE(ConsoleCommands::Instance().HasCommand("odd"));
  EXPECT_EQ(Run("odd 1"), "Unknown command odd");
}

TEST_F(ConsoleCommandsTest, HelpTexts) {
  const ConsoleCommands& c = ConsoleCommands::Instance();
  EXPECT_EQ(c.GetCommandHelp("echo"),
            "-------------------------\n"
            "> Echo()\nEcho nothing\n-------------------------\n"
            "> Echo(string text)\nEcho a text\nAny text will do.\n-------------------------\n"
            "> Echo(int a, int b)\nEcho a sum\n-------------------------\n");
  EXPECT_EQ(c.GetCommandHelp("Nothing"), "Command \"Nothing\" not found.");

  const std::string all = c.GetAllCommandHelps();
  // rfind from position 0 can match only at the start, so this is a "begins with" test.
  EXPECT_EQ(all.rfind("-------------------------\n> Echo()\nEcho nothing\n", 0), 0u) << all;
  // Brief descriptions only; every command in the order listed.
  EXPECT_EQ(all.find("Any text will do."), std::string::npos);
  size_t echo = all.find("> Echo(int a, int b)"), twice = all.find("> Twice(int n)"), sum = all.find("> Sum(int[] values)"),
         later = all.find("> Later(command line)");
  EXPECT_LT(echo, twice);
  EXPECT_LT(twice, sum);
  EXPECT_LT(sum, later);
  // npos is the largest size_t, so the comparison above would hold even if Later were missing;
  // this rules that out.
  EXPECT_NE(later, std::string::npos);
  EXPECT_EQ(all.find("Odd"), std::string::npos);
}

}  // namespace
