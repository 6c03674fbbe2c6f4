#pragma once
// The two analytics back ends the game reports to, as small interfaces so that a real SDK can take
// the place of the local stand-ins without touching game code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Vellora::Utils {

using AnalyticsValue = std::variant<std::string, int32_t>;

// Event parameters in the order they were added. Adding a key that is there already replaces its
// value where it stands.
class AnalyticsParameters {
 public:
  using Entry = std::pair<std::string, AnalyticsValue>;

  void Clear() { entries_.clear(); }
  void Add(std::string_view key, AnalyticsValue value) {
    for (auto& [k, v] : entries_)
      if (k == key) {
        v = std::move(value);
        return;
      }
    entries_.emplace_back(std::string(key), std::move(value));
  }
  const std::vector<Entry>& Entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  bool operator==(const AnalyticsParameters&) const = default;

 private:
  std::vector<Entry> entries_;
};

// The social network's app-event log: an event name, an optional value to sum and parameters.
class SocialAppEventLogger {
 public:
  virtual ~SocialAppEventLogger() = default;
  // Events are only sent once the social SDK has finished initialising.
  virtual bool IsInitialized() const = 0;
  virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                           const AnalyticsParameters* parameters) = 0;
};

// The engine's custom-event analytics: an event name and parameters.
class EngineAnalyticsService {
 public:
  virtual ~EngineAnalyticsService() = default;
  virtual void CustomEvent(const std::string& name, const AnalyticsParameters* parameters) = 0;
};

}  // namespace Vellora::Utils
