#pragma once
// The game's connection to a battle server: a WebSocket (ws://, or wss:// over TLS 1.2+ with the
// server's certificate checked) over Beast on a thread of its own. Nothing
// here blocks the caller: requests are queued to the io thread, and what comes back (responses,
// announcements, the end of the connection) is handed to the game thread through `post`, which
// the game points at the engine's main-thread queue. Responses come in the order of the requests.
// It also keeps the connection alive (a ping every 5 s) and estimates the server's clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "protocol/BattleFraming.h"

namespace Vellora::KeyRush::Battle {

struct ServerAddress {
  std::string host;
  std::string port;
  std::string path = kPath;
  bool tls = false;  // wss://
};
// "ws://host:port/path" or "wss://..." (port 7004 and path /battle when left out); empty on anything else.
std::optional<ServerAddress> ParseServerUrl(const std::string& url);

class BattleClient {
 public:
  using Post = std::function<void(std::function<void()>)>;
  using OnResponse = std::function<void(const pb::GeneralResponse&)>;

  explicit BattleClient(Post post);
  ~BattleClient();
  BattleClient(const BattleClient&) = delete;
  BattleClient& operator=(const BattleClient&) = delete;

  // Game thread callbacks.
  std::function<void()> onOpen;
  std::function<void(const pb::GeneralEmitFromServer&)> onEmit;
  // The connection ended (or never opened); `why` is for the log.
  std::function<void(const std::string& why)> onClosed;

  // `token`: a seat token from an earlier login, for a rejoin; `songId`: the song of a room this
  // connection makes (0: the server's choice). Over wss:// the server's certificate must chain to the
  // system's trust store or to `caFile` (a PEM file, for a server with a CA of its own).
  void Connect(const ServerAddress& address, const std::string& token, int32_t songId, const std::string& caFile = {});
  // Queued; `onResponse` runs on the game thread when its answer arrives (may be empty).
  void Send(pb::GeneralRequest request, OnResponse onResponse = {});
  void Close();

  // The server clock minus ours, from the ping with the lowest round trip so far; empty until
  // the first clock samples have come back.
  std::optional<double> ServerOffsetMs() const;
  int clockSamples() const;
  double bestRoundTripMs() const;

 private:
  struct Io;
  std::shared_ptr<Io> io_;
};

}  // namespace Vellora::KeyRush::Battle
