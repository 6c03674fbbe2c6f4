#pragma once
// What the player must be told about their own files: one that could not be read (and so is left
// alone), a save that failed, a save that works again. Lower layers post a line; the screens show
// the lines when the player can read them. The poster also logs the line itself.
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class DataNotices {
 public:
  // To the current engine's notices; nothing without an engine (a lone tool or test).
  static void Post(std::string text);

  void Add(std::string text);
  // The oldest line not shown yet.
  std::optional<std::string> Take();
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> pending_;
};

}  // namespace platform
