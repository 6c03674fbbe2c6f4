#pragma once
// What /metrics shows, in Prometheus' text format. Updated from the server's io thread only.
#include <array>
#include <cstdint>
#include <string>

namespace Vellora::KeyRush::Battle {

struct Metrics {
  // Upper bounds of the relay latency buckets, ms.
  static constexpr std::array<double, 10> kBucketsMs{1, 2, 5, 10, 20, 50, 100, 250, 500, 1000};

  uint64_t connectionsOpened = 0;
  uint64_t messagesIn = 0;
  uint64_t messagesRelayed = 0;
  uint64_t refused = 0;       // live data the server did not believe
  uint64_t badFrames = 0;     // connections closed for what they sent
  std::array<uint64_t, kBucketsMs.size() + 1> relayBuckets{};  // the last: above every bound
  double relaySumMs = 0;
  uint64_t relayCount = 0;

  void ObserveRelay(double ms);
  std::string Text(size_t connections, size_t rooms) const;
};

}  // namespace Vellora::KeyRush::Battle
