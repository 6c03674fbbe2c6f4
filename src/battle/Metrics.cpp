/*
 * Keeps battle counters and a histogram of relay delays, and prints them as a Prometheus text
 * page. ObserveRelay puts a delay into a single bucket, and Text adds the buckets up while
 * printing, because the format wants a bucket to include all those below it. The counters are
 * separate atomics read without a lock, so a page built under load can mix values from slightly
 * different moments.
 */
#include "battle/Metrics.h"

#include <algorithm>
#include <sstream>

namespace Vellora::KeyRush::Battle {

void Metrics::ObserveRelay(double ms) {
  // A delay equal to a bound stays in that bound's bucket, as `le` requires: 5 ms lands at index
  // 2, 5.1 ms at index 3, and anything above 1000 ms in the extra last bucket.
  size_t i = 0;
  while (i < kBucketsMs.size() && ms > kBucketsMs[i]) ++i;
  ++relayBuckets[i];
  // Kept in whole microseconds so that an integer atomic can hold the sum. A negative delay adds
  // nothing here, yet is counted in the first bucket.
  relaySumUs += static_cast<uint64_t>(std::max(0.0, ms) * 1000);
  ++relayCount;
}

std::string Metrics::Text(size_t connections, size_t rooms) const {
  std::ostringstream o;
  o << "# HELP keyrush_battle_connections Open WebSocket connections.\n"
    << "# TYPE keyrush_battle_connections gauge\n"
    << "keyrush_battle_connections " << connections << "\n"
    << "# HELP keyrush_battle_connections_opened_total Connections accepted since start.\n"
    << "# TYPE keyrush_battle_connections_opened_total counter\n"
    << "keyrush_battle_connections_opened_total " << connectionsOpened << "\n"
    << "# HELP keyrush_battle_rooms Rooms held by this node.\n"
    << "# TYPE keyrush_battle_rooms gauge\n"
    << "keyrush_battle_rooms " << rooms << "\n"
    << "# HELP keyrush_battle_messages_in_total Requests received.\n"
    << "# TYPE keyrush_battle_messages_in_total counter\n"
    << "keyrush_battle_messages_in_total " << messagesIn << "\n"
    << "# HELP keyrush_battle_messages_relayed_total Live updates relayed to players.\n"
    << "# TYPE keyrush_battle_messages_relayed_total counter\n"
    << "keyrush_battle_messages_relayed_total " << messagesRelayed << "\n"
    << "# HELP keyrush_battle_refused_total Live updates refused as impossible.\n"
    << "# TYPE keyrush_battle_refused_total counter\n"
    << "keyrush_battle_refused_total " << refused << "\n"
    << "# HELP keyrush_battle_rate_limited_total Requests refused for coming faster than allowed.\n"
    << "# TYPE keyrush_battle_rate_limited_total counter\n"
    << "keyrush_battle_rate_limited_total " << rateLimited << "\n"
    << "# HELP keyrush_battle_bad_frames_total Connections closed for a bad message.\n"
    << "# TYPE keyrush_battle_bad_frames_total counter\n"
    << "keyrush_battle_bad_frames_total " << badFrames << "\n"
    << "# HELP keyrush_battle_relay_latency_ms From a player's update to its relay.\n"
    << "# TYPE keyrush_battle_relay_latency_ms histogram\n";
  uint64_t cumulative = 0;
  for (size_t i = 0; i < kBucketsMs.size(); ++i) {
    cumulative += relayBuckets[i];
    o << "keyrush_battle_relay_latency_ms_bucket{le=\"" << kBucketsMs[i] << "\"} " << cumulative << "\n";
  }
  // The overflow bucket has no entry in kBucketsMs, so it is added after the loop; +Inf then
  // covers every bucket.
  cumulative += relayBuckets.back();
  o << "keyrush_battle_relay_latency_ms_bucket{le=\"+Inf\"} " << cumulative << "\n"
    << "keyrush_battle_relay_latency_ms_sum " << static_cast<double>(relaySumUs) / 1000 << "\n"
    << "keyrush_battle_relay_latency_ms_count " << relayCount << "\n";
  return o.str();
}

}  // namespace Vellora::KeyRush::Battle
