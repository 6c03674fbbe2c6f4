// Outside text through the CSV reader and the level table: no crash, and what comes out is
// consistent with what went in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/tables/CSVReader.h"
#include "app/tables/ConfigUserLevel.h"
#include "platform/core/Log.h"

namespace {

// The trap kills the process, which makes the fuzzer keep the input as a crash.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void FuzzCsv(std::string_view text) {
  int expected = 0;
  std::size_t chars = 0;
  Vellora::Utils::CSVReader::LoadFromString(text, [&](int index, std::vector<std::string>& content) {
    // Rows must be numbered 0, 1, 2 and so on without gaps, even if the reader skips some lines.
    Check(index == expected++);
    Check(!content.empty());
    for (const auto& f : content) chars += f.size();
  });
  // Fields only ever drop characters (quotes, separators, carriage returns).
  Check(chars <= text.size());
}

void FuzzLevelTable(std::string_view text) {
  Vellora::KeyRush::ConfigUserLevel table;
  std::string error;
  if (table.LoadFromString(text, &error)) {
    Check(table.isLoaded());
    for (const auto& row : table) {
      // Levels may repeat in the input, so the lookup is compared by level, not by row. With two
      // rows of level 5, both iterations get the same first row.
      auto first = table.GetConfigUserByLevel(row->level);
      Check(first != nullptr && first->level == row->level);
      auto all = table.FindRecordsByIndex<int32_t>("level", row->level);
      bool found = false;
      for (const auto& r : all) found = found || r == row;
      // The index lookup must contain this very row and start with the one the single lookup gave.
      // Testing found first also keeps front() off an empty list.
      Check(found && all.front() == first);
    }
  } else {
    Check(!error.empty());
  }
  // A separate table keeps the append from seeing rows of the load above. Success must leave the
  // append state off, and failure must leave it on.
  Vellora::KeyRush::ConfigUserLevel appended;
  const bool ok = appended.AppendConfigFromData(text);
  Check(ok == !appended.isAppendLoading());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FuzzCsv(text);
  FuzzLevelTable(text);
  return 0;
}
