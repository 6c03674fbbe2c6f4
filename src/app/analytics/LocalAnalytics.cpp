/*
 * Stands in for the two analytics back ends by recording events locally. Each service turns a call
 * into a record and passes it to its log, which keeps a limited number in memory and, while an
 * engine is current, appends each one to a file as a line of JSON.
 */
#include "app/analytics/LocalAnalytics.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/storage/Storage.h"

namespace Vellora::Utils {

std::string AnalyticsEventRecord::ToJsonLine() const {
  nlohmann::ordered_json line;
  line["name"] = name;
  // A missing value is written as null, so every line carries the same three keys.
  line["value"] = value ? nlohmann::ordered_json(static_cast<double>(*value)) : nlohmann::ordered_json();
  if (parameters) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& entry : parameters->Entries()) {
      const auto& key = entry.first;
      std::visit([&](const auto& x) { params[key] = x; }, entry.second);
    }
    line["parameters"] = std::move(params);
  } else {
    line["parameters"] = nullptr;
  }
  // A name or value that is not UTF-8 must not cost the event.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void JsonLinesEventLog::Append(AnalyticsEventRecord event) {
  // The line is built first because the record is moved into the list below.
  const std::string line = event.ToJsonLine() + "\n";
  // At the limit the oldest record makes room, so the list never grows past kKeptEvents.
  if (events_.size() >= kKeptEvents) events_.erase(events_.begin());
  events_.push_back(std::move(event));
  if (!platform::Engine::HasCurrent()) return;
  platform::Storage& storage = platform::Engine::Current().storage();
  // A failed write is logged by the storage; the event stays in memory.
  storage.Append(storage.Resolve(fileName_), line, kRotateAtBytes);
}

LocalSocialAppEvents& LocalSocialAppEvents::Instance() {
  return platform::Engine::Current().Service<LocalSocialAppEvents>();
}

void LocalSocialAppEvents::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                                       const AnalyticsParameters* parameters) {
  AnalyticsEventRecord event{name, valueToSum, std::nullopt};
  // Copied because the caller reuses its set for the next event. A null pointer is written as
  // null, an empty set as {}.
  if (parameters) event.parameters = *parameters;
  log_.Append(std::move(event));
}

LocalEngineAnalytics& LocalEngineAnalytics::Instance() {
  return platform::Engine::Current().Service<LocalEngineAnalytics>();
}

void LocalEngineAnalytics::CustomEvent(const std::string& name, const AnalyticsParameters* parameters) {
  AnalyticsEventRecord event{name, std::nullopt, std::nullopt};
  if (parameters) event.parameters = *parameters;
  log_.Append(std::move(event));
}

}  // namespace Vellora::Utils
