// The program's command line, arguments split at NUL bytes, and --now's time text: either
// options come out or an error that says what is wrong.
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FuzzSupport.h"
#include "platform/core/WallClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  std::vector<std::string> args;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  const auto parsed = Vellora::KeyRush::ParseCommandLine(args);
  fuzz::Check(parsed.options.has_value() == parsed.error.empty());
  if (auto when = platform::WallClock::ParseLocal(std::string(text)))
    fuzz::Check(platform::WallClock::ParseLocal(platform::WallClock::FormatLocal(*when)).has_value());
  return 0;
}
