/*
 * Finds players in a room, builds the protobuf views clients receive, and sends messages to the
 * players still connected. AnnounceJoin fills in a view and passes it to Announce, which skips
 * bots and dropped players. Nothing here locks, so calls must come from the strand that holds the
 * room at the time.
 */
#include "battle/Room.h"

#include <cstdio>

namespace Vellora::KeyRush::Battle {

Player* Room::Find(const std::string& userId) {
  // The result points into `players`, so it must not be kept across a change to that vector; null
  // means the user has no seat.
  for (Player& p : players)
    if (p.userId == userId) return &p;
  return nullptr;
}

const Player* Room::Find(const std::string& userId) const { return const_cast<Room*>(this)->Find(userId); }

pb::GeneralResponse ResultOnly(ResultCode code, const std::string& extra) {
  pb::GeneralResponse r;
  r.set_result_code(static_cast<int32_t>(code));
  if (!extra.empty()) r.set_extra(extra);
  return r;
}

void Log(const std::string& line) { std::fprintf(stderr, "keyrush-battle: %s\n", line.c_str()); }

void Announce(const Room& room, const pb::GeneralEmitFromServer& emit) {
  // Encoded once and shared by all receivers, since the frame is the same for everyone.
  auto frame = std::make_shared<const std::string>(EncodeEmit(emit));
  for (const Player& p : room.players)
    if (p.peer && !p.droppedAtMs) p.peer->Send(frame);
}

void AnnounceJoin(const Room& room, JoinStatus what, const std::string& extra) {
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_room_join_status();
  an->set_type(static_cast<int32_t>(what));
  an->set_extra(extra);
  *an->mutable_room() = RoomView(room);
  an->set_room_id(room.id);
  Announce(room, emit);
}

pb::DataPlayerInfor PlayerView(const Player& p) {
  pb::DataPlayerInfor v;
  v.set_sid(p.sid);
  v.set_user_id(p.userId);
  v.set_user_name(p.userName);
  v.set_level(p.level);
  v.set_perfect(p.sync.perfect());
  v.set_good(p.sync.good());
  v.set_bad(p.sync.bad());
  v.set_score(p.sync.score());
  v.set_star(p.sync.star());
  v.set_game_status(static_cast<int32_t>(p.status));
  v.set_last_update(p.syncReceivedAtMs);
  v.set_is_ready(p.ready);
  v.set_auto_bot(p.bot);
  v.set_wins(p.wins);
  v.set_loses(p.loses);
  // Zero means no result yet; a computed rating is at least 1, so it cannot be mistaken for that.
  v.set_battlerating(p.ratingAfter ? p.ratingAfter : p.rating);
  v.set_numberdiamond(p.diamonds);
  return v;
}

pb::DataRoomInfor RoomView(const Room& room) {
  pb::DataRoomInfor v;
  v.set_room_id(room.id);
  v.set_status(static_cast<int32_t>(room.status));
  v.set_song_id(room.songId);
  v.set_room_type(static_cast<int32_t>(room.type));
  v.set_max(static_cast<int32_t>(Room::kMax));
  v.set_count(static_cast<int32_t>(room.players.size()));
  int ready = 0;
  for (const Player& p : room.players) {
    *v.add_list_player_view() = PlayerView(p);
    ready += p.ready ? 1 : 0;
  }
  v.set_num_mem_ready(ready);
  // The first player in the list is the owner, so the order of `players` matters; an empty room
  // leaves both owner fields unset.
  if (!room.players.empty()) {
    v.set_owner_id(room.players.front().userId);
    v.set_owner_room_id(room.players.front().sid);
  }
  v.set_last_update(room.startAtMs);
  return v;
}

}  // namespace Vellora::KeyRush::Battle
