#pragma once
// The calendar clock the game reads (lives recharge, daily rewards, free-song periods). It is the
// system clock plus an offset, so a run can be moved to another day (--now) and tests can step
// through days without waiting.
//
// Times are kept in microseconds: the system clock's nanoseconds end in 2262, and the clock must
// hold every local time from 1970-01-01 00:00:00 to 9999-12-31 23:59:59 (see ParseLocal).
#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace platform {

class WallClock {
 public:
  using Duration = std::chrono::microseconds;
  using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

  // The years a local time may name when it is read.
  static constexpr int kFirstYear = 1970;
  static constexpr int kLastYear = 9999;

  TimePoint Now() const { return held_ ? *held_ : SystemNow() + offset_; }
  // Seconds since 1970-01-01 00:00:00 UTC, with the fraction.
  double UnixSeconds() const {
    return std::chrono::duration<double>(Now().time_since_epoch()).count();
  }
  // The local calendar time now.
  std::tm LocalNow() const { return Local(Now()); }

  // Makes Now() read `when` at this instant; the clock keeps running from there (or, held, stays).
  void SetNow(TimePoint when);
  // Moves the clock on; a step past what the clock can hold stops at its end.
  void Advance(std::chrono::seconds by);
  // Stops the clock where it reads now: from then on it moves only by SetNow and Advance. Tests
  // hold it, so that what they read of the calendar does not hang on how fast the machine runs.
  void Hold() { held_ = Now(); }
  bool held() const { return held_.has_value(); }
  // Back to the system clock, running.
  void Reset() {
    offset_ = {};
    held_.reset();
  }

  // "YYYY-MM-DD HH:MM:SS" in local time, years kFirstYear to kLastYear; nullopt for any other
  // text, a date that does not exist (31 February) or a year outside that range.
  static std::optional<TimePoint> ParseLocal(const std::string& text);
  // The same form, for logs and stored texts.
  static std::string FormatLocal(TimePoint when);
  // The local calendar time of `when`.
  static std::tm Local(TimePoint when);
  static std::time_t ToTimeT(TimePoint when);

 private:
  static TimePoint SystemNow() {
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
  }

  Duration offset_{};
  std::optional<TimePoint> held_;
};

}  // namespace platform
