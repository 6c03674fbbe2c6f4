/*
 * Copies log entries into a list through a hook that lives as long as the object. The hook holds
 * `this`, so the destructor must remove it before the list goes. An empty search text matches any
 * entry.
 */
#include "support/LogCapture.h"

namespace testing_support {

LogCapture::LogCapture() {
  hook_ = platform::Log::AddHook([this](const platform::LogEntry& e) { entries_.push_back(e); });
}

LogCapture::~LogCapture() { platform::Log::RemoveHook(hook_); }

bool LogCapture::Contains(const std::string& text) const {
  for (const auto& e : entries_)
    if (e.message.find(text) != std::string::npos) return true;
  return false;
}

bool LogCapture::Contains(platform::LogLevel level, const std::string& text) const {
  for (const auto& e : entries_)
    if (e.level == level && e.message.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace testing_support
