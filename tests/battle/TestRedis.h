#pragma once
// A redis-server of the test's own on a free loopback port, keeping nothing on disk; it can be
// killed and started again on the same port, as an outage and its end.
#include <boost/asio.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "ChildProcess.h"

inline int FreePort() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

inline bool Listening(int port) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  return !ec;
}

class TestRedis {
 public:
  explicit TestRedis(std::string errPath) : port_(FreePort()), errPath_(std::move(errPath)) { Start(); }

  // True once it answers on its port.
  bool Start() {
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{KEYRUSH_REDIS_SERVER, "--port", std::to_string(port_), "--bind", "127.0.0.1",
                                 "--save", "", "--appendonly", "no"},
        errPath_);
    for (int i = 0; i < 100; ++i, usleep(50000))
      if (Listening(port_)) return true;
    return false;
  }
  void Kill() {
    process_->Signal(SIGKILL);
    process_->Wait(10);
  }
  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // What redis-cli prints for `command` (its words as the shell splits them).
  std::string Cli(const std::string& command) const {
    const std::string line = std::string(KEYRUSH_REDIS_CLI) + " -p " + std::to_string(port_) + " " + command;
    FILE* out = popen(line.c_str(), "r");
    std::string text;
    char buf[256];
    while (out && fgets(buf, sizeof buf, out)) text += buf;
    if (out) pclose(out);
    return text;
  }

 private:
  int port_;
  std::string errPath_;
  std::unique_ptr<ChildProcess> process_;
};
