#pragma once
// UTC time as text for the stand-ins' file names and records.
#include <ctime>
#include <string>

namespace platform {

// `unixSeconds` formatted by strftime's `format` in UTC.
inline std::string UtcText(double unixSeconds, const char* format) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[64];
  return std::strftime(text, sizeof text, format, &utc) ? std::string(text) : std::string();
}

}  // namespace platform
