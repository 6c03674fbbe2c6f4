#pragma once
// Local stand-ins for the two analytics back ends. Each keeps the latest events of this run in memory and
// writes one JSON line per event to its own file in the data folder:
//   {"name":"Song end","value":1.0,"parameters":{"Song_name":"Ode to Joy","result":"2 star","mode":"Normal"}}
// "value" and "parameters" are null when the event has none. Each line is appended to the file;
// at 1 MiB the file becomes NAME.1 (the one before that goes) and a new one is started.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/analytics/AnalyticsService.h"

namespace Vellora::Utils {

struct AnalyticsEventRecord {
  std::string name;
  std::optional<float> value;
  std::optional<AnalyticsParameters> parameters;

  std::string ToJsonLine() const;
  bool operator==(const AnalyticsEventRecord&) const = default;
};

// The events of this run and the data-folder file they are appended to.
class JsonLinesEventLog {
 public:
  static constexpr uint64_t kRotateAtBytes = 1u << 20;
  // Events kept in memory, the latest ones; the file has them all. A long session must not grow.
  static constexpr size_t kKeptEvents = 500;

  explicit JsonLinesEventLog(std::string fileName) : fileName_(std::move(fileName)) {}

  void Append(AnalyticsEventRecord event);
  // The latest kKeptEvents of this run, oldest first.
  const std::vector<AnalyticsEventRecord>& Events() const { return events_; }
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  std::vector<AnalyticsEventRecord> events_;
};

class LocalSocialAppEvents : public SocialAppEventLogger {
 public:
  static constexpr const char* kFileName = "analytics_social.jsonl";
  static LocalSocialAppEvents& Instance();

  // The social-login manager reports here when its SDK has initialised.
  void SetInitialized(bool initialized) { initialized_ = initialized; }
  bool IsInitialized() const override { return initialized_; }
  void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                   const AnalyticsParameters* parameters) override;

  const std::vector<AnalyticsEventRecord>& Events() const { return log_.Events(); }

 private:
  bool initialized_ = false;
  JsonLinesEventLog log_{kFileName};
};

class LocalEngineAnalytics : public EngineAnalyticsService {
 public:
  static constexpr const char* kFileName = "analytics_engine.jsonl";
  static LocalEngineAnalytics& Instance();

  void CustomEvent(const std::string& name, const AnalyticsParameters* parameters) override;

  const std::vector<AnalyticsEventRecord>& Events() const { return log_.Events(); }

 private:
  JsonLinesEventLog log_{kFileName};
};

}  // namespace Vellora::Utils
