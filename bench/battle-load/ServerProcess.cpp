/*
 * Forks and executes a server binary, learns its port from the first line it prints, then measures
 * it from outside while it runs. The constructor leaves either a port or an error behind, and the
 * destructor kills and reaps the child. The sampling calls store nothing in the object and return
 * running totals, so a measured window is two snapshots subtracted, as HistogramQuantile does for
 * relay times.
 */
#include "ServerProcess.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Vellora::KeyRush::BattleLoad {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// "0,1,4" -> the set; false on anything else.
bool ParseCpus(const std::string& text, cpu_set_t& set) {
  CPU_ZERO(&set);
  std::stringstream in(text);
  std::string part;
  bool any = false;
  while (std::getline(in, part, ',')) {
    // Ranges such as "0-3" and gaps such as "0,,1" are refused here, so std::stoi sees only
    // digits.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
    CPU_SET(std::stoi(part), &set);
    any = true;
  }
  return any;
}

}  // namespace

ServerProcess::ServerProcess(const std::string& binary, const std::string& cpus) {
  cpu_set_t set;
  const bool pin = !cpus.empty() && ParseCpus(cpus, set);
  int out[2];
  if (pipe(out) != 0) {
    error_ = "pipe failed";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Set in the child before execl, because the mask survives it and passes to the threads the
    // server starts.
    if (pin) sched_setaffinity(0, sizeof set, &set);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // The server's own log (refusals, closed connections) goes aside, out of the figures.
    const char* log = std::getenv("BATTLE_LOAD_SERVER_LOG");
    if (int fd = open(log && *log ? log : "/dev/null", O_WRONLY | O_CREAT | O_APPEND, 0644); fd >= 0)
      dup2(fd, STDERR_FILENO);
    // A huge bot wait: every room here is made by invitation and must stay between two clients.
    execl(binary.c_str(), binary.c_str(), "--port", "0", "--bind", "127.0.0.1", "--bot-after", "3600",
          static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // With this write end still open, a server that died early would never give end of file below.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    error_ = "fork failed";
    return;
  }
  // {"listening":PORT} once the port is bound.
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  // The line may come in pieces; the ten seconds limit each wait, not the whole start.
  while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  const size_t colon = line.find(':');
  // On failure port_ stays 0 but pid_ stays set, so the destructor still ends the child.
  if (line.rfind("{\"listening\":", 0) != 0 || colon == std::string::npos) {
    error_ = "the server did not start: " + binary;
    return;
  }
  port_ = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
}

ServerProcess::~ServerProcess() {
  // After a failed pipe or fork pid_ is -1, and kill(-1) would signal every process this user may
  // signal.
  if (pid_ <= 0) return;
  // The run is over: no graceful stop (that waits for rooms in play to finish).
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

ProcessSample ServerProcess::Sample() const {
  ProcessSample s;
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // Fields after the command name, which sits in parentheses and may hold spaces.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // The cut text starts at field 3, the state; 14 and 15 are user and system time in clock ticks.
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  // At 100 ticks a second, 250 user and 50 system ticks give 3.0 s.
  s.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) s.rssBytes = std::stoll(line.substr(6)) * 1024;
  return s;
}

// Counters may be partly filled when parsing throws, so callers must check ok, which is set last.
MetricsSnapshot ServerProcess::Metrics() const {
  MetricsSnapshot m;
  try {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
    http::request<http::empty_body> req(http::verb::get, "/metrics", 11);
    req.set(http::field::host, "127.0.0.1");
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    if (res.result() != http::status::ok) return m;
    std::istringstream body(res.body());
    for (std::string line; std::getline(body, line);) {
      if (line.empty() || line[0] == '#') continue;
      // The value follows the last space, so spaces inside labels stay in the name.
      const size_t space = line.rfind(' ');
      const std::string name = line.substr(0, space);
      const double value = std::stod(line.substr(space + 1));
      if (name == "keyrush_battle_connections") m.connections = static_cast<int64_t>(value);
      if (name == "keyrush_battle_rooms") m.rooms = static_cast<int64_t>(value);
      if (name == "keyrush_battle_messages_relayed_total") m.relayed = static_cast<int64_t>(value);
      if (name == "keyrush_battle_refused_total") m.refused = static_cast<int64_t>(value);
      if (name.rfind("keyrush_battle_relay_latency_ms_bucket{le=\"", 0) == 0) {
        const std::string le = name.substr(name.find('"') + 1, name.rfind('"') - name.find('"') - 1);
        m.relayBuckets.emplace_back(le == "+Inf" ? 1e300 : std::stod(le), static_cast<int64_t>(value));
      }
    }
    m.ok = true;
  } catch (const std::exception&) {
  }
  return m;
}

// With bounds 5, 10 and +Inf, counts going from 10, 10, 10 to 40, 100, 110 make 100 relays; for
// 0.5 the first bucket's 30 falls short and the second's 90 suffices, giving 10. No relays or
// unequal bucket lists give -1, and a quantile reached only in the +Inf bucket gives 1e300.
double HistogramQuantile(const MetricsSnapshot& a, const MetricsSnapshot& b, double quantile) {
  if (a.relayBuckets.size() != b.relayBuckets.size() || b.relayBuckets.empty()) return -1;
  const int64_t total = b.relayBuckets.back().second - a.relayBuckets.back().second;
  if (total <= 0) return -1;
  for (size_t i = 0; i < b.relayBuckets.size(); ++i)
    if (static_cast<double>(b.relayBuckets[i].second - a.relayBuckets[i].second) >= quantile * static_cast<double>(total))
      return b.relayBuckets[i].first;
  return -1;
}

}  // namespace Vellora::KeyRush::BattleLoad
