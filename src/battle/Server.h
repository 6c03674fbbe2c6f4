#pragma once
// keyrush-battle's network side: one listener on one port answers WebSocket upgrades on /battle
// and plain GET /healthz and /metrics. Connections are spread over a pool of io threads; the hub
// runs on one strand of that pool and each room in play on one of its own, so nothing needs locks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "battle/Hub.h"

namespace Vellora::KeyRush::Battle {

struct ServerOptions {
  std::string bind = "127.0.0.1";
  uint16_t port = kDefaultPort;  // 0: any free port
  std::string tokenKey;          // empty: a random key for this process
  int threads = 1;               // io threads
  std::string redis;             // HOST:PORT shared with other nodes; empty: this node alone
  std::string publicUrl;         // how players reach this node; empty: ws://BIND:PORT/battle
  std::string tlsCert, tlsKey;   // PEM files: every connection speaks TLS (wss://); empty: none
  HubOptions hub;
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();
  // Binds the port; false with a line on stderr when it cannot.
  bool Listen();
  uint16_t port() const;
  // Runs until Stop or until a graceful stop has drained; SIGTERM and SIGINT start one.
  void Run();
  // Thread-safe: asks for a graceful stop.
  void RequestStop();

  struct State;  // the io side, in Server.cpp

 private:
  std::unique_ptr<State> state_;
};

}  // namespace Vellora::KeyRush::Battle
