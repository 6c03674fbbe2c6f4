#pragma once
// What /metrics shows, in Prometheus' text format. Counted from the hub's strand and every room's.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace Vellora::KeyRush::Battle {

struct Metrics {
  // Upper bounds of the relay latency buckets, ms.
  static constexpr std::array<double, 10> kBucketsMs{1, 2, 5, 10, 20, 50, 100, 250, 500, 1000};

  using Counter = std::atomic<uint64_t>;
  Counter connectionsOpened{0};
  Counter messagesIn{0};
  Counter messagesRelayed{0};
  Counter refused{0};       // live data the server did not believe
  Counter rateLimited{0};   // requests refused for coming too fast
  Counter badFrames{0};     // connections closed for what they sent
  std::array<Counter, kBucketsMs.size() + 1> relayBuckets{};  // the last: above every bound
  Counter relaySumUs{0};
  Counter relayCount{0};

  void ObserveRelay(double ms);
  std::string Text(size_t connections, size_t rooms) const;
};

}  // namespace Vellora::KeyRush::Battle
