/*
 * Shares invitation codes, waiting players, node presence and results with other nodes over one
 * Redis link, and carries on alone while that link is down. Shared operations go through Command,
 * which connects on demand and returns an empty reply on failure. A new link passes through
 * LinkUp, which compares the token key first and then repeats what codes_ and queued_ hold. The
 * command link has no lock, so its callers must not overlap; Listen has a thread and a connection
 * of its own.
 */
#include "battle/RedisDirectory.h"

#include <hiredis/hiredis.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "protocol/BattleFraming.h"

namespace Vellora::KeyRush::Battle {
namespace {

constexpr const char* kQueue = "keyrush:queue";
constexpr const char* kNotices = "keyrush:notices";
constexpr const char* kResults = "keyrush:results";
constexpr const char* kTokenKey = "keyrush:tokenkey";
constexpr int kCodeSeconds = 2 * 3600;
constexpr int kNodeSeconds = 10;
constexpr int64_t kBeatMs = 2000;
constexpr int64_t kRetryMs = 1000;

// Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
timeval Ms(int ms) { return timeval{ms / 1000, (ms % 1000) * 1000}; }

void Log(const std::string& line) { std::fprintf(stderr, "keyrush-battle: %s\n", line.c_str()); }

std::string RandomId() {
  std::random_device rd;
  char id[17];
  std::snprintf(id, sizeof id, "%08x%08x", rd(), rd());
  return id;
}

}  // namespace

struct RedisDirectory::Reply {
  std::unique_ptr<redisReply, void (*)(void*)> r{nullptr, freeReplyObject};
  // A nil reply is ok() too: Redis answered but had nothing to give. Callers that need a value
  // must test the type as well.
  bool ok() const { return r && r->type != REDIS_REPLY_ERROR; }
  bool isString() const { return r && r->type == REDIS_REPLY_STRING; }
  // Built from the length, so a value with zero bytes in it is kept whole.
  std::string str() const { return r && r->str ? std::string(r->str, r->len) : std::string(); }
  long long integer() const { return r && r->type == REDIS_REPLY_INTEGER ? r->integer : 0; }
};

bool RedisDirectory::ValidAddress(const std::string& address) {
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size()) return false;
  const std::string port = address.substr(colon + 1);
  // std::stoi throws when there are no digits or the number is too large, so the digit and length
  // tests must come first. "host:70000" reaches the range test and fails there; "host:123456" is
  // turned down by its length.
  return port.find_first_not_of("0123456789") == std::string::npos && port.size() <= 5 && std::stoi(port) > 0 &&
         std::stoi(port) < 65536;
}

// Expects an address that ValidAddress accepts, since the port is parsed here without further
// checks.
RedisDirectory::RedisDirectory(std::string address, std::string publicUrl, std::string keyFingerprint)
    : publicUrl_(std::move(publicUrl)), nodeId_(RandomId()), keyFingerprint_(std::move(keyFingerprint)) {
  const size_t colon = address.rfind(':');
  host_ = address.substr(0, colon);
  port_ = std::stoi(address.substr(colon + 1));
  // The first attempt is made before the listener starts, so that a node refused for its key
  // starts no subscriber. An unreachable Redis does not prevent the start.
  Connected();
  if (!keyRefused_) listener_ = std::thread([this] { Listen(); });
}

RedisDirectory::~RedisDirectory() {
  // Withdrawing presence at once spares the other nodes from finding this address until the key
  // expires.
  if (Connected()) {
    Command({"PUBLISH", kNotices, "down " + nodeId_ + " " + publicUrl_});
    Command({"DEL", "keyrush:node:" + nodeId_});
  }
  // The flag must be set before the join, or Listen would go on looping and the join would not
  // return.
  stopping_ = true;
  if (listener_.joinable()) listener_.join();
  if (context_) redisFree(context_);
}

bool RedisDirectory::Connected() {
  if (context_) return true;
  if (keyRefused_) return false;
  const int64_t now = UnixMs();
  // Between attempts callers get false at once, so a Redis that is down costs at most one connect
  // timeout per retry pause. Zero means no attempt was made yet.
  if (lastAttemptMs_ && now - lastAttemptMs_ < kRetryMs) return false;
  lastAttemptMs_ = now;
  context_ = redisConnectWithTimeout(host_.c_str(), port_, Ms(200));
  if (context_ && !context_->err && redisSetTimeout(context_, Ms(300)) == REDIS_OK) {
    LinkUp();
    // LinkUp may lose the link again or give it up over the key, so the pointer decides the
    // answer, not the successful connect.
    return context_ != nullptr;
  }
  // hiredis returns a context even when connecting failed, with the reason inside, and that
  // context must be freed too.
  const std::string why = context_ ? context_->errstr : "out of memory";
  if (context_) redisFree(context_);
  context_ = nullptr;
  up_ = false;
  if (!saidDown_) {
    Log("Redis at " + host_ + ":" + std::to_string(port_) + " unreachable (" + why + "): this node goes on alone");
    saidDown_ = true;
  }
  return false;
}

