#pragma once
// What the nodes of one battle service share: which node holds an invitation code, who waits in
// matchmaking on which node, which nodes are alive, notices between them and the battle results.
// A node on its own has no one to share with: LoneDirectory answers as if it were the only node.
// Everything is called from the hub's strand.
#include <cstdint>
#include <optional>
#include <string>

namespace Vellora::KeyRush::Battle {

class Directory {
 public:
  virtual ~Directory() = default;
  // Reserves a new invitation code for this node; false when another node holds it already.
  virtual bool ClaimCode(const std::string& code) { return !code.empty(); }
  virtual void ReleaseCode(const std::string&) {}
  // The address of the other node that holds `code`; empty when none does.
  virtual std::optional<std::string> CodeElsewhere(const std::string&) { return std::nullopt; }
  // The shared matchmaking queue, ordered by rating.
  virtual void Queue(const std::string& sid, int32_t rating) { (void)sid, (void)rating; }
  virtual void Unqueue(const std::string&) {}
  // The address of another node where someone within `radius` of `rating` waits; empty when none.
  virtual std::optional<std::string> WaiterElsewhere(int32_t rating, int32_t radius) {
    (void)rating, (void)radius;
    return std::nullopt;
  }
  // Presence: called every tick; the directory decides how often it tells the others.
  virtual void Heartbeat(int64_t nowMs, size_t connections, size_t rooms) { (void)nowMs, (void)connections, (void)rooms; }
  // A finished battle, as one JSON object; kept even when no node reads it at once.
  virtual void RecordResult(const std::string&) {}
  // "none" (a lone node), "up", or "down" (shared state unreachable: this node goes on alone).
  virtual std::string Health() const { return "none"; }
};

using LoneDirectory = Directory;

}  // namespace Vellora::KeyRush::Battle
