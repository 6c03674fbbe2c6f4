#pragma once
// The directory kept in Redis, shared by every node started with the same --redis:
//   keyrush:code:<CODE>     the public address of the node holding the room (expires)
//   keyrush:queue           sorted set by rating of "<node id> <sid>" waiting in matchmaking
//   keyrush:node:<id>       presence: a hash of url, connections, rooms (expires unless renewed)
//   keyrush:notices         pub/sub channel: "up <id> <url>" and "down <id> <url>"
//   keyrush:results         stream of finished battles (field `result`, one JSON object)
//   keyrush:tokenkey        the fingerprint of the seat token key every node must share (expires
//                           unless renewed)
// Calls are synchronous with short timeouts. When Redis cannot be reached the node goes on alone
// (its own codes, its own queue), says so on stderr and in /healthz, and tries again every second.
// When it is back, the node registers again what it made meanwhile: its codes, its waiting players
// and its presence. A node whose token key differs from the others' shares nothing.
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "battle/Directory.h"

struct redisContext;

namespace Vellora::KeyRush::Battle {

class RedisDirectory : public Directory {
 public:
  // `address` "HOST:PORT"; `publicUrl` how players reach this node (ws://HOST:PORT/battle);
  // `keyFingerprint` its seat token key's (TokenSigner::Fingerprint).
  RedisDirectory(std::string address, std::string publicUrl, std::string keyFingerprint);
  ~RedisDirectory() override;
  // False when `address` is not HOST:PORT.
  static bool ValidAddress(const std::string& address);

  bool ClaimCode(const std::string& code) override;
  void ReleaseCode(const std::string& code) override;
  std::optional<std::string> CodeElsewhere(const std::string& code) override;
  void Queue(const std::string& sid, int32_t rating) override;
  void Unqueue(const std::string& sid) override;
  std::optional<std::string> WaiterElsewhere(int32_t rating, int32_t radius) override;
  void Heartbeat(int64_t nowMs, size_t connections, size_t rooms) override;
  void RecordResult(const std::string& json) override;
  std::string Health() const override;

  const std::string& nodeId() const { return nodeId_; }
  // The other nodes on this Redis sign seat tokens with another key: this node shares nothing.
  bool KeyRefused() const { return keyRefused_; }

 private:
  struct Reply;
  // One command; an empty reply when Redis is unreachable (the link is then marked down).
  Reply Command(std::initializer_list<std::string> args);
  bool Connected();
  // A new link: the key is compared, and after an outage what this node holds is registered again.
  void LinkUp();
  bool CheckKey();
  void Listen();  // the notices subscriber, on a thread of its own

  std::string host_;
  int port_ = 0;
  std::string publicUrl_, nodeId_, keyFingerprint_;
  bool keyRefused_ = false;
  // What this node holds, kept here too so that it can be told again after an outage.
  std::set<std::string> codes_;
  std::map<std::string, int32_t> queued_;  // sid -> rating
  redisContext* context_ = nullptr;
  std::atomic<bool> up_{false};
  bool everUp_ = false, saidDown_ = false;
  int64_t lastAttemptMs_ = 0, lastBeatMs_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread listener_;
};

}  // namespace Vellora::KeyRush::Battle