bool RedisDirectory::CheckKey() {
  const std::string key = keyFingerprint_.empty() ? std::string("none") : keyFingerprint_;
  // With NX the first node to arrive sets the fingerprint and later ones leave it alone; the GET
  // that follows shows which key won.
  Command({"SET", kTokenKey, key, "NX", "EX", std::to_string(kNodeSeconds)});
  const Reply theirs = Command({"GET", kTokenKey});
  if (!context_) return true;  // lost again: checked at the next link
  if (!theirs.isString() || theirs.str() == key) return true;
  // Stays set for the life of this object: Connected refuses from here on, so no later command
  // reaches Redis.
  keyRefused_ = true;
  Log("REFUSED: the other nodes on Redis at " + host_ + ":" + std::to_string(port_) +
      " sign seat tokens with another key (fingerprint " + theirs.str() + ", this node's " + key +
      "): start every node with the same --token-key-file; this node shares nothing and goes on alone");
  redisFree(context_);
  context_ = nullptr;
  up_ = false;
  return false;
}

void RedisDirectory::LinkUp() {
  // Remembered before everUp_ is set, because only a link after an earlier one has anything to
  // repeat.
  const bool again = everUp_;
  if (!CheckKey()) return;
  if (!context_) return;
  up_ = true;
  everUp_ = true;
  if (again) {
    // Whatever was made while Redis was away is told now, so that other nodes find it.
    for (const std::string& code : codes_) {
      const Reply r = Command({"SET", "keyrush:code:" + code, publicUrl_, "NX", "EX", std::to_string(kCodeSeconds)});
      // NX also fails when this node's own entry outlived the outage. CodeElsewhere ignores that
      // case, so the log line appears only for a different address.
      if (r.r && r.r->type != REDIS_REPLY_STATUS && CodeElsewhere(code))
        Log("invitation code " + code + " was also made on another node while Redis was away: players asking "
            "there go to that node's room");
    }
    // ZADD on a member already present just updates its score, so repeating the queue makes no
    // duplicates.
    for (const auto& [sid, rating] : queued_) Command({"ZADD", kQueue, std::to_string(rating), nodeId_ + " " + sid});
    lastBeatMs_ = 0;  // presence at the next heartbeat
  }
  // Any command above may have lost the link again; going on would report Redis as back when it is
  // not.
  if (!context_) return;
  Command({"PUBLISH", kNotices, "up " + nodeId_ + " " + publicUrl_});
  if (saidDown_)
    Log("Redis at " + host_ + ":" + std::to_string(port_) + " is back: rooms are shared again (told again: " +
        "invitation codes " + std::to_string(codes_.size()) + ", waiting players " + std::to_string(queued_.size()) + ")");
  else
    Log("sharing rooms through Redis at " + host_ + ":" + std::to_string(port_) + " as node " + nodeId_);
  saidDown_ = false;
}

RedisDirectory::Reply RedisDirectory::Command(std::initializer_list<std::string> args) {
  Reply reply;
  if (!Connected()) return reply;
  // Arguments travel as pointer and length, so spaces in a member or in JSON do not split them.
  // The pointers borrow from `args`, which outlives the call.
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  reply.r.reset(static_cast<redisReply*>(
      redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data())));
  if (!reply.r) {
    // The link broke (or timed out): drop it; the next call after the retry pause reconnects.
    Log(std::string("Redis link lost (") + context_->errstr + "): this node goes on alone");
    saidDown_ = true;
    redisFree(context_);
    context_ = nullptr;
    up_ = false;
    // The retry pause counts from the loss. Commands in the following second return empty at once,
    // and LinkUp, which itself runs inside Connected, does not reconnect from within its own
    // loops.
    lastAttemptMs_ = UnixMs();
  }
  return reply;
}

bool RedisDirectory::ClaimCode(const std::string& code) {
  const Reply r = Command({"SET", "keyrush:code:" + code, publicUrl_, "NX", "EX", std::to_string(kCodeSeconds)});
  // Unreachable: the code is unique on this node, which is all a lone node can promise.
  const bool mine = !r.r || (r.ok() && r.r->type == REDIS_REPLY_STATUS);
  if (mine) codes_.insert(code);
  return mine;
}

void RedisDirectory::ReleaseCode(const std::string& code) {
  if (code.empty()) return;
  codes_.erase(code);
  Command({"DEL", "keyrush:code:" + code});
}

std::optional<std::string> RedisDirectory::CodeElsewhere(const std::string& code) {
  const Reply r = Command({"GET", "keyrush:code:" + code});
  // This node's own address counts as not elsewhere, so a player is not sent back to where they
  // asked.
  if (!r.isString() || r.str() == publicUrl_) return std::nullopt;
  return r.str();
}

