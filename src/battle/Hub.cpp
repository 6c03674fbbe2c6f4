/*
 * Answers a decoded request in one of two places: Handle works on the hub's own maps, while a
 * request about a room in play is posted to that room's cell. After Login a player gets a room
 * through CreateInvite, JoinInvite or JoinMatch, which all end in Seat. Once a full room is ready,
 * MaybeMoveToGameplay takes it out of rooms_ and files it in inPlay_ and playing_; the cell later
 * reports back through SeatClosed and RoomFinished. Connections name their room by id and look it
 * up again each time, so a closed room leaves no dangling pointer in them. Nothing here locks, so
 * it all relies on running on the hub's strand.
 */
#include "battle/Hub.h"

#include <algorithm>
#include <limits>
#include <random>

#include "battle/Rating.h"

namespace Vellora::KeyRush::Battle {
namespace {

// Letters and digits no one mistakes for another when read aloud or off a screen.
constexpr const char* kCodeAlphabet = "ACDEFGHJKLMNPQRTUVWXY34679";
// Six characters out of an alphabet of 26 give 26^6, about 309 million codes.
constexpr size_t kCodeLength = 6;
constexpr const char* kIdAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
// Both limits count bytes, not characters, so text outside ASCII reaches them sooner.
constexpr size_t kMaxChat = 200;
constexpr size_t kMaxName = 64;
// Seats of a finished room are kept a moment for late GetRoomInfo calls.
constexpr int64_t kFinishedRoomKeepMs = 60000;

}  // namespace

// A request of these types still goes to Handle when no cell has the room, so Handle needs a reply
// for each of them too.
bool AnsweredByTheRoom(RequestType t) {
  return t == RequestType::ChangeRoomToGameplay || t == RequestType::BroadcastBehavior ||
         t == RequestType::ChatInRoom || t == RequestType::PlayerLeaveRoom || t == RequestType::GetRoomInfo;
}

// A wait of 10000 ms gives 100 + 500 = 600 points. The division drops fractions, so the radius
// grows by one point per full 20 ms.
int32_t MatchRadius(int64_t waitedMs) { return 100 + static_cast<int32_t>(waitedMs / 20); }

// hubStrand_ may bind to inline_ and reads options_, so both must stay declared before it in the
// class. The generator in NewId would stay at zero forever from a zero state, which is why seed 0
// means drawing 64 random bits instead.
Hub::Hub(HubOptions options, TokenSigner signer, Metrics& metrics)
    : options_(options), signer_(std::move(signer)), metrics_(metrics),
      hubStrand_(options_.hubStrand ? *options_.hubStrand : inline_),
      rng_(options.seed ? options.seed : std::random_device{}() | (uint64_t{std::random_device{}()} << 32)) {}

// Each character takes one xorshift step of rng_, so a fixed non-zero seed gives the same ids for
// the same order of calls. The result may repeat an earlier one: NewRoom and CreateInvite draw
// again until theirs is free.
std::string Hub::NewId(const char* alphabet, size_t length) {
  const size_t n = std::char_traits<char>::length(alphabet);
  std::string id;
  for (size_t i = 0; i < length; ++i) {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 7;
    rng_ ^= rng_ << 17;
    id += alphabet[rng_ % n];
  }
  return id;
}

// The directory hears of it only when a waiter was really removed, so calling this for someone who
// is not queued does nothing. `sid` must not refer to a string inside queue_, because the erase
// shifts those elements while still comparing.
void Hub::Dequeue(const std::string& sid) {
  const size_t before = queue_.size();
  std::erase_if(queue_, [&](const Waiter& w) { return w.sid == sid; });
  if (queue_.size() != before) directory_->Unqueue(sid);
}

// Does nothing for an empty code or one already forgotten, so the directory gets one release per
// claimed code. Callers pass the room's own string, so this has to run before the room is erased.
void Hub::ForgetCode(const std::string& code) {
  if (code.empty() || !codes_.erase(code)) return;
  directory_->ReleaseCode(code);
}

Hub::Connection* Hub::ByPeer(Peer& peer) {
  auto it = connections_.find(&peer);
  return it == connections_.end() ? nullptr : &it->second;
}

Hub::Connection* Hub::BySid(const std::string& sid) {
  auto it = bySid_.find(sid);
  return it == bySid_.end() ? nullptr : it->second;
}

// Also finds a finished room until Tick drops it, kFinishedRoomKeepMs after its end.
std::shared_ptr<RoomCell> Hub::RoomInPlay(const std::string& id) const {
  auto it = inPlay_.find(id);
  return it == inPlay_.end() ? nullptr : it->second;
}

// Having a roomId is not enough: the room must still be forming or unfinished. It checks playing_
// and not inPlay_, so a finished room that is merely kept for a while does not stop a player from
// joining another.
bool Hub::InARoom(const Connection& c) const {
  return !c.roomId.empty() && (rooms_.count(c.roomId) || playing_.count(c.roomId));
}

void Hub::Connected(Peer& peer, ConnectInfo info, int64_t nowMs) {
  (void)nowMs;
  Connection& c = connections_[&peer];
  c.peer = &peer;
  c.info = std::move(info);
  c.sid = "s" + std::to_string(nextSid_++);
  // Pointing into connections_ is sound because std::map never moves its elements; the entry has
  // to leave bySid_ when the connection is erased.
  bySid_[c.sid] = &c;
  ++metrics_.connectionsOpened;
}

// Takes the connection out of both indexes first and works on from the moved copy, which still has
// the sid and room id. A seat is not given up here: a cell is told of the drop, and in a forming
// room the seat is only stamped with the time, so that Login can hand it back.
void Hub::Disconnected(Peer& peer, int64_t nowMs) {
  auto it = connections_.find(&peer);
  if (it == connections_.end()) return;
  Connection c = std::move(it->second);
  bySid_.erase(c.sid);
  connections_.erase(it);
  Dequeue(c.sid);
  if (c.roomId.empty()) return;
  if (auto cell = RoomInPlay(c.roomId)) {
    // The task holds the cell's shared pointer and its own copy of the sid, since `c` is gone by
    // the time another strand runs it.
    cell->Post([cell, sid = c.sid, nowMs] { cell->Dropped(sid, nowMs); });
    return;
  }
  auto r = rooms_.find(c.roomId);
  if (r == rooms_.end()) return;
  Player* p = r->second.Find(c.userId);
  // A newer connection of the same player may hold the seat already.
  if (!p || p->sid != c.sid) return;
  p->droppedAtMs = nowMs;
  AnnounceJoin(r->second, JoinStatus::Dropped, p->userId);
}

// A request from an unknown peer is dropped without an answer. The hub counts, time-stamps and
// encodes only the replies it makes itself; one passed to a cell leaves before that.
void Hub::Request(Peer& peer, const pb::GeneralRequest& request, int64_t nowMs) {
  Connection* c = ByPeer(peer);
  if (!c) return;
  const auto type = static_cast<RequestType>(request.type());
  // About a room in play: that room answers, on its own strand.
  if (c->loggedIn && AnsweredByTheRoom(type)) {
    // GetRoomInfo may name any room, so it is routed by the id in the request; the other types
    // always concern the sender's own room.
    const std::string& id = type == RequestType::GetRoomInfo && request.has_rq_get_room_info()
                                ? request.rq_get_room_info().room_id()
                                : c->roomId;
    if (auto cell = RoomInPlay(id)) {
      // The request is copied into the task because the caller's reference need not last until the
      // room's strand gets to it.
      cell->Post([cell, peer = peer.Keep(), userId = c->userId, request, nowMs] {
        cell->Request(*peer, userId, request, nowMs);
      });
      return;
    }
  }
  ++metrics_.messagesIn;
  pb::GeneralResponse response = Handle(*c, request, nowMs);
  response.set_time_server(nowMs);
  peer.Answer(std::make_shared<const std::string>(EncodeResponse(response)));
}

// The match between type and payload is checked first, so each case below can read its own
// payload. Ping and Login come before the login check; a ping's reply is empty but for the server
// time that Request adds.
pb::GeneralResponse Hub::Handle(Connection& c, const pb::GeneralRequest& r, int64_t nowMs) {
  if (!RequestMatchesType(r)) return ResultOnly(ResultCode::BadRequest);
  const auto type = static_cast<RequestType>(r.type());
  if (type == RequestType::Ping) return {};
  if (type == RequestType::Login) return Login(c, r.rq_login(), nowMs);
  if (!c.loggedIn) return ResultOnly(ResultCode::NotLoggedIn);
  switch (type) {
    case RequestType::CreateRoomInvite: return CreateInvite(c, r.rq_create_room_invite(), nowMs);
    case RequestType::JoinRoomInvite: return JoinInvite(c, r.rq_join_room_invite());
    case RequestType::PlayerJoinRoom: return JoinMatch(c, r.rq_player_join_room(), nowMs);
    case RequestType::PlayerReadySyncToPlay: return Ready(c, r.rq_pla_rd_sync_to_play(), nowMs);
    case RequestType::ChangeRoomToGameplay:  // only a room in play loads
    // Reached only when no cell has the room: a room still forming gives WrongState, no room at
    // all NotInRoom.
    case RequestType::BroadcastBehavior: return ResultOnly(rooms_.count(c.roomId) ? ResultCode::WrongState : ResultCode::NotInRoom);
    case RequestType::ChatInRoom: return Chat(c, r.rq_chat_in_room().content());
    case RequestType::PlayerLeaveRoom: return Leave(c, nowMs);
    case RequestType::GetRoomInfo: {
      auto room = rooms_.find(r.rq_get_room_info().room_id());
      if (room == rooms_.end()) return ResultOnly(ResultCode::NoSuchRoom);
      pb::GeneralResponse out;
      *out.mutable_rs_get_room_info()->mutable_room() = RoomView(room->second);
      return out;
    }
    case RequestType::PlayerJoinReplay: return ResultOnly(ResultCode::NoSuchRoom);  // no replays are kept
    default: return ResultOnly(ResultCode::BadRequest);
  }
}

// Every refusal comes before the first change, so a failed login leaves seats and other
// connections as they were. A user id that is already seated or logged in can be taken over only
// with a token that verifies for that same id; an unused id needs none.
pb::GeneralResponse Hub::Login(Connection& c, const pb::REQUESTLogin& r, int64_t nowMs) {
  if (c.loggedIn) return ResultOnly(ResultCode::WrongState);
  if (r.version_client() < options_.minClientVersion) return ResultOnly(ResultCode::VersionTooOld);
  if (r.user_id().empty() || r.user_id().size() > kMaxName || r.user_name().size() > kMaxName)
    return ResultOnly(ResultCode::BadRequest);
  // A seat held by this user id (a rejoin, or a second connection taking over) needs its token.
  const bool tokenGood = signer_.Verify(c.info.token, nowMs) == r.user_id();
  auto seat = seats_.find(r.user_id());
  if (seat != seats_.end() && !tokenGood) return ResultOnly(ResultCode::BadToken);
  // A seat in a room still forming is this node's to look at.
  for (auto& [id, room] : rooms_)
    if (const Player* p = room.Find(r.user_id()); p && !tokenGood) return ResultOnly(ResultCode::BadToken);
  // Peers are closed after the loop, so a Close that leads straight to Disconnected cannot erase
  // from the map being walked. With roomId already cleared, that Disconnected returns early and
  // does not mark the seat as dropped.
  std::vector<Peer*> replaced;
  for (auto& [peer, other] : connections_)
    if (&other != &c && other.loggedIn && other.userId == r.user_id()) {
      if (!tokenGood) return ResultOnly(ResultCode::BadToken);
      other.roomId.clear();  // the seat moves to this connection
      replaced.push_back(peer);
    }
  for (Peer* peer : replaced) peer->Close("replaced by a newer connection");
  c.loggedIn = true;
  c.userId = r.user_id();
  c.userName = r.user_name().empty() ? r.user_id() : r.user_name();
  pb::GeneralResponse out;
  auto* rs = out.mutable_rs_login();
  rs->set_sid(c.sid);
  rs->set_user_id(c.userId);
  rs->set_user_name(c.userName);
  // Every successful login gets a new token with its time set to tokenLifetimeMs from now; the
  // client presents it when connecting again to claim its seat.
  out.set_extra(signer_.Sign(c.userId, nowMs + options_.tokenLifetimeMs));
  if (seat != seats_.end())
    if (auto cell = RoomInPlay(seat->second)) {
      // For a room in play the hub only sets the id and the route; the seat itself belongs to the
      // cell, which switches it to the new connection on its own strand.
      c.roomId = seat->second;
      c.peer->Route(cell, c.userId);
      cell->Post([cell, peer = c.peer->Keep(), userId = c.userId, sid = c.sid, nowMs] {
        cell->Rejoin(peer, userId, sid, nowMs);
      });
      return out;
    }
  for (auto& [id, room] : rooms_)
    if (Player* p = room.Find(c.userId)) {
      // Storing the new sid matters beyond addressing: Disconnected compares it, so a late close
      // of the older connection no longer touches this seat. A droppedAtMs of 0 means present.
      p->sid = c.sid;
      p->peer = c.peer->Keep();
      p->droppedAtMs = 0;
      c.roomId = id;
      AnnounceJoin(room, JoinStatus::Rejoined, c.userId);
      break;
    }
  return out;
}

// The id must be free in inPlay_ as well, since finished rooms stay there for a while. The
// returned reference is good until the room is erased from rooms_.
Room& Hub::NewRoom(RoomType type, int32_t songId, int64_t nowMs) {
  std::string id;
  do id = "r" + NewId(kIdAlphabet, 10);
  while (rooms_.count(id) || inPlay_.count(id));
  Room& room = rooms_[id];
  room.id = id;
  room.type = type;
  room.songId = songId;
  room.lastLiveAtMs = nowMs;
  return room;
}

// Negative wins, loses and rating from the client become 0, so -5 is stored as 0; diamonds and
// level are taken as sent.
Player Hub::SeatFor(const Connection& c, int32_t wins, int32_t loses, int32_t rating, int32_t diamonds, int32_t level) {
  Player p;
  p.sid = c.sid;
  p.userId = c.userId;
  p.userName = c.userName;
  p.peer = c.peer->Keep();
  p.wins = std::max(0, wins);
  p.loses = std::max(0, loses);
  p.rating = std::max(0, rating);
  p.diamonds = diamonds;
  p.level = level;
  return p;
}

// Does not check for a free seat; that is up to the caller. The player is added before the
// announcement, so the room announced already includes the newcomer.
void Hub::Seat(Room& room, Connection& c, Player player) {
  c.roomId = room.id;
  room.players.push_back(std::move(player));
  AnnounceJoin(room, JoinStatus::Joined, c.userId);
}

// The local lookup comes first in the loop, so the directory is asked to claim only codes that are
// free on this node. The view for the reply is taken after Seat and so shows the creator in the
// room.
pb::GeneralResponse Hub::CreateInvite(Connection& c, const pb::REQUESTCreateRoomInvite& r, int64_t nowMs) {
  if (shuttingDown_) return ResultOnly(ResultCode::ShuttingDown);
  if (InARoom(c)) return ResultOnly(ResultCode::WrongState);
  Room& room = NewRoom(RoomType::Invite, c.info.songId, nowMs);
  do room.code = NewId(kCodeAlphabet, kCodeLength);
  while (codes_.count(room.code) || !directory_->ClaimCode(room.code));
  codes_[room.code] = room.id;
  Seat(room, c, SeatFor(c, r.wins(), r.loses(), r.battlerating(), r.numberdiamond(), r.level()));
  pb::GeneralResponse out;
  auto* rs = out.mutable_rs_create_room_invite();
  *rs->mutable_room() = RoomView(room);
  rs->set_invited_code(room.code);
  return out;
}

pb::GeneralResponse Hub::JoinInvite(Connection& c, const pb::REQUESTJoinRoomInvite& r) {
  if (shuttingDown_) return ResultOnly(ResultCode::ShuttingDown);
  if (InARoom(c)) return ResultOnly(ResultCode::WrongState);
  std::string code = r.invited_code();
  // Codes are made of capitals and digits, so one typed in lower case still matches. The unsigned
  // char parameter keeps std::toupper defined for bytes above 127.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char ch) { return std::toupper(ch); });
  auto it = codes_.find(code);
  if (it == codes_.end()) {
    // Another node's room: the player is told where it is and reconnects there.
    if (auto node = directory_->CodeElsewhere(code)) return ResultOnly(ResultCode::ElsewhereNode, *node);
    return ResultOnly(ResultCode::NoSuchRoom);
  }
  auto room = rooms_.find(it->second);
  // A room in play keeps its code until it finishes, but takes nobody.
  if (room == rooms_.end() || room->second.players.size() >= Room::kMax) return ResultOnly(ResultCode::RoomFull);
  Seat(room->second, c, SeatFor(c, r.wins(), r.loses(), r.battlerating(), r.numberdiamond(), r.level()));
  pb::GeneralResponse out;
  *out.mutable_rs_join_room_invite()->mutable_room() = RoomView(room->second);
  return out;
}

pb::GeneralResponse Hub::JoinMatch(Connection& c, const pb::REQUESTPlayerJoinRoom& r, int64_t nowMs) {
  if (shuttingDown_) return ResultOnly(ResultCode::ShuttingDown);
  if (InARoom(c)) return ResultOnly(ResultCode::WrongState);
  // Someone near this rating already waits on another node: the player goes there to meet them.
  const int32_t rating = EffectiveRating(r.battlerating());
  // This uses only the waiter's radius, while TryMatch takes the smaller of the two. With a waiter
  // at 1300 for 5000 ms (radius 350) and a newcomer at 1000, the newcomer stays on this node, but
  // the pair forms only when its own radius reaches 300, after 4000 ms.
  const bool localMatch = std::any_of(queue_.begin(), queue_.end(), [&](const Waiter& w) {
    return std::abs(w.rating - rating) <= MatchRadius(nowMs - w.sinceMs);
  });
  if (!localMatch)
    if (auto node = directory_->WaiterElsewhere(rating, MatchRadius(0))) return ResultOnly(ResultCode::ElsewhereNode, *node);
  // The player waits in a room of its own until someone near its rating comes, or a bot does.
  Room& room = NewRoom(RoomType::Matchmaking, c.info.songId, nowMs);
  Seat(room, c, SeatFor(c, r.wins(), r.loses(), r.battlerating(), r.numberdiamond(), r.level()));
  queue_.push_back({c.sid, rating, nowMs});
  directory_->Queue(c.sid, rating);
  pb::GeneralResponse out;
  *out.mutable_rs_player_join_room()->mutable_room() = RoomView(room);
  // Must come after the reply is filled in: a match may erase this player's room, leaving `room`
  // dangling, and move the player to the other one.
  TryMatch(nowMs);
  return out;
}

// Pairs at most one couple per call, the first that fits in queue order, so those who joined
// earlier are tried first. It returns at once because Dequeue has by then invalidated the indexes
// and the references a and b.
void Hub::TryMatch(int64_t nowMs) {
  for (size_t i = 0; i < queue_.size(); ++i)
    for (size_t j = i + 1; j < queue_.size(); ++j) {
      const Waiter &a = queue_[i], &b = queue_[j];
      // Both players must accept the gap, so the one who has waited less sets the limit.
      const int32_t radius = std::min(MatchRadius(nowMs - a.sinceMs), MatchRadius(nowMs - b.sinceMs));
      if (std::abs(a.rating - b.rating) > radius) continue;
      Connection* first = BySid(a.sid);
      Connection* second = BySid(b.sid);
      if (!first || !second || !rooms_.count(first->roomId) || !rooms_.count(second->roomId)) continue;
      // The second player's room closes; it takes the free seat in the first one's.
      Room& target = rooms_[first->roomId];
      auto own = rooms_.find(second->roomId);
      // The seat is copied out before its room is erased. front() is the waiting player, as a
      // queued player sits alone in its matchmaking room. `target` stays valid, since erasing from
      // a std::map leaves other elements in place.
      Player seat = own->second.players.front();
      rooms_.erase(own);
      // a and b refer into queue_, so the sids are copied before the first Dequeue shifts the
      // elements.
      const std::string sidA = a.sid, sidB = b.sid;
      Dequeue(sidA);
      Dequeue(sidB);
      Seat(target, *second, std::move(seat));
      return;
    }
}

// `human` refers into room.players and is dead after the push_back, which may reallocate; hence
// the last line reads the bot through back().
void Hub::AddBot(Room& room) {
  const Player& human = room.players.front();
  Player bot;
  bot.userId = "bot-" + NewId(kIdAlphabet, 6);
  bot.sid = bot.userId;
  bot.userName = "Rival bot";
  bot.bot = true;
  // The skill below follows from this rating: 200 points above kStartingRating give 800 + 40 = 840
  // permille, and from 900 above it stays at 980.
  bot.rating = EffectiveRating(human.rating);
  bot.level = human.level;
  // A rating of 1000 hits about 80 % of the notes; each 100 points more, 2 % more, within 50-98 %.
  bot.botSkillPermille = std::clamp(800 + (bot.rating - kStartingRating) / 5, 500, 980);
  // A bot sends no requests, so it starts out ready and loaded and the room waits only for the
  // human.
  bot.ready = bot.loaded = true;
  bot.status = GameStatus::Ready;
  room.players.push_back(std::move(bot));
  AnnounceJoin(room, JoinStatus::Joined, room.players.back().userId);
}

// The note count is checked before the player is marked, so a refused request changes nothing and
// can be sent again. For a song not in the catalogue the larger count wins: 480 from one player
// and 512 from the other give 512. The last call may erase the room, so `room` and `p` must not be
// used after it.
pb::GeneralResponse Hub::Ready(Connection& c, const pb::REQUESTPlayerReadySyncToPlay& r, int64_t nowMs) {
  auto it = rooms_.find(c.roomId);
  if (it == rooms_.end()) return ResultOnly(playing_.count(c.roomId) ? ResultCode::WrongState : ResultCode::NotInRoom);
  Room& room = it->second;
  Player* p = room.Find(c.userId);
  if (room.status != RoomStatus::Waiting || !p || p->ready) return ResultOnly(ResultCode::WrongState);
  if (r.total_node() < 0 || r.total_node() > 100000) return ResultOnly(ResultCode::BadRequest);
  p->ready = true;
  p->status = GameStatus::Ready;
  const bool known = options_.songs && options_.songs->Knows(room.songId);
  room.totalNotes = known ? options_.songs->TotalNotes(room.songId) : std::max(room.totalNotes, r.total_node());
  AnnounceJoin(room, JoinStatus::Ready, c.userId);
  MaybeMoveToGameplay(room, nowMs);
  return {};
}

// Does nothing until the room is full and everyone is ready. Otherwise the room is moved away and
// erased, so callers must treat their reference as gone on return.
void Hub::MaybeMoveToGameplay(Room& room, int64_t nowMs) {
  if (room.status != RoomStatus::Waiting || room.players.size() < Room::kMax) return;
  for (const Player& p : room.players)
    if (!p.ready) return;
  room.status = RoomStatus::Ready;
  room.movedAtMs = nowMs;
  for (const Player& p : room.players) Dequeue(p.sid);
  // From here the room runs on a strand of its own; its players' room requests go straight there.
  const std::string id = room.id;
  // The room is moved from here, so its id was copied above and the loop below reads the players
  // from the cell.
  auto cell = std::make_shared<RoomCell>(std::move(room), options_, metrics_, hubStrand_, *this,
                                         options_.roomStrands ? options_.roomStrands() : std::make_unique<InlineStrand>());
  rooms_.erase(id);
  inPlay_[id] = cell;
  playing_.insert(id);
  for (const Player& p : cell->room().players) {
    if (p.bot) continue;
    // Lets Login find the room again for a returning player. A player who is away right now has no
    // connection to route but still gets this entry.
    seats_[p.userId] = id;
    if (Connection* c = BySid(p.sid)) c->peer->Route(cell, c->userId);
  }
  // Posted last, so seats and routes are in place even when the strand is inline and runs Begin
  // within this call.
  cell->Post([cell, nowMs] { cell->Begin(nowMs); });
}

// Serves rooms still forming; chat in a room in play goes to its cell.
pb::GeneralResponse Hub::Chat(Connection& c, const std::string& content) {
  auto it = rooms_.find(c.roomId);
  if (it == rooms_.end()) return ResultOnly(ResultCode::NotInRoom);
  if (content.empty() || content.size() > kMaxChat) return ResultOnly(ResultCode::BadRequest);
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_sync_room_chat();
  an->set_user_chat_sid(c.sid);
  an->set_content(content);
  an->set_room_id(c.roomId);
  Announce(it->second, emit);
  return {};
}

// Clears the connection's room id first, as RemoveFromRoom erases the room when no human remains.
pb::GeneralResponse Hub::Leave(Connection& c, int64_t) {
  auto it = rooms_.find(c.roomId);
  if (it == rooms_.end()) return ResultOnly(ResultCode::NotInRoom);
  Dequeue(c.sid);
  c.roomId.clear();
  RemoveFromRoom(it->second, c.userId);
  return {};
}

// `userId` must not be a string inside room.players, because the erase moves those. A room left
// with nobody or only bots is closed, its code released first while the room still holds it; the
// caller's reference is then dead.
void Hub::RemoveFromRoom(Room& room, const std::string& userId) {
  if (!room.Find(userId)) return;
  std::erase_if(room.players, [&](const Player& q) { return q.userId == userId; });
  AnnounceJoin(room, JoinStatus::Left, userId);
  bool humans = false;
  for (const Player& q : room.players) humans = humans || !q.bot;
  if (!humans) {
    ForgetCode(room.code);
    rooms_.erase(room.id);
  }
}

// The seat entry goes only if it still points to this room, so a late report cannot remove the
// player's claim on a newer one. The connection is touched only when `left` is set, and only while
// it still belongs to this room.
void Hub::SeatClosed(const std::string& roomId, const std::string& userId, const std::string& sid, bool left) {
  if (auto seat = seats_.find(userId); seat != seats_.end() && seat->second == roomId) seats_.erase(seat);
  if (!left) return;
  if (Connection* c = BySid(sid); c && c->roomId == roomId) {
    c->roomId.clear();
    // With no route to a cell, the player's next requests are the hub's again.
    c->peer->Route(nullptr, c->userId);
  }
}

// A second report for the same room finds nothing in playing_ and is ignored, so a result is
// recorded once. The cell stays in inPlay_: a room finished at 100000 ms can be asked about until
// the first tick at or after 160000. Clearing the room ids frees the players to join another room
// at once.
void Hub::RoomFinished(const std::string& roomId, const std::string& code, const std::string& resultJson, int64_t nowMs) {
  if (!playing_.erase(roomId)) return;
  finished_.emplace(nowMs + kFinishedRoomKeepMs, roomId);
  // Kept for the other nodes' readers; a lone node has none.
  if (directory_ != &lone_ && !resultJson.empty()) directory_->RecordResult(resultJson);
  ForgetCode(code);
  std::erase_if(seats_, [&](const auto& seat) { return seat.second == roomId; });
  for (auto& [peer, c] : connections_)
    if (c.roomId == roomId) {
      c.roomId.clear();
      c.peer->Route(nullptr, c.userId);
    }
}

// Matching comes before the bots, so a human within range is preferred even for someone whose wait
// is up.
void Hub::Tick(int64_t nowMs) {
  directory_->Heartbeat(nowMs, connections_.size(), RoomCount());
  TryMatch(nowMs);
  // Walks a copy, since Dequeue changes queue_ inside the loop.
  for (const Waiter& w : std::vector<Waiter>(queue_)) {
    if (nowMs - w.sinceMs < options_.botAfterMs) continue;
    Connection* c = BySid(w.sid);
    Dequeue(w.sid);
    auto room = c ? rooms_.find(c->roomId) : rooms_.end();
    if (room == rooms_.end()) continue;
    AddBot(room->second);
    // The bot is ready already, so a human who was ready too starts right away; otherwise the room
    // waits for their Ready.
    MaybeMoveToGameplay(room->second, nowMs);
  }
  // A room being formed closes once every player in it has been away longer than a seat is kept.
  std::vector<std::string> gone;
  // Ids are collected first because erasing a room here would invalidate the loop's iterator. Bots
  // do not keep a room open.
  for (auto& [id, room] : rooms_) {
    bool anyone = false;
    for (const Player& p : room.players)
      anyone = anyone || (!p.bot && (!p.droppedAtMs || nowMs - p.droppedAtMs < kRejoinWindowMs));
    if (!anyone) gone.push_back(id);
  }
  for (const std::string& id : gone) {
    ForgetCode(rooms_[id].code);
    rooms_.erase(id);
  }
  for (const std::string& id : playing_) {
    // at() relies on each id in playing_ having a cell: RoomFinished takes the id out of playing_
    // before the cell can be dropped below.
    const auto& cell = inPlay_.at(id);
    cell->Post([cell, nowMs] { cell->Tick(nowMs); });
  }
  // The multimap is ordered by release time, so the loop can stop at the first entry that is not
  // due.
  while (!finished_.empty() && finished_.begin()->first <= nowMs) {
    inPlay_.erase(finished_.begin()->second);
    finished_.erase(finished_.begin());
  }
}

// New rooms and joins are refused from here on, but Login still works, so a dropped player can
// return to a room in play. Those rooms run on until RoomFinished empties playing_, which is what
// Drained reports.
void Hub::BeginShutdown() {
  shuttingDown_ = true;
  for (const Waiter& w : std::vector<Waiter>(queue_)) Dequeue(w.sid);
  for (auto& [id, room] : rooms_) {
    pb::GeneralEmitFromServer emit;
    auto* an = emit.mutable_an_kickout();
    an->set_result_code(static_cast<int32_t>(ResultCode::ShuttingDown));
    an->set_extra("the server is stopping");
    an->set_room_id(id);
    Announce(room, emit);
    ForgetCode(room.code);
  }
  rooms_.clear();
  // Only players of the rooms just closed lose their room id; those in an unfinished room keep
  // theirs, which Request needs to reach the cell.
  for (auto& [peer, c] : connections_)
    if (!playing_.count(c.roomId)) c.roomId.clear();
}

}  // namespace Vellora::KeyRush::Battle
