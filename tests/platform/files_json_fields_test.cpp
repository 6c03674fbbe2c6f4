/*
 * Checks how JSON numbers are read into typed fields: a number that does not fit leaves the field
 * at its default and logs a warning, and the rest of the record is still read. NumberFits is
 * tested alone first, then through a record's generated conversion, then through an encrypted
 * object file. The warning names the file being read, which comes from a JsonReadingFile object or
 * from FileUtilities.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/FileUtilities.h"
#include "platform/files/JsonFields.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

using platform::NumberFits;
using testing_support::LogCapture;

namespace {

// The defaults double as test evidence: a field that still holds its value here after a read was
// left alone.
struct Record {
  int32_t count = 7;
  float speed = 1.5f;
  double when = 0;
  uint8_t small = 3;
  std::vector<int32_t> days = {1, 2};
  std::string name = "x";
};
// Supplies the conversion used by get, with a range check for the number fields and for the
// elements of the list.
KEYRUSH_JSON_RECORD(Record, count, speed, when, small, days, name)

}  // namespace

TEST(JsonFields, NumbersAreTakenOnlyWhenTheyFitTheirField) {
  struct Case {
    const char* json;
    bool fits;
    int32_t value;
  };
  // The fraction is cut off before the range is judged, so 2147483647.5 fits as 2147483647 and
  // -2147483648.9 as -2147483648. The largest unsigned 64-bit number must be refused, where a
  // plain cast would turn it into -1.
  const Case int32Cases[] = {
      {"2147483647", true, 2147483647},   {"-2147483648", true, -2147483648},
      {"2147483648", false, 0},           {"-2147483649", false, 0},
      {"1e10", false, 0},                 {"-1e10", false, 0},
      {"1.9", true, 1},                   {"-1.9", true, -1},
      {"2147483647.5", true, 2147483647}, {"-2147483648.9", true, -2147483648},
      {"18446744073709551615", false, 0}, {"1e400", false, 0},
  };
  for (const Case& c : int32Cases) {
    int32_t out = 0;
    const auto j = nlohmann::json::parse(c.json, nullptr, false);
    if (j.is_discarded()) continue;  // 1e400 is no JSON number for the parser either
    EXPECT_EQ(NumberFits(j, out), c.fits) << c.json;
    if (c.fits) EXPECT_EQ(out, c.value) << c.json;
  }
  float f = 0;
  // The largest float is about 3.4028e38, so 3.4e38 still fits and 1e39 does not.
  EXPECT_TRUE(NumberFits(nlohmann::json(3.4e38), f));
  EXPECT_FALSE(NumberFits(nlohmann::json(1e39), f));
  EXPECT_FALSE(NumberFits(nlohmann::json(-1e39), f));
  uint8_t u = 0;
  // A plain cast would wrap -1 to 255 and 256 to 0, both of which look like good values.
  EXPECT_FALSE(NumberFits(nlohmann::json(-1), u));
  EXPECT_FALSE(NumberFits(nlohmann::json(256), u));
  EXPECT_TRUE(NumberFits(nlohmann::json(255), u));
  double d = 0;
  EXPECT_TRUE(NumberFits(nlohmann::json(1e308), d));
}

TEST(JsonFields, AFieldOutOfRangeKeepsItsDefaultAndTheWarningNamesFileAndField) {
  LogCapture log;
  // The object is not passed to anything; it has to stay alive during get for the warnings to
  // carry this path.
  platform::JsonReadingFile reading("/data/34658328956");
  const auto j = nlohmann::json::parse(
      R"({"count":1e10,"speed":1e39,"when":1e300,"small":300,"days":[1,5000000000],"name":"kept"})");
  const Record r = j.get<Record>();
  EXPECT_EQ(r.count, 7);
  EXPECT_EQ(r.speed, 1.5f);
  EXPECT_EQ(r.when, 1e300);
  EXPECT_EQ(r.small, 3);
  // A list is taken whole or not at all: 1 would fit, but 5000000000 does not, so the default list
  // stays.
  EXPECT_EQ(r.days, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(r.name, "kept");
  for (const char* field : {"count", "speed", "small", "days"})
    EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, std::string("/data/34658328956: field ") + field)) << field;

  // Numbers that fit are read; absent and null keep the default; a wrong type still fails.
  const Record fine = nlohmann::json::parse(R"({"count":-5,"speed":2,"days":[3],"small":null})").get<Record>();
  EXPECT_EQ(fine.count, -5);
  EXPECT_EQ(fine.speed, 2.0f);
  EXPECT_EQ(fine.days, (std::vector<int32_t>{3}));
  EXPECT_EQ(fine.small, 3);
  // A value of the wrong type is treated differently from one out of range: it throws and keeps no
  // default.
  EXPECT_THROW(nlohmann::json::parse(R"({"count":"lots"})").get<Record>(), nlohmann::json::type_error);
}

class JsonFieldsFileTest : public testing_support::EngineFixture {};

TEST_F(JsonFieldsFileTest, AStoredObjectFileNamesItselfInTheWarning) {
  using Vellora::Utils::FileUtilities;
  const std::string path = (dataDir() / "42364237648965435").string();
  ASSERT_TRUE(FileUtilities::SaveFileWithPassword(R"({"count":-1e10,"name":"ok"})", path, "pw", true));
  LogCapture log;
  const auto record = FileUtilities::DeserializeObjectFromFile<Record>(path, "pw", true);
  // One bad number must not cost the whole record, so a result is still returned.
  ASSERT_TRUE(record);
  EXPECT_EQ(record->count, 7);
  EXPECT_EQ(record->name, "ok");
  // The test makes no JsonReadingFile itself, so the path in the warning has to come from the load
  // call. The number was parsed as a double and is printed as one, hence the ".0".
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, path + ": field count holds -10000000000.0"));
}