void RedisDirectory::Queue(const std::string& sid, int32_t rating) {
  // Recorded locally before the command, so that a player queued during an outage is known when
  // the link returns.
  queued_[sid] = rating;
  Command({"ZADD", kQueue, std::to_string(rating), nodeId_ + " " + sid});
}

void RedisDirectory::Unqueue(const std::string& sid) {
  queued_.erase(sid);
  Command({"ZREM", kQueue, nodeId_ + " " + sid});
}

std::optional<std::string> RedisDirectory::WaiterElsewhere(int32_t rating, int32_t radius) {
  // Both ends are included: rating 1200 with radius 100 looks at 1100 to 1300, lowest first, and
  // at no more than 16 entries.
  const Reply r = Command({"ZRANGEBYSCORE", kQueue, std::to_string(rating - radius), std::to_string(rating + radius),
                           "LIMIT", "0", "16"});
  if (!r.ok() || r.r->type != REDIS_REPLY_ARRAY) return std::nullopt;
  std::vector<std::string> members;
  for (size_t i = 0; i < r.r->elements; ++i) members.emplace_back(r.r->element[i]->str, r.r->element[i]->len);
  for (const std::string& m : members) {
    const std::string node = m.substr(0, m.find(' '));
    if (node == nodeId_) continue;
    const Reply url = Command({"HGET", "keyrush:node:" + node, "url"});
    if (url.isString()) return url.str();
    // A reply without an address means the presence key expired, so the stale entry is removed. An
    // empty reply means Redis is unreachable, which says nothing about that node.
    if (url.r) Command({"ZREM", kQueue, m});  // a node that is gone leaves no one waiting
  }
  return std::nullopt;
}

void RedisDirectory::Heartbeat(int64_t nowMs, size_t connections, size_t rooms) {
  // Beats are 2 s apart and presence lasts 10 s, so a few may fail before this node disappears for
  // the others.
  if (nowMs - lastBeatMs_ < kBeatMs) return;
  lastBeatMs_ = nowMs;
  const std::string key = "keyrush:node:" + nodeId_;
  if (!Command({"HSET", key, "url", publicUrl_, "connections", std::to_string(connections), "rooms",
                std::to_string(rooms)})
           .ok())
    return;
  // HSET does not extend a key's lifetime, so the expiry is renewed separately.
  Command({"EXPIRE", key, std::to_string(kNodeSeconds)});
  // The key's fingerprint lives as long as some node renews it; one started meanwhile with
  // another key may have set its own, which this node hears of here.
  if (CheckKey()) Command({"EXPIRE", kTokenKey, std::to_string(kNodeSeconds)});
}

void RedisDirectory::RecordResult(const std::string& json) {
  // The "~" lets Redis trim in larger steps, so the stream may hold somewhat more than 100000
  // entries.
  Command({"XADD", kResults, "MAXLEN", "~", "100000", "*", "node", nodeId_, "result", json});
}

// The refused key is tested first because up_ is false in that state as well.
std::string RedisDirectory::Health() const { return keyRefused_ ? "other-key" : up_ ? "up" : "down"; }

void RedisDirectory::Listen() {
  // Its own connection: a subscribed one can do nothing else. Polled, so that it stops promptly.
  while (!stopping_) {
    // This thread reads host_, port_ and nodeId_, which are set before it starts, and the atomic
    // stopping_; it must keep away from context_ and the other link fields.
    redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, Ms(200));
    bool subscribed = c && !c->err;
    if (subscribed) {
      auto* r = static_cast<redisReply*>(redisCommand(c, "SUBSCRIBE %s", kNotices));
      subscribed = r != nullptr;
      if (r) freeReplyObject(r);
    }
    while (subscribed && !stopping_) {
      pollfd p{c->fd, POLLIN, 0};
      const int n = poll(&p, 1, 250);
      // A timeout (n is 0) skips the read and finds no reply below, which leads back to the
      // stopping_ test. An error or a closed connection leaves the loop to reconnect.
      if (n < 0 || (n > 0 && redisBufferRead(c) != REDIS_OK)) break;
      void* raw = nullptr;
      // One read can bring several notices, so replies are taken until the reader has no complete
      // one left.
      while (redisGetReplyFromReader(c, &raw) == REDIS_OK && raw) {
        auto* r = static_cast<redisReply*>(raw);
        // ["message", channel, text]
        if (r->type == REDIS_REPLY_ARRAY && r->elements == 3 && r->element[2]->str) {
          const std::string text(r->element[2]->str, r->element[2]->len);
          // This node receives its own "up" and "down" notices too; they are recognised by its id
          // and not logged.
          if (text.find(nodeId_) == std::string::npos) Log("notice from another node: " + text);
        }
        freeReplyObject(r);
        raw = nullptr;
      }
    }
    if (c) redisFree(c);
    // Waits a second before reconnecting, in quarters, so that the destructor's join is not held
    // up for long.
    for (int i = 0; i < 4 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

}  // namespace Vellora::KeyRush::Battle
