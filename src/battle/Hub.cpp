#include "battle/Hub.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>

#include "battle/Rating.h"
#include "protocol/ProtoJsonCodec.h"

namespace Vellora::KeyRush::Battle {
namespace {

// Letters and digits no one mistakes for another when read aloud or off a screen.
constexpr const char* kCodeAlphabet = "ACDEFGHJKLMNPQRTUVWXY34679";
constexpr size_t kCodeLength = 6;
constexpr const char* kIdAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kMaxChat = 200;
constexpr size_t kMaxName = 64;
// Seats of a finished room are kept a moment for late GetRoomInfo calls.
constexpr int64_t kFinishedRoomKeepMs = 60000;

pb::GeneralResponse Code(ResultCode code, const std::string& extra = {}) {
  pb::GeneralResponse r;
  r.set_result_code(static_cast<int32_t>(code));
  if (!extra.empty()) r.set_extra(extra);
  return r;
}

// How far ahead of the server's clock of the song a note may be judged: the hit window, the
// players' clock error and the network.
constexpr int64_t kJudgedAheadMs = 1500;

bool Counted(GameStatus s) { return s == GameStatus::Finished || s == GameStatus::Died || s == GameStatus::Left; }

void Log(const std::string& line) { std::fprintf(stderr, "keyrush-battle: %s\n", line.c_str()); }

}  // namespace

int32_t MatchRadius(int64_t waitedMs) { return 100 + static_cast<int32_t>(waitedMs / 20); }

Player* Room::Find(const std::string& userId) {
  for (Player& p : players)
    if (p.userId == userId) return &p;
  return nullptr;
}

Hub::Hub(HubOptions options, TokenSigner signer, Metrics& metrics)
    : options_(options), signer_(std::move(signer)), metrics_(metrics),
      rng_(options.seed ? options.seed : std::random_device{}() | (uint64_t{std::random_device{}()} << 32)) {}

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

bool Hub::KnowsSong(const Room& room) const { return options_.songs && options_.songs->Knows(room.songId); }

void Hub::Dequeue(const std::string& sid) {
  const size_t before = queue_.size();
  std::erase_if(queue_, [&](const Waiter& w) { return w.sid == sid; });
  if (queue_.size() != before) directory_->Unqueue(sid);
}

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

const Room* Hub::FindRoom(const std::string& id) const {
  auto it = rooms_.find(id);
  return it == rooms_.end() ? nullptr : &it->second;
}

void Hub::Connected(Peer& peer, ConnectInfo info, int64_t nowMs) {
  Connection& c = connections_[&peer];
  c.peer = &peer;
  c.info = std::move(info);
  c.sid = "s" + std::to_string(nextSid_++);
  bySid_[c.sid] = &c;
  c.tokens = 2.0 * options_.requestsPerSecond;
  c.tokensAtMs = nowMs;
  ++metrics_.connectionsOpened;
}

void Hub::Disconnected(Peer& peer, int64_t nowMs) {
  auto it = connections_.find(&peer);
  if (it == connections_.end()) return;
  Connection c = std::move(it->second);
  bySid_.erase(c.sid);
  connections_.erase(it);
  Dequeue(c.sid);
  if (c.roomId.empty()) return;
  auto r = rooms_.find(c.roomId);
  if (r == rooms_.end()) return;
  Player* p = r->second.Find(c.userId);
  // A newer connection of the same player may hold the seat already.
  if (!p || p->sid != c.sid) return;
  p->droppedAtMs = nowMs;
  AnnounceJoin(r->second, JoinStatus::Dropped, p->userId);
}

bool Hub::Allow(Connection& c, int64_t nowMs) {
  const double rate = options_.requestsPerSecond;
  c.tokens = std::min(2 * rate, c.tokens + rate * static_cast<double>(nowMs - c.tokensAtMs) / 1000.0);
  c.tokensAtMs = nowMs;
  if (c.tokens < 1) return false;
  c.tokens -= 1;
  return true;
}

void Hub::Request(Peer& peer, const pb::GeneralRequest& request, int64_t nowMs) {
  Connection* c = ByPeer(peer);
  if (!c) return;
  ++metrics_.messagesIn;
  pb::GeneralResponse response;
  if (!Allow(*c, nowMs)) {
    // Far over the limit: the connection goes; a little over: the request is refused.
    if (c->tokens < -options_.requestsPerSecond) {
      Log("closed the connection of " + (c->userId.empty() ? c->sid : c->userId) + ": far over the request rate");
      peer.Close("rate limit");
      return;
    }
    c->tokens -= 1;
    response = Code(ResultCode::RateLimited);
  } else {
    response = Handle(*c, request, nowMs);
  }
  response.set_time_server(nowMs);
  peer.Send(std::make_shared<const std::string>(EncodeResponse(response)));
}

pb::GeneralResponse Hub::Handle(Connection& c, const pb::GeneralRequest& r, int64_t nowMs) {
  if (!RequestMatchesType(r)) return Code(ResultCode::BadRequest);
  const auto type = static_cast<RequestType>(r.type());
  if (type == RequestType::Ping) return {};
  if (type == RequestType::Login) return Login(c, r.rq_login(), nowMs);
  if (!c.loggedIn) return Code(ResultCode::NotLoggedIn);
  switch (type) {
    case RequestType::CreateRoomInvite: return CreateInvite(c, r.rq_create_room_invite(), nowMs);
    case RequestType::JoinRoomInvite: return JoinInvite(c, r.rq_join_room_invite());
    case RequestType::PlayerJoinRoom: return JoinMatch(c, r.rq_player_join_room(), nowMs);
    case RequestType::PlayerReadySyncToPlay: return Ready(c, r.rq_pla_rd_sync_to_play(), nowMs);
    case RequestType::ChangeRoomToGameplay: return Loaded(c, nowMs);
    case RequestType::BroadcastBehavior: return Live(c, r.rq_broadcast_behavior().sync_data(), nowMs);
    case RequestType::ChatInRoom: return Chat(c, r.rq_chat_in_room().content());
    case RequestType::PlayerLeaveRoom: return Leave(c, nowMs);
    case RequestType::GetRoomInfo: {
      const Room* room = FindRoom(r.rq_get_room_info().room_id());
      if (!room) return Code(ResultCode::NoSuchRoom);
      pb::GeneralResponse out;
      *out.mutable_rs_get_room_info()->mutable_room() = View(*room);
      return out;
    }
    case RequestType::PlayerJoinReplay: return Code(ResultCode::NoSuchRoom);  // no replays are kept
    default: return Code(ResultCode::BadRequest);
  }
}

pb::GeneralResponse Hub::Login(Connection& c, const pb::REQUESTLogin& r, int64_t nowMs) {
  if (c.loggedIn) return Code(ResultCode::WrongState);
  if (r.version_client() < options_.minClientVersion) return Code(ResultCode::VersionTooOld);
  if (r.user_id().empty() || r.user_id().size() > kMaxName || r.user_name().size() > kMaxName)
    return Code(ResultCode::BadRequest);
  // A seat held by this user id (a rejoin, or a second connection taking over) needs its token.
  const bool tokenGood = signer_.Verify(c.info.token, nowMs) == r.user_id();
  Room* seatRoom = nullptr;
  for (auto& [id, room] : rooms_)
    if (room.status != RoomStatus::Finished && room.Find(r.user_id()) && !Counted(room.Find(r.user_id())->status))
      seatRoom = &room;
  if (seatRoom && !tokenGood) return Code(ResultCode::BadToken);
  std::vector<Peer*> replaced;
  for (auto& [peer, other] : connections_)
    if (&other != &c && other.loggedIn && other.userId == r.user_id()) {
      if (!tokenGood) return Code(ResultCode::BadToken);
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
  out.set_extra(signer_.Sign(c.userId, nowMs + options_.tokenLifetimeMs));
  if (seatRoom) {
    Player* p = seatRoom->Find(c.userId);
    p->sid = c.sid;
    p->droppedAtMs = 0;
    c.roomId = seatRoom->id;
    AnnounceJoin(*seatRoom, JoinStatus::Rejoined, c.userId);
  }
  return out;
}

Room& Hub::NewRoom(RoomType type, int32_t songId, int64_t nowMs) {
  std::string id;
  do id = "r" + NewId(kIdAlphabet, 10);
  while (rooms_.count(id));
  Room& room = rooms_[id];
  room.id = id;
  room.type = type;
  room.songId = songId;
  room.lastLiveAtMs = nowMs;
  return room;
}

Player Hub::SeatFor(const Connection& c, int32_t wins, int32_t loses, int32_t rating, int32_t diamonds, int32_t level) {
  Player p;
  p.sid = c.sid;
  p.userId = c.userId;
  p.userName = c.userName;
  p.wins = std::max(0, wins);
  p.loses = std::max(0, loses);
  p.rating = std::max(0, rating);
  p.diamonds = diamonds;
  p.level = level;
  return p;
}

void Hub::Seat(Room& room, Connection& c, Player player) {
  c.roomId = room.id;
  room.players.push_back(std::move(player));
  AnnounceJoin(room, JoinStatus::Joined, c.userId);
}

pb::GeneralResponse Hub::CreateInvite(Connection& c, const pb::REQUESTCreateRoomInvite& r, int64_t nowMs) {
  if (shuttingDown_) return Code(ResultCode::ShuttingDown);
  if (!c.roomId.empty() && rooms_.count(c.roomId)) return Code(ResultCode::WrongState);
  Room& room = NewRoom(RoomType::Invite, c.info.songId, nowMs);
  do room.code = NewId(kCodeAlphabet, kCodeLength);
  while (codes_.count(room.code) || !directory_->ClaimCode(room.code));
  codes_[room.code] = room.id;
  Seat(room, c, SeatFor(c, r.wins(), r.loses(), r.battlerating(), r.numberdiamond(), r.level()));
  pb::GeneralResponse out;
  auto* rs = out.mutable_rs_create_room_invite();
  *rs->mutable_room() = View(room);
  rs->set_invited_code(room.code);
  return out;
}

pb::GeneralResponse Hub::JoinInvite(Connection& c, const pb::REQUESTJoinRoomInvite& r) {
  if (shuttingDown_) return Code(ResultCode::ShuttingDown);
  if (!c.roomId.empty() && rooms_.count(c.roomId)) return Code(ResultCode::WrongState);
  std::string code = r.invited_code();
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char ch) { return std::toupper(ch); });
  auto it = codes_.find(code);
  if (it == codes_.end() || !rooms_.count(it->second)) {
    // Another node's room: the player is told where it is and reconnects there.
    if (auto node = directory_->CodeElsewhere(code)) return Code(ResultCode::ElsewhereNode, *node);
    return Code(ResultCode::NoSuchRoom);
  }
  Room& room = rooms_[it->second];
  if (room.status != RoomStatus::Waiting || room.players.size() >= Room::kMax) return Code(ResultCode::RoomFull);
  Seat(room, c, SeatFor(c, r.wins(), r.loses(), r.battlerating(), r.numberdiamond(), r.level()));
  pb::GeneralResponse out;
  *out.mutable_rs_join_room_invite()->mutable_room() = View(room);
  return out;
}

