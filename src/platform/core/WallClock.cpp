#include "platform/core/WallClock.h"

#include <cstdio>
#include <limits>

namespace platform {

void WallClock::Advance(std::chrono::seconds by) {
  // About 139,000 years: half of what microseconds in 64 bits hold, so no sum here overflows.
  constexpr int64_t kLimitSeconds = int64_t{1} << 42;
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
  int64_t step = by.count();
  if (step > kLimitSeconds - now) step = kLimitSeconds - now;
  if (step < -kLimitSeconds - now) step = -kLimitSeconds - now;
  if (held_)
    *held_ += std::chrono::seconds(step);
  else
    offset_ += std::chrono::seconds(step);
}

void WallClock::SetNow(TimePoint when) {
  if (held_)
    held_ = when;
  else
    offset_ = when - SystemNow();
}

std::time_t WallClock::ToTimeT(TimePoint when) {
  return static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(when).time_since_epoch().count());
}

std::tm WallClock::Local(TimePoint when) {
  std::time_t t = ToTimeT(when);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

std::optional<WallClock::TimePoint> WallClock::ParseLocal(const std::string& text) {
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return std::nullopt;
  if (y < kFirstYear || y > kLastYear || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
      mi > 59 || s < 0 || s > 60)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  // -1 is also a real time (one second before 1970 in UTC); mktime fills in the weekday only
  // when it succeeds.
  tm.tm_wday = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1) && tm.tm_wday == -1) return std::nullopt;
  // mktime normalises 31 February into March: refuse dates that moved.
  if (tm.tm_mday != d || tm.tm_mon != mo - 1) return std::nullopt;
  return TimePoint(std::chrono::seconds(t));
}

std::string WallClock::FormatLocal(TimePoint when) {
  std::tm tm = Local(when);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace platform
