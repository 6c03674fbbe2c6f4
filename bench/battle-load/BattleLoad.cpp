// battle-load: one keyrush-battle node under rooms of two simulated players sending live state ten
// times a second. For 100, 1,000 and 5,000 rooms it reports the relay latency (a player's send to
// the opponent's receipt of the relay carrying it), the server's CPU and its memory per room.
// The server runs on cores 0-1 (0 to N-1 with BATTLE_LOAD_SERVER_CORES=N), the players on the
// cores after them.
//   BATTLE_LOAD_SECONDS  measured window per room count (default 3)
//   BATTLE_LOAD_THREADS  io threads carrying the players (default 4)
//   BATTLE_LOAD_ROOMS    room counts, comma-separated (default 100,1000,5000)
//   BATTLE_LOAD_SERVER_LOG  a file for the server's log (default: none)
//   BATTLE_LOAD_SERVER_CORES  cores the server may use, from core 0 (default 2)
//   BATTLE_LOAD_SERVER   another keyrush-battle to measure (default: the one built beside this)
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "LoadClients.h"
#include "ServerProcess.h"

namespace {

using namespace Vellora::KeyRush::BattleLoad;


double EnvNumber(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atof(v) : fallback;
}
int ServerCores() { return std::max(1, static_cast<int>(EnvNumber("BATTLE_LOAD_SERVER_CORES", 2))); }
// "0,1,...": the server's cores for taskset-like pinning.
std::string ServerCpus() {
  std::string cpus;
  for (int c = 0; c < ServerCores(); ++c) cpus += (c ? "," : "") + std::to_string(c);
  return cpus;
}
int Threads() { return std::max(1, static_cast<int>(EnvNumber("BATTLE_LOAD_THREADS", 4))); }

// Every connection is a descriptor on each side: raise the soft limit as far as the hard one.
rlim_t RaiseFileLimit() {
  rlimit l{};
  getrlimit(RLIMIT_NOFILE, &l);
  l.rlim_cur = l.rlim_max;
  setrlimit(RLIMIT_NOFILE, &l);
  getrlimit(RLIMIT_NOFILE, &l);
  return l.rlim_cur;
}

// Loopback connections to one server port each take a local port from this range.
int EphemeralPorts() {
  std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0, high = 0;
  in >> low >> high;
  return high >= low ? high - low + 1 : 0;
}

// Rooms one node can hold here before descriptors or local ports run out (two connections a room).
int RoomCeiling() {
  const long fds = static_cast<long>(RaiseFileLimit()) - 64;
  return static_cast<int>(std::min<long>(fds / 2, EphemeralPorts() / 2));
}

void PinClientsAwayFromServer() {
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  const int firstClientCpu = ServerCores();
  if (cpus < firstClientCpu + 2) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (long c = firstClientCpu; c < std::min<long>(cpus, firstClientCpu + Threads() + 1); ++c) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
}

void BM_BattleLoad(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  if (rooms > RoomCeiling()) {
    state.SkipWithError(("more rooms than descriptors/local ports allow (" + std::to_string(RoomCeiling()) + ")").c_str());
    return;
  }
  for (auto _ : state) {
    const char* binary = std::getenv("BATTLE_LOAD_SERVER");
    ServerProcess server(binary && *binary ? binary : KEYRUSH_BATTLE_BINARY, ServerCpus());
    if (!server.running()) {
      state.SkipWithError(server.error().c_str());
      return;
    }
    const ProcessSample idle = server.Sample();
    ProcessSample begin, end;
    MetricsSnapshot metricsBegin, metricsEnd;
    LoadOptions o;
    o.port = server.port();
    o.rooms = rooms;
    o.threads = Threads();
    o.measureSeconds = EnvNumber("BATTLE_LOAD_SECONDS", 3);
    o.onWindowStart = [&] {
      metricsBegin = server.Metrics();
      begin = server.Sample();
    };
    o.onWindowEnd = [&] {
      end = server.Sample();
      metricsEnd = server.Metrics();
    };
    const LoadResult r = RunLoad(o);
    if (!r.error.empty()) {
      // Where it stops: how far setup got and how busy the server was meanwhile.
      const ProcessSample after = server.Sample();
      char why[512];
      std::snprintf(why, sizeof why, "%d of %d rooms playing after %.1f s, server at %.2f cores; first fault: %s",
                    r.roomsPlaying, rooms, r.setupSeconds, (after.cpuSeconds - idle.cpuSeconds) / r.setupSeconds,
                    r.error.c_str());
      state.SkipWithError(why);
      return;
    }
    state.SetIterationTime(r.measuredSeconds);
    state.counters["rooms"] = r.roomsPlaying;
    state.counters["setup_s"] = r.setupSeconds;
    state.counters["relay_p50_ms"] = Percentile(r.relayMs, 0.50);
    state.counters["relay_p99_ms"] = Percentile(r.relayMs, 0.99);
    state.counters["wire_p99_ms"] = Percentile(r.wireMs, 0.99);
    state.counters["srv_p99_le_ms"] = HistogramQuantile(metricsBegin, metricsEnd, 0.99);
    state.counters["relayed_per_s"] = static_cast<double>(r.relayMs.size()) / r.measuredSeconds;
    state.counters["sent_per_s"] = static_cast<double>(r.updatesSent) / r.measuredSeconds;
    state.counters["refused"] = static_cast<double>(r.updatesRefused);
    // 1.0 = one core busy all the window (the server has BATTLE_LOAD_SERVER_CORES of them).
    state.counters["srv_cores"] = (end.cpuSeconds - begin.cpuSeconds) / r.measuredSeconds;
    state.counters["rss_MiB"] = static_cast<double>(end.rssBytes) / (1 << 20);
    state.counters["KiB_room"] = static_cast<double>(end.rssBytes - idle.rssBytes) / 1024.0 / rooms;
    state.counters["metric_rooms"] = static_cast<double>(metricsEnd.rooms);
    state.counters["metric_conns"] = static_cast<double>(metricsEnd.connections);
  }
}

}  // namespace

int main(int argc, char** argv) {
  PinClientsAwayFromServer();
  const rlim_t fds = RaiseFileLimit();
  std::printf("battle-load: server on cores %s, %d player threads; %llu descriptors, %d local ports: at most %d rooms\n",
              ServerCpus().c_str(), Threads(), static_cast<unsigned long long>(fds), EphemeralPorts(), RoomCeiling());
  std::printf("battle-load: relay = a player's send to the opponent's receipt of the relay carrying it (both send on the room's 100 ms grid; "
              "a slot goes out when both updates are in, or 15 ms after the first); "
              "wire = relay stamp to receipt; srv_p99_le = the server's own histogram\n");
  std::fflush(stdout);
  const char* counts = std::getenv("BATTLE_LOAD_ROOMS");
  std::stringstream list(counts && *counts ? counts : "100,1000,5000");
  for (std::string n; std::getline(list, n, ',');)
    benchmark::RegisterBenchmark("BM_BattleLoad", BM_BattleLoad)
        ->Arg(std::atoi(n.c_str()))
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