pb::GeneralResponse Hub::JoinMatch(Connection& c, const pb::REQUESTPlayerJoinRoom& r, int64_t nowMs) {
  if (shuttingDown_) return Code(ResultCode::ShuttingDown);
  if (!c.roomId.empty() && rooms_.count(c.roomId)) return Code(ResultCode::WrongState);
  // Someone near this rating already waits on another node: the player goes there to meet them.
  const int32_t rating = EffectiveRating(r.battlerating());
  const bool localMatch = std::any_of(queue_.begin(), queue_.end(), [&](const Waiter& w) {
    return std::abs(w.rating - rating) <= MatchRadius(nowMs - w.sinceMs);
  });
  if (!localMatch)
    if (auto node = directory_->WaiterElsewhere(rating, MatchRadius(0))) return Code(ResultCode::ElsewhereNode, *node);
  // The player waits in a room of its own until someone near its rating comes, or a bot does.
  Room& room = NewRoom(RoomType::Matchmaking, c.info.songId, nowMs);
  Seat(room, c, SeatFor(c, r.wins(), r.loses(), r.battlerating(), r.numberdiamond(), r.level()));
  queue_.push_back({c.sid, EffectiveRating(r.battlerating()), nowMs});
  directory_->Queue(c.sid, EffectiveRating(r.battlerating()));
  pb::GeneralResponse out;
  *out.mutable_rs_player_join_room()->mutable_room() = View(room);
  TryMatch(nowMs);
  return out;
}

