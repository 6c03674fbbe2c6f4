#include "platform/core/WallClock.h"

#include <cstdio>

namespace platform {

std::tm WallClock::LocalNow() const {
  std::time_t t = std::chrono::system_clock::to_time_t(Now());
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

std::optional<WallClock::TimePoint> WallClock::ParseLocal(const std::string& text) {
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  // mktime normalises 31 February into March: refuse dates that moved.
  if (tm.tm_mday != d || tm.tm_mon != mo - 1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t);
}

std::string WallClock::FormatLocal(TimePoint when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace platform
