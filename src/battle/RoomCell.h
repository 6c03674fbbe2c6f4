#pragma once
// A room in play (from its move to gameplay to the moment its result is kept), on a strand of its
// own: the players' loading, the common start, live data checked and relayed, bots, drops and
// rejoins, and the end. What the hub must learn of it (a player who left, the result) is posted to
// the hub's strand. Everything but Post and id runs on the room's strand.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "battle/Metrics.h"
#include "battle/Room.h"
#include "battle/SongTable.h"
#include "battle/Strand.h"

namespace Vellora::KeyRush::Battle {

struct HubOptions;

// What a room in play tells the hub, on the hub's strand.
class RoomEvents {
 public:
  virtual ~RoomEvents() = default;
  // The player's seat can no longer be claimed back (it left, finished, died or was away too long);
  // `left`: by its own request, so its connection is in no room any more.
  virtual void SeatClosed(const std::string& roomId, const std::string& userId, const std::string& sid, bool left) = 0;
  // The result stands; `resultJson` is the final room, for the other nodes.
  virtual void RoomFinished(const std::string& roomId, const std::string& code, const std::string& resultJson,
                            int64_t nowMs) = 0;
};

class RoomCell : public std::enable_shared_from_this<RoomCell> {
 public:
  RoomCell(Room room, const HubOptions& options, Metrics& metrics, Strand& hubStrand, RoomEvents& hub,
           std::unique_ptr<Strand> strand);
  const std::string& id() const { return id_; }
  // From any strand: runs `work` on the room's.
  void Post(std::function<void()> work) { strand_->Post(std::move(work)); }

  // Every player is ready: tells them to load (the room has just moved here).
  void Begin(int64_t nowMs);
  // A request of a connection seated here, or asking about this room; answered before it returns.
  void Request(Peer& peer, const std::string& userId, const pb::GeneralRequest& request, int64_t nowMs);
  void Dropped(const std::string& sid, int64_t nowMs);
  // A player's new connection takes its seat back.
  void Rejoin(std::shared_ptr<Peer> peer, const std::string& userId, const std::string& sid, int64_t nowMs);
  // Starts the room if loading timed out, expires seats, moves bots, finishes an idle room.
  void Tick(int64_t nowMs);
  // Relays the slot being collected once its grace is over.
  void RelayDue(int64_t nowMs);
  int64_t RelayDueAtMs() const;  // INT64_MAX: none waiting
  const Room& room() const { return room_; }

 private:
  pb::GeneralResponse Handle(const std::string& userId, const pb::GeneralRequest& r, int64_t nowMs);
  pb::GeneralResponse Loaded(const std::string& userId, int64_t nowMs);
  pb::GeneralResponse Live(const std::string& userId, const pb::DataSyncContent& s, int64_t nowMs);
  pb::GeneralResponse Chat(const std::string& userId, const std::string& content);
  pb::GeneralResponse Leave(const std::string& userId, int64_t nowMs);
  void MaybeStart(int64_t nowMs, bool timedOut);
  void MaybeFinish(int64_t nowMs);
  void Finish(int64_t nowMs);
  void Relay(int64_t nowMs);
  void Collect(Player& from, int64_t slot, int64_t nowMs);
  bool SlotComplete() const;
  void MoveBots(int64_t nowMs);
  void Counts(Player& p, GameStatus status, bool left);  // the player's result stands
  void ArmRelay();
  bool KnowsSong() const;

  const std::string id_;
  Room room_;
  const HubOptions& options_;
  Metrics& metrics_;
  Strand& hubStrand_;
  RoomEvents& hub_;
  std::unique_ptr<Strand> strand_;
  bool finished_ = false;
};

}  // namespace Vellora::KeyRush::Battle
