#pragma once
// Collects log lines while alive, for assertions on the texts the game writes.
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace testing_support {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<platform::LogEntry>& Entries() const { return entries_; }
  bool Contains(const std::string& text) const;  // any line containing `text`
  bool Contains(platform::LogLevel level, const std::string& text) const;
  void Clear() { entries_.clear(); }

 private:
  int hook_ = 0;
  std::vector<platform::LogEntry> entries_;
};

}  // namespace testing_support