void Hub::TryMatch(int64_t nowMs) {
  for (size_t i = 0; i < queue_.size(); ++i)
    for (size_t j = i + 1; j < queue_.size(); ++j) {
      const Waiter &a = queue_[i], &b = queue_[j];
      const int32_t radius = std::min(MatchRadius(nowMs - a.sinceMs), MatchRadius(nowMs - b.sinceMs));
      if (std::abs(a.rating - b.rating) > radius) continue;
      Connection* first = BySid(a.sid);
      Connection* second = BySid(b.sid);
      if (!first || !second) continue;
      // The second player's room closes; it takes the free seat in the first one's.
      Room& target = rooms_[first->roomId];
      auto own = rooms_.find(second->roomId);
      Player seat = own->second.players.front();
      rooms_.erase(own);
      const std::string sidA = a.sid, sidB = b.sid;
      Dequeue(sidA);
      Dequeue(sidB);
      Seat(target, *second, std::move(seat));
      return;
    }
}

void Hub::AddBot(Room& room) {
  const Player& human = room.players.front();
  Player bot;
  bot.userId = "bot-" + NewId(kIdAlphabet, 6);
  bot.sid = bot.userId;
  bot.userName = "Rival bot";
  bot.bot = true;
  bot.rating = EffectiveRating(human.rating);
  bot.level = human.level;
  // A rating of 1000 hits about 80 % of the notes; each 100 points more, 2 % more, within 50-98 %.
  bot.botSkillPermille = std::clamp(800 + (bot.rating - kStartingRating) / 5, 500, 980);
  bot.ready = bot.loaded = true;
  bot.status = GameStatus::Ready;
  room.players.push_back(std::move(bot));
  AnnounceJoin(room, JoinStatus::Joined, room.players.back().userId);
}

