#pragma once
// A TCP socket listening on a free loopback port, for tests that need a server that never answers
// (the connection is taken by the kernel's backlog and then left waiting) or that serve by hand.
#include <string>

namespace testing_support {

class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog = 4);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return fd_; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path
  std::string Url(const std::string& path = "/") const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
