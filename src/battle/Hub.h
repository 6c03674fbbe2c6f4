#pragma once
// The battle server's lobby: connections and logins, invitation codes, the matchmaking queue and
// the rooms being formed. A room whose players are all ready moves to a RoomCell of its own and
// runs there, on its own strand. The hub knows nothing of sockets: a connection is a Peer, and
// time is passed in, so it runs the same in tests (every strand inline) as behind the WebSocket
// listener (the hub on one strand, each room in play on another). Everything here is called on the
// hub's strand.
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <set>
#include <vector>

#include "battle/Directory.h"
#include "battle/Metrics.h"
#include "battle/Room.h"
#include "battle/RoomCell.h"
#include "battle/SongTable.h"
#include "battle/Strand.h"
#include "battle/Token.h"
#include "protocol/BattleFraming.h"

namespace Vellora::KeyRush::Battle {

struct HubOptions {
  int32_t minClientVersion = 1;
  // A lone player in matchmaking meets a server bot after this long.
  int botAfterMs = 10000;
  // Loaded players start after this even when others have not loaded.
  int loadTimeoutMs = 30000;
  // A room in play with no live data from anyone for this long is finished.
  int idleFinishMs = 30000;
  int64_t tokenLifetimeMs = 24LL * 3600 * 1000;
  // Requests a connection may send per second (a burst of twice as many is allowed).
  int requestsPerSecond = 40;
  // A relay slot goes out once every live player's update for it is in, or this long after its first.
  int relayGraceMs = 15;
  uint64_t seed = 0;  // 0: random invitation codes and room ids
  // The hub's own strand and a maker of one per room in play (must outlive the hub); none: inline.
  Strand* hubStrand = nullptr;
  StrandMaker roomStrands;
  // The server's catalogue (must outlive the hub); without it, or for a song not in it, the note
  // count is the largest the room's players name.
  const SongTable* songs = nullptr;
};

class Hub : public RoomEvents {
 public:
  Hub(HubOptions options, TokenSigner signer, Metrics& metrics);
  // What this node shares with the others (none by default); must outlive the hub.
  void SetDirectory(Directory& directory) { directory_ = &directory; }

  struct ConnectInfo {
    std::string token;  // from the upgrade request, may be empty
    int32_t songId = 0; // the song this connection wants for a room it makes
  };
  void Connected(Peer& peer, ConnectInfo info, int64_t nowMs);
  void Disconnected(Peer& peer, int64_t nowMs);
  // One decoded request. It is answered before this returns, or, when it is about a room in play,
  // by that room on its strand.
  void Request(Peer& peer, const pb::GeneralRequest& request, int64_t nowMs);
  // Matches waiting players, gives bots to who waited long enough, and tells each room in play to
  // tick (start after the load timeout, expire seats, move bots, finish idle rooms).
  void Tick(int64_t nowMs);
  // Graceful stop: waiting rooms are told and closed, rooms in play finish. True once none is left.
  void BeginShutdown();
  bool Drained() const { return playing_.empty(); }

  size_t RoomCount() const { return rooms_.size() + inPlay_.size(); }
  size_t ConnectionCount() const { return connections_.size(); }
  // A room in play (tests reach its relays through it); null when there is none of that id.
  std::shared_ptr<RoomCell> RoomInPlay(const std::string& id) const;

  // RoomEvents, on the hub's strand.
  void SeatClosed(const std::string& roomId, const std::string& userId, const std::string& sid, bool left) override;
  void RoomFinished(const std::string& roomId, const std::string& code, const std::string& resultJson,
                    int64_t nowMs) override;

 private:
  struct Connection {
    Peer* peer = nullptr;
    ConnectInfo info;
    std::string sid, userId, userName, roomId;
    bool loggedIn = false;
  };
  struct Waiter {
    std::string sid;
    int32_t rating = 0;
    int64_t sinceMs = 0;
  };

  pb::GeneralResponse Handle(Connection& c, const pb::GeneralRequest& r, int64_t nowMs);
  pb::GeneralResponse Login(Connection& c, const pb::REQUESTLogin& r, int64_t nowMs);
  pb::GeneralResponse CreateInvite(Connection& c, const pb::REQUESTCreateRoomInvite& r, int64_t nowMs);
  pb::GeneralResponse JoinInvite(Connection& c, const pb::REQUESTJoinRoomInvite& r);
  pb::GeneralResponse JoinMatch(Connection& c, const pb::REQUESTPlayerJoinRoom& r, int64_t nowMs);
  pb::GeneralResponse Ready(Connection& c, const pb::REQUESTPlayerReadySyncToPlay& r, int64_t nowMs);
  pb::GeneralResponse Chat(Connection& c, const std::string& content);
  pb::GeneralResponse Leave(Connection& c, int64_t nowMs);
  bool InARoom(const Connection& c) const;

  Room& NewRoom(RoomType type, int32_t songId, int64_t nowMs);
  Player SeatFor(const Connection& c, int32_t wins, int32_t loses, int32_t rating, int32_t diamonds, int32_t level);
  void Seat(Room& room, Connection& c, Player player);
  void TryMatch(int64_t nowMs);
  void AddBot(Room& room);
  void MaybeMoveToGameplay(Room& room, int64_t nowMs);
  void RemoveFromRoom(Room& room, const std::string& userId);

  void Dequeue(const std::string& sid);
  void ForgetCode(const std::string& code);
  Connection* BySid(const std::string& sid);
  Connection* ByPeer(Peer& peer);
  std::string NewId(const char* alphabet, size_t length);

  HubOptions options_;
  TokenSigner signer_;
  Metrics& metrics_;
  InlineStrand inline_;
  Strand& hubStrand_;
  std::map<Peer*, Connection> connections_;
  std::unordered_map<std::string, Connection*> bySid_;
  std::map<std::string, Room> rooms_;  // rooms being formed
  std::map<std::string, std::shared_ptr<RoomCell>> inPlay_;  // and the rooms in play, kept a while after
  std::set<std::string> playing_;  // rooms in play not yet finished
  std::multimap<int64_t, std::string> finished_;  // when a finished room's seats are let go -> its id
  std::map<std::string, std::string> seats_;  // user id -> the room in play whose seat it may claim back
  std::map<std::string, std::string> codes_;  // invitation code -> room id
  std::vector<Waiter> queue_;
  Directory lone_;
  Directory* directory_ = &lone_;
  uint64_t rng_;
  uint64_t nextSid_ = 1;
  bool shuttingDown_ = false;
};

// The requests a room in play answers itself, on its strand, for the players seated in it.
bool AnsweredByTheRoom(RequestType type);

// How far apart two waiting players' ratings may be after `waitedMs`: 100 points, plus 50 a second.
int32_t MatchRadius(int64_t waitedMs);

}  // namespace Vellora::KeyRush::Battle
