/*
 * A first-in, first-out queue of lines for the player: Add puts one at the back and Take removes
 * the front one, each under the mutex, so different threads may do so at once.
 */
#include "platform/storage/DataNotices.h"

#include "platform/core/Engine.h"

namespace platform {

void DataNotices::Post(std::string text) {
  if (Engine::HasCurrent()) Engine::Current().Service<DataNotices>().Add(std::move(text));
}

void DataNotices::Add(std::string text) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(text));
}

std::optional<std::string> DataNotices::Take() {
  std::lock_guard lock(mutex_);
  if (pending_.empty()) return std::nullopt;
  std::string text = std::move(pending_.front());
  pending_.pop_front();
  return text;
}

bool DataNotices::empty() const {
  std::lock_guard lock(mutex_);
  return pending_.empty();
}

}  // namespace platform
