#pragma once
// The calendar clock the game reads (lives recharge, daily rewards, free-song periods). It is the
// system clock plus an offset, so a run can be moved to another day (--now) and tests can step
// through days without waiting.
#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace platform {

class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  TimePoint Now() const { return std::chrono::system_clock::now() + offset_; }
  // Seconds since 1970-01-01 00:00:00 UTC, with the fraction.
  double UnixSeconds() const {
    return std::chrono::duration<double>(Now().time_since_epoch()).count();
  }
  // The local calendar time now.
  std::tm LocalNow() const;

  // Makes Now() read `when` at this instant; the clock keeps running from there.
  void SetNow(TimePoint when) { offset_ = when - std::chrono::system_clock::now(); }
  void Advance(std::chrono::seconds by) { offset_ += by; }
  void Reset() { offset_ = {}; }

  // "YYYY-MM-DD HH:MM:SS" in local time; nullopt when the text is not such a time.
  static std::optional<TimePoint> ParseLocal(const std::string& text);
  // The same form, for logs and stored texts.
  static std::string FormatLocal(TimePoint when);

 private:
  std::chrono::system_clock::duration offset_{};
};

}  // namespace platform
