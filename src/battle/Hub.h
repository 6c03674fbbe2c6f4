#pragma once
// The battle server's state: connections, rooms, invitation codes and the matchmaking queue. It
// knows nothing of sockets: a connection is a Peer, and time is passed in, so it runs the same in
// tests as behind the WebSocket listener. Everything is called from the server's one io thread.
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "battle/Directory.h"
#include "battle/Metrics.h"
#include "battle/SongTable.h"
#include "battle/Token.h"
#include "protocol/BattleFraming.h"

namespace Vellora::KeyRush::Battle {

class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Send(std::shared_ptr<const std::string> frame) = 0;
  // Closes the connection; the hub hears of it through Hub::Disconnected.
  virtual void Close(const std::string& why) = 0;
  // The latest measured round trip, ms.
  virtual int RoundTripMs() const = 0;
};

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
  // The server's catalogue (must outlive the hub); without it, or for a song not in it, the note
  // count is the largest the room's players name.
  const SongTable* songs = nullptr;
};

struct Player {
  std::string sid, userId, userName;
  int32_t wins = 0, loses = 0, rating = 0, level = 0, diamonds = 0;
  bool ready = false, loaded = false, bot = false;
  GameStatus status = GameStatus::InRoom;
  pb::DataSyncContent sync;
  bool syncDirty = false;
  int64_t syncReceivedAtMs = 0;
  int64_t reportedSlot = -1;  // the latest relay slot this player's live data was for
  int64_t droppedAtMs = 0;  // 0: connected (or a bot)
  int32_t ratingAfter = 0;
  int botSkillPermille = 0;  // a bot's share of the notes it hits
};

struct Room {
  std::string id, code;
  RoomType type = RoomType::Invite;
  RoomStatus status = RoomStatus::Waiting;
  int32_t songId = 0;
  int32_t totalNotes = 0;  // the server's catalogue, else the largest the players' ready messages name
  std::vector<Player> players;
  int64_t movedAtMs = 0;   // the room went to gameplay
  int64_t startAtMs = 0;   // the common start, server clock
  int64_t lastLiveAtMs = 0;
  int64_t finishedAtMs = 0;
  int64_t lastRelayAtMs = 0;
  // Live relays go by slots of the common clock: slot k is song time k * 100 ms.
  int64_t relayedSlot = -1;     // the last slot relayed
  int64_t collectingSlot = -1;  // the slot whose updates are coming in; -1: none
  int64_t relayDueAtMs = 0;     // when the collected slot goes out even if someone is missing
  static constexpr size_t kMax = 2;
  Player* Find(const std::string& userId);
};

class Hub {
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
  // One decoded request; its response is sent before this returns.
  void Request(Peer& peer, const pb::GeneralRequest& request, int64_t nowMs);
  // Starts rooms whose loading timed out, expires seats, moves bots and relays what is due.
  void Tick(int64_t nowMs);
  // Players send live data on the room's common 100 ms grid; the updates of one slot are relayed
  // together as soon as all are in, or after the grace. These send what is due and tell when next.
  void RelayDue(int64_t nowMs);
  int64_t NextRelayAtMs() const;  // INT64_MAX: none waiting
  // Graceful stop: waiting rooms are told and closed, rooms in play finish. True once none is left.
  void BeginShutdown();
  bool Drained() const;

  size_t RoomCount() const { return rooms_.size(); }
  size_t ConnectionCount() const { return connections_.size(); }
  const Room* FindRoom(const std::string& id) const;

 private:
  struct Connection {
    Peer* peer = nullptr;
    ConnectInfo info;
    std::string sid, userId, userName, roomId;
    bool loggedIn = false;
    double tokens = 0;
    int64_t tokensAtMs = 0;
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
  pb::GeneralResponse Loaded(Connection& c, int64_t nowMs);
  pb::GeneralResponse Live(Connection& c, const pb::DataSyncContent& s, int64_t nowMs);
  pb::GeneralResponse Chat(Connection& c, const std::string& content);
  pb::GeneralResponse Leave(Connection& c, int64_t nowMs);
  bool Allow(Connection& c, int64_t nowMs);

  Room& NewRoom(RoomType type, int32_t songId, int64_t nowMs);
  Player SeatFor(const Connection& c, int32_t wins, int32_t loses, int32_t rating, int32_t diamonds, int32_t level);
  void Seat(Room& room, Connection& c, Player player);
  void TryMatch(int64_t nowMs);
  void AddBot(Room& room);
  void MaybeMoveToGameplay(Room& room, int64_t nowMs);
  void MaybeStart(Room& room, int64_t nowMs, bool timedOut);
  void MaybeFinish(Room& room, int64_t nowMs);
  void Finish(Room& room, int64_t nowMs);
  void Relay(Room& room, int64_t nowMs);
  void Collect(Room& room, Player& from, int64_t slot, int64_t nowMs);
  bool SlotComplete(const Room& room) const;
  void MoveBots(Room& room, int64_t nowMs);
  void RemoveFromRoom(Room& room, const std::string& userId, int64_t nowMs);

  void Announce(Room& room, const pb::GeneralEmitFromServer& emit);
  void AnnounceJoin(Room& room, JoinStatus what, const std::string& extra);
  pb::DataRoomInfor View(const Room& room) const;
  static pb::DataPlayerInfor PlayerView(const Player& p);

  bool KnowsSong(const Room& room) const;
  void Dequeue(const std::string& sid);
  void ForgetCode(const std::string& code);
  Connection* BySid(const std::string& sid);
  Connection* ByPeer(Peer& peer);
  std::string NewId(const char* alphabet, size_t length);

  HubOptions options_;
  TokenSigner signer_;
  Metrics& metrics_;
  std::map<Peer*, Connection> connections_;
  std::unordered_map<std::string, Connection*> bySid_;  // every announcement looks players up by sid
  std::map<std::string, Room> rooms_;
  std::map<std::string, std::string> codes_;  // invitation code -> room id
  std::vector<Waiter> queue_;
  std::multimap<int64_t, std::string> relayDue_;  // slot -> room id
  Directory lone_;
  Directory* directory_ = &lone_;
  uint64_t rng_;
  uint64_t nextSid_ = 1;
  bool shuttingDown_ = false;
};

// How far apart two waiting players' ratings may be after `waitedMs`: 100 points, plus 50 a second.
int32_t MatchRadius(int64_t waitedMs);

}  // namespace Vellora::KeyRush::Battle
