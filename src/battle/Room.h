#pragma once
// A room of the battle server and its players, and what every room does the same while forming
// (on the hub's strand) and in play (on its own): the view players are sent, and announcements.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/BattleFraming.h"

namespace Vellora::KeyRush::Battle {

class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Send(std::shared_ptr<const std::string> frame) = 0;
  // The answer to the connection's request; the connection's next request may be handled now.
  virtual void Answer(std::shared_ptr<const std::string> frame) { Send(std::move(frame)); }
  // Closes the connection; the hub hears of it through Hub::Disconnected.
  virtual void Close(const std::string& why) = 0;
  // The latest measured round trip, ms.
  virtual int RoundTripMs() const = 0;
  // Where the connection's requests about its room go from now on: `room` (a room in play, on
  // its own strand), or the hub when null. `userId` is the connection's player.
  virtual void Route(std::shared_ptr<class RoomCell> room, const std::string& userId) { (void)room, (void)userId; }
  // What keeps this peer alive while a room holds it; by default nothing (the caller owns it).
  virtual std::shared_ptr<Peer> Keep() { return std::shared_ptr<Peer>(std::shared_ptr<Peer>(), this); }
};

struct Player {
  std::string sid, userId, userName;
  std::shared_ptr<Peer> peer;  // null for a bot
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
  const Player* Find(const std::string& userId) const;
};

// Finished, died or left: the player's result stands.
inline bool Counted(GameStatus s) { return s == GameStatus::Finished || s == GameStatus::Died || s == GameStatus::Left; }

pb::DataPlayerInfor PlayerView(const Player& p);
pb::DataRoomInfor RoomView(const Room& room);
// To every connected player of the room.
void Announce(const Room& room, const pb::GeneralEmitFromServer& emit);
void AnnounceJoin(const Room& room, JoinStatus what, const std::string& extra);

pb::GeneralResponse ResultOnly(ResultCode code, const std::string& extra = {});
void Log(const std::string& line);

}  // namespace Vellora::KeyRush::Battle
