#pragma once
// Many simulated players in one process: rooms of two made by invitation code (the host creates,
// the guest joins with the code), both ready, then each sends its cumulative live state ten times
// a second. Each player times the opponent's updates from their send to the relay that carries
// them. A few io threads carry every connection; both players of a room share one thread, so a
// room's send stamps are read without locks.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vellora::KeyRush::BattleLoad {

struct LoadOptions {
  uint16_t port = 0;
  int rooms = 100;
  int threads = 4;
  // Rooms being set up at once (connect, login, invite, ready), to spare the listen backlog.
  int setupsInFlight = 256;
  // After the last room's start announcement: its common start (3 s on) and a second of play.
  double warmupSeconds = 4.0;
  double measureSeconds = 5.0;
  // Called on the main thread just before and just after the measured window.
  std::function<void()> onWindowStart, onWindowEnd;
};

struct LoadResult {
  int roomsPlaying = 0;
  double setupSeconds = 0;
  double measuredSeconds = 0;
  // Send stamp -> arrival of the relay carrying that update, ms, at the opponent.
  std::vector<double> relayMs;
  // The relay's server stamp -> its arrival, ms (the server's tick wait left out).
  std::vector<double> wireMs;
  int64_t updatesSent = 0, updatesRefused = 0;
  std::string error;  // set when the rooms could not all be started
};

LoadResult RunLoad(const LoadOptions& options);

double Percentile(std::vector<double> values, double p);

}  // namespace Vellora::KeyRush::BattleLoad