pb::GeneralResponse Hub::Ready(Connection& c, const pb::REQUESTPlayerReadySyncToPlay& r, int64_t nowMs) {
  auto it = rooms_.find(c.roomId);
  if (it == rooms_.end()) return Code(ResultCode::NotInRoom);
  Room& room = it->second;
  Player* p = room.Find(c.userId);
  if (room.status != RoomStatus::Waiting || !p || p->ready) return Code(ResultCode::WrongState);
  if (r.total_node() < 0 || r.total_node() > 100000) return Code(ResultCode::BadRequest);
  p->ready = true;
  p->status = GameStatus::Ready;
  room.totalNotes = KnowsSong(room) ? options_.songs->TotalNotes(room.songId) : std::max(room.totalNotes, r.total_node());
  AnnounceJoin(room, JoinStatus::Ready, c.userId);
  MaybeMoveToGameplay(room, nowMs);
  return {};
}

void Hub::MaybeMoveToGameplay(Room& room, int64_t nowMs) {
  if (room.status != RoomStatus::Waiting || room.players.size() < Room::kMax) return;
  for (const Player& p : room.players)
    if (!p.ready) return;
  room.status = RoomStatus::Ready;
  room.movedAtMs = nowMs;
  for (const Player& p : room.players) Dequeue(p.sid);
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_room_move_to_gplay();
  *an->mutable_room() = View(room);
  an->set_room_id(room.id);
  Announce(room, emit);
}

