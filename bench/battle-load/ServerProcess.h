#pragma once
// A keyrush-battle process started for one load run: on a free loopback port, pinned to its own
// cores, with what the load figures need read from outside it (/proc and its /metrics page).
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Vellora::KeyRush::BattleLoad {

struct ProcessSample {
  double cpuSeconds = 0;  // user + system
  int64_t rssBytes = 0;
};

// What /metrics says; the relay histogram is cumulative, so two snapshots subtract.
struct MetricsSnapshot {
  int64_t connections = 0, rooms = 0, relayed = 0, refused = 0;
  std::vector<std::pair<double, int64_t>> relayBuckets;  // (le, cumulative count); +Inf last
  bool ok = false;
};
// The smallest bucket bound below which `quantile` of the relays between `a` and `b` fell.
double HistogramQuantile(const MetricsSnapshot& a, const MetricsSnapshot& b, double quantile);

class ServerProcess {
 public:
  // `cpus`: "0,1" for taskset, empty for no pinning.
  ServerProcess(const std::string& binary, const std::string& cpus);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool running() const { return port_ != 0; }
  const std::string& error() const { return error_; }
  uint16_t port() const { return port_; }
  ProcessSample Sample() const;
  MetricsSnapshot Metrics() const;

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string error_;
};

}  // namespace Vellora::KeyRush::BattleLoad
