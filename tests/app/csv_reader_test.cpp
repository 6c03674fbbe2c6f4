/*
 * Checks a reader that splits comma-separated text and hands each line to a callback with its
 * index and fields. A table of short texts covers quoting, line ends and texts that break off in
 * odd places. The other tests cover the callback itself: one field list serves all lines, and a
 * null callback is accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tables/CSVReader.h"

using Vellora::Utils::CSVReader;

namespace {

using Lines = std::vector<std::vector<std::string>>;

// Copies each list, because the reader reuses it for the next line. The index must equal the
// number of lines seen so far, so it starts at 0 and has no gaps.
Lines Read(const std::string& text) {
  Lines lines;
  CSVReader::LoadFromString(text, [&](int index, std::vector<std::string>& content) {
    EXPECT_EQ(index, static_cast<int>(lines.size()));
    lines.push_back(content);
  });
  return lines;
}

struct Case {
  const char* what;
  std::string text;
  Lines expected;
};

}  // namespace

TEST(CSVReaderTest, LinesAndFields) {
  // A comma opens a field only if something other than a carriage return follows: "a,b," has two
  // fields, "a,b,\n" has three, and a last line "a,\r" has one.
  const std::vector<Case> cases = {
      {"quoted comma", "a,\"b,c\",d\n", {{"a", "b,c", "d"}}},
      {"doubled quote inside quotes", "\"x\"\"y\"", {{"x\"y"}}},
      {"comma ending the text opens no field", "a,b,", {{"a", "b"}}},
      {"comma before the final line feed", "a,b,\n", {{"a", "b", ""}}},
      {"crlf reads like lf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"final line feed adds no line", "a\nb\n", {{"a"}, {"b"}}},
      {"empty line in the middle", "a\n\nb", {{"a"}, {""}, {"b"}}},
      {"empty text", "", {}},
      {"lone line feed", "\n", {{""}}},
      {"empty fields", "a,,b", {{"a", "", "b"}}},
      {"nothing trimmed", " a , b ", {{" a ", " b "}}},
      {"line feed inside quotes", "\"l1\nl2\",x\n", {{"l1\nl2", "x"}}},
      {"carriage return dropped inside quotes", "\"a\r\nb\"", {{"a\nb"}}},
      {"closing quote ends the text", "a,\"b\"", {{"a", "b"}}},
      {"empty quoted field", "\"\"", {{""}}},
      {"quotes in the middle of a field", "ab\"c,d\"e", {{"abc,de"}}},
      {"open quote swallows the rest", "a,\"b\nc,d", {{"a", "b\nc,d"}}},
      // The last line is kept however the text ends.
      {"open quote ending in a line feed", "a,\"b\n", {{"a", "b\n"}}},
      {"open quote as the last character", "a,\"", {{"a", ""}}},
      {"doubled quote at the end of an open quote", "a,\"x\"\"", {{"a", "x\""}}},
      {"text ending in a carriage return", "a,b\r", {{"a", "b"}}},
      {"comma then carriage return at the end", "x\na,\r", {{"x"}, {"a"}}},
      {"only carriage returns", "\r\r", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.expected) << c.what;
}

TEST(CSVReaderTest, TheFieldListIsReusedAndClearedBetweenLines) {
  const std::vector<std::string>* first = nullptr;
  std::vector<size_t> sizes;
  CSVReader::LoadFromString("a,b\nc\n", [&](int index, std::vector<std::string>& content) {
    if (index == 0) first = &content;
    EXPECT_EQ(&content, first);
    sizes.push_back(content.size());
    // Must be gone on the next line. If the list were not cleared, the second size would be 4 (a,
    // b, this text and c) and not 1.
    content.push_back("kept by mistake");
  });
  EXPECT_EQ(sizes, (std::vector<size_t>{2, 1}));
}

// There is nothing to compare: the test passes when the call returns without calling the null
// callback.
TEST(CSVReaderTest, AbsentCallbackIsSkipped) { CSVReader::LoadFromString("a,b\nc", nullptr); }