pb::GeneralResponse Hub::Loaded(Connection& c, int64_t nowMs) {
  auto it = rooms_.find(c.roomId);
  if (it == rooms_.end()) return Code(ResultCode::NotInRoom);
  Room& room = it->second;
  Player* p = room.Find(c.userId);
  if (room.status != RoomStatus::Ready || !p) return Code(ResultCode::WrongState);
  p->loaded = true;
  MaybeStart(room, nowMs, false);
  return {};
}

void Hub::MaybeStart(Room& room, int64_t nowMs, bool timedOut) {
  if (room.status != RoomStatus::Ready) return;
  int largestRtt = 0;
  for (Player& p : room.players) {
    if (!p.loaded && !timedOut) return;
    if (!p.bot)
      if (Connection* c = BySid(p.sid)) largestRtt = std::max(largestRtt, c->peer->RoundTripMs());
  }
  for (Player& p : room.players)
    if (!p.loaded) {
      p.status = GameStatus::Left;
      AnnounceJoin(room, JoinStatus::Dropped, p.userId);
    }
  room.status = RoomStatus::Playing;
  room.startAtMs = nowMs + largestRtt + kStartLeadMs;
  room.lastLiveAtMs = room.startAtMs;
  for (Player& p : room.players)
    if (p.status != GameStatus::Left) p.status = GameStatus::Playing;
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_room_ready_to_play();
  *an->mutable_room() = View(room);
  an->set_time_server(room.startAtMs);
  an->set_room_id(room.id);
  Announce(room, emit);
}

pb::GeneralResponse Hub::Live(Connection& c, const pb::DataSyncContent& s, int64_t nowMs) {
  auto it = rooms_.find(c.roomId);
  if (it == rooms_.end()) return Code(ResultCode::NotInRoom);
  Room& room = it->second;
  Player* p = room.Find(c.userId);
  if (room.status != RoomStatus::Playing || !p || Counted(p->status)) return Code(ResultCode::WrongState);
  const pb::DataSyncContent& before = p->sync;
  const int64_t judged = int64_t{s.perfect()} + s.good() + s.bad();
  const double songMsSoFar = static_cast<double>(nowMs - room.startAtMs + kJudgedAheadMs);
  std::string why;
  if (s.score() < 0 || s.perfect() < 0 || s.good() < 0 || s.bad() < 0 || s.combo() < 0)
    why = "a negative count";
  else if (s.score() < before.score() || s.perfect() < before.perfect() || s.good() < before.good() ||
           s.bad() < before.bad())
    why = "a count went down";
  else if (room.totalNotes > 0 && judged > room.totalNotes)
    why = "more notes judged than the song has";
  else if (s.time() > 0 && nowMs < room.startAtMs + s.time() - 2000)
    why = "song time ahead of the clock";
  else if (KnowsSong(room) && judged > options_.songs->NotesBy(room.songId, songMsSoFar))
    why = "notes judged before their time";
  else if (KnowsSong(room) && s.score() > options_.songs->MostScoreBy(room.songId, songMsSoFar))
    why = "a score above what the song allows so far";
  if (!why.empty()) {
    ++metrics_.refused;
    Log("refused live data from " + c.userId + " in " + room.id + ": " + why);
    return Code(ResultCode::Refused, why);
  }
  p->sync = s;
  p->syncDirty = true;
  p->syncReceivedAtMs = nowMs;
  room.lastLiveAtMs = nowMs;
  const auto status = static_cast<GameStatus>(s.game_status());
  if (status == GameStatus::Finished || status == GameStatus::Died) {
    p->status = status;
    Relay(room, nowMs);
    MaybeFinish(room, nowMs);
  } else {
    // The slot the update was sent for: the client sends as its song time crosses each mark.
    Collect(room, *p, (std::max(0, s.time()) + kSyncIntervalMs / 2) / kSyncIntervalMs, nowMs);
  }
  return {};
}

pb::GeneralResponse Hub::Chat(Connection& c, const std::string& content) {
  auto it = rooms_.find(c.roomId);
  if (it == rooms_.end()) return Code(ResultCode::NotInRoom);
  if (content.empty() || content.size() > kMaxChat) return Code(ResultCode::BadRequest);
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_sync_room_chat();
  an->set_user_chat_sid(c.sid);
  an->set_content(content);
  an->set_room_id(c.roomId);
  Announce(it->second, emit);
  return {};
}

pb::GeneralResponse Hub::Leave(Connection& c, int64_t nowMs) {
  auto it = rooms_.find(c.roomId);
  if (it == rooms_.end()) return Code(ResultCode::NotInRoom);
  Dequeue(c.sid);
  c.roomId.clear();
  RemoveFromRoom(it->second, c.userId, nowMs);
  return {};
}

void Hub::RemoveFromRoom(Room& room, const std::string& userId, int64_t nowMs) {
  Player* p = room.Find(userId);
  if (!p) return;
  if (room.status == RoomStatus::Playing || room.status == RoomStatus::Ready) {
    // Leaving a battle under way loses it; the seat stays for the result.
    p->status = GameStatus::Left;
    p->droppedAtMs = p->droppedAtMs ? p->droppedAtMs : nowMs;
    AnnounceJoin(room, JoinStatus::Left, userId);
    if (room.status == RoomStatus::Ready) MaybeStart(room, nowMs, false);
    MaybeFinish(room, nowMs);
    return;
  }
  std::erase_if(room.players, [&](const Player& q) { return q.userId == userId; });
  AnnounceJoin(room, JoinStatus::Left, userId);
  bool humans = false;
  for (const Player& q : room.players) humans = humans || !q.bot;
  if (!humans) {
    ForgetCode(room.code);
    rooms_.erase(room.id);
  }
}

void Hub::MaybeFinish(Room& room, int64_t nowMs) {
  if (room.status != RoomStatus::Playing) return;
  for (const Player& p : room.players)
    if (!p.bot && !Counted(p.status)) return;
  Finish(room, nowMs);
}

void Hub::Finish(Room& room, int64_t nowMs) {
  room.status = RoomStatus::Finished;
  room.finishedAtMs = nowMs;
  for (Player& p : room.players)
    if (!Counted(p.status)) p.status = GameStatus::Finished;
  // Highest score wins; a player who left loses whatever the score.
  auto standing = [](const Player& p) { return p.status == GameStatus::Left ? -1 : p.sync.score(); };
  if (room.players.size() == 2) {
    Player &a = room.players[0], &b = room.players[1];
    const double outcomeA = standing(a) > standing(b) ? 1 : standing(a) < standing(b) ? 0 : 0.5;
    a.ratingAfter = RatingAfter(a.rating, b.rating, outcomeA);
    b.ratingAfter = RatingAfter(b.rating, a.rating, 1 - outcomeA);
    if (outcomeA == 1) ++a.wins, ++b.loses;
    if (outcomeA == 0) ++b.wins, ++a.loses;
  } else {
    for (Player& p : room.players) p.ratingAfter = EffectiveRating(p.rating);
  }
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_room_finish();
  *an->mutable_room() = View(room);
  an->set_room_id(room.id);
  Announce(room, emit);
  // Kept for the other nodes' readers; a lone node has none. The type name as the schema knows it.
  if (directory_ != &lone_)
    if (auto json = Protocol::DecodeToJson(an->room().GetDescriptor()->full_name(), an->room().SerializeAsString(), false);
        json.ok)
      directory_->RecordResult(json.data);
  ForgetCode(room.code);
  for (auto& [peer, c] : connections_)
    if (c.roomId == room.id) c.roomId.clear();
}

void Hub::MoveBots(Room& room, int64_t nowMs) {
  if (room.status != RoomStatus::Playing || nowMs < room.startAtMs) return;
  // The humans' song time tells how far into the song the bot is.
  int32_t songMs = 0;
  bool humansDone = true;
  for (const Player& p : room.players)
    if (!p.bot) {
      songMs = std::max(songMs, p.sync.time());
      humansDone = humansDone && Counted(p.status);
    }
  for (Player& p : room.players) {
    if (!p.bot || Counted(p.status)) continue;
    int32_t humansJudged = 0;
    for (const Player& h : room.players)
      if (!h.bot) humansJudged = std::max(humansJudged, h.sync.perfect() + h.sync.good() + h.sync.bad());
    const int32_t hits = static_cast<int32_t>(int64_t{humansJudged} * p.botSkillPermille / 1000);
    if (hits != p.sync.perfect() + p.sync.good()) {
      pb::DataSyncContent s = p.sync;
      s.set_time(songMs);
      s.set_perfect(hits * 3 / 4);
      s.set_good(hits - hits * 3 / 4);
      s.set_score(hits);
      s.set_combo(hits);
      s.set_game_status(static_cast<int32_t>(GameStatus::Playing));
      p.sync = s;
      p.syncDirty = true;
      p.syncReceivedAtMs = nowMs;
    }
    if (humansDone) p.status = GameStatus::Finished;
  }
}

void Hub::Relay(Room& room, int64_t nowMs) {
  if (room.collectingSlot >= 0) {
    room.relayedSlot = std::max(room.relayedSlot, room.collectingSlot);
    room.collectingSlot = -1;
    room.relayDueAtMs = 0;
  }
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_sync_behavior_room();
  for (Player& p : room.players) {
    if (!p.syncDirty) continue;
    p.syncDirty = false;
    *an->add_new_sync_data() = PlayerView(p);
    metrics_.ObserveRelay(static_cast<double>(nowMs - p.syncReceivedAtMs));
  }
  if (an->new_sync_data().empty()) return;
  room.lastRelayAtMs = nowMs;
  an->set_time_server(nowMs);
  an->set_room_id(room.id);
  Announce(room, emit);
  metrics_.messagesRelayed += static_cast<uint64_t>(an->new_sync_data_size());
}

bool Hub::SlotComplete(const Room& room) const {
  for (const Player& p : room.players)
    if (!p.bot && !Counted(p.status) && !p.droppedAtMs && p.reportedSlot < room.collectingSlot) return false;
  return true;
}

void Hub::Collect(Room& room, Player& from, int64_t slot, int64_t nowMs) {
  from.reportedSlot = std::max(from.reportedSlot, slot);
  if (room.collectingSlot < 0) {
    // An update for a slot already relayed rides along with the next slot's relay.
    if (slot <= room.relayedSlot) return;
    room.collectingSlot = slot;
    room.relayDueAtMs = nowMs + options_.relayGraceMs;
    relayDue_.emplace(room.relayDueAtMs, room.id);
  }
  if (SlotComplete(room)) Relay(room, nowMs);
}

void Hub::RelayDue(int64_t nowMs) {
  while (!relayDue_.empty() && relayDue_.begin()->first <= nowMs) {
    const auto [due, id] = *relayDue_.begin();
    relayDue_.erase(relayDue_.begin());
    auto it = rooms_.find(id);
    if (it == rooms_.end() || it->second.relayDueAtMs != due) continue;
    Room& room = it->second;
    if (room.status == RoomStatus::Playing) {
      Relay(room, nowMs);
    } else {
      room.collectingSlot = -1;
      room.relayDueAtMs = 0;
    }
  }
}

int64_t Hub::NextRelayAtMs() const {
  return relayDue_.empty() ? std::numeric_limits<int64_t>::max() : relayDue_.begin()->first;
}

void Hub::Tick(int64_t nowMs) {
  directory_->Heartbeat(nowMs, connections_.size(), rooms_.size());
  RelayDue(nowMs);
  TryMatch(nowMs);
  for (const Waiter& w : std::vector<Waiter>(queue_)) {
    if (nowMs - w.sinceMs < options_.botAfterMs) continue;
    Connection* c = BySid(w.sid);
    Dequeue(w.sid);
    if (!c || !rooms_.count(c->roomId)) continue;
    AddBot(rooms_[c->roomId]);
    MaybeMoveToGameplay(rooms_[c->roomId], nowMs);
  }
  std::vector<std::string> gone;
  for (auto& [id, room] : rooms_) {
    if (room.status == RoomStatus::Ready && nowMs - room.movedAtMs >= options_.loadTimeoutMs)
      MaybeStart(room, nowMs, true);
    if (room.status == RoomStatus::Playing) {
      MoveBots(room, nowMs);
      // What no slot carried (a bot's moves, a late update nobody followed) goes out on its own.
      if (room.collectingSlot < 0 && nowMs - room.lastRelayAtMs >= 2 * kSyncIntervalMs) Relay(room, nowMs);
    }
    for (Player& p : room.players)
      if (p.droppedAtMs && !Counted(p.status) && nowMs - p.droppedAtMs >= kRejoinWindowMs) {
        p.status = GameStatus::Left;
        AnnounceJoin(room, JoinStatus::Dropped, p.userId);
      }
    if (room.status == RoomStatus::Playing) {
      MaybeFinish(room, nowMs);
      if (room.status == RoomStatus::Playing && nowMs - room.lastLiveAtMs >= options_.idleFinishMs) Finish(room, nowMs);
    }
    bool anyone = false;
    for (const Player& p : room.players) anyone = anyone || (!p.bot && !Counted(p.status)) || (!p.bot && !p.droppedAtMs);
    if (room.status == RoomStatus::Waiting && !anyone) gone.push_back(id);
    if (room.status == RoomStatus::Finished && nowMs - room.finishedAtMs >= kFinishedRoomKeepMs) gone.push_back(id);
  }
  for (const std::string& id : gone) {
    ForgetCode(rooms_[id].code);
    rooms_.erase(id);
  }
}

void Hub::BeginShutdown() {
  shuttingDown_ = true;
  for (const Waiter& w : std::vector<Waiter>(queue_)) Dequeue(w.sid);
  std::vector<std::string> closed;
  for (auto& [id, room] : rooms_) {
    if (room.status != RoomStatus::Waiting) continue;
    pb::GeneralEmitFromServer emit;
    auto* an = emit.mutable_an_kickout();
    an->set_result_code(static_cast<int32_t>(ResultCode::ShuttingDown));
    an->set_extra("the server is stopping");
    an->set_room_id(id);
    Announce(room, emit);
    closed.push_back(id);
  }
  for (const std::string& id : closed) {
    ForgetCode(rooms_[id].code);
    rooms_.erase(id);
  }
  for (auto& [peer, c] : connections_)
    if (!rooms_.count(c.roomId)) c.roomId.clear();
}

bool Hub::Drained() const {
  for (const auto& [id, room] : rooms_)
    if (room.status == RoomStatus::Ready || room.status == RoomStatus::Playing) return false;
  return true;
}

void Hub::Announce(Room& room, const pb::GeneralEmitFromServer& emit) {
  auto frame = std::make_shared<const std::string>(EncodeEmit(emit));
  for (const Player& p : room.players) {
    if (p.bot || p.droppedAtMs) continue;
    if (Connection* c = BySid(p.sid)) c->peer->Send(frame);
  }
}

void Hub::AnnounceJoin(Room& room, JoinStatus what, const std::string& extra) {
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_room_join_status();
  an->set_type(static_cast<int32_t>(what));
  an->set_extra(extra);
  *an->mutable_room() = View(room);
  an->set_room_id(room.id);
  Announce(room, emit);
}

pb::DataPlayerInfor Hub::PlayerView(const Player& p) {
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
  v.set_battlerating(p.ratingAfter ? p.ratingAfter : p.rating);
  v.set_numberdiamond(p.diamonds);
  return v;
}

pb::DataRoomInfor Hub::View(const Room& room) const {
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
  if (!room.players.empty()) {
    v.set_owner_id(room.players.front().userId);
    v.set_owner_room_id(room.players.front().sid);
  }
  v.set_last_update(room.startAtMs);
  return v;
}

}  // namespace Vellora::KeyRush::Battle
