/*
 * Runs one battle from the move to gameplay until its result: it waits for players to load, fixes
 * a common start, checks and relays live data, and settles ratings. Requests enter through Request
 * and Handle, while Tick drives what depends on time: load and rejoin limits, bots, late relays
 * and idle battles. Status goes from Ready to Playing to Finished, and the methods test it before
 * acting. The room belongs to this cell's strand, so news for the hub is posted to the hub's
 * strand with copied values.
 */
#include "battle/RoomCell.h"

#include <algorithm>
#include <limits>

#include "battle/Hub.h"
#include "battle/Rating.h"
#include "protocol/ProtoJsonCodec.h"

namespace Vellora::KeyRush::Battle {
namespace {

constexpr size_t kMaxChat = 200;
// How far ahead of the server's clock of the song a note may be judged: the hit window, the
// players' clock error and the network.
constexpr int64_t kJudgedAheadMs = 1500;

}  // namespace

// Members initialise in declaration order, so id_ has to be declared before room_; otherwise it
// would read an id that was already moved away.
RoomCell::RoomCell(Room room, const HubOptions& options, Metrics& metrics, Strand& hubStrand, RoomEvents& hub,
                   std::unique_ptr<Strand> strand)
    : id_(room.id), room_(std::move(room)), options_(options), metrics_(metrics), hubStrand_(hubStrand), hub_(hub),
      strand_(std::move(strand)) {}

bool RoomCell::KnowsSong() const { return options_.songs && options_.songs->Knows(room_.songId); }

void RoomCell::Begin(int64_t) {
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_room_move_to_gplay();
  *an->mutable_room() = RoomView(room_);
  an->set_room_id(room_.id);
  Announce(room_, emit);
}

void RoomCell::Request(Peer& peer, const std::string& userId, const pb::GeneralRequest& request, int64_t nowMs) {
  ++metrics_.messagesIn;
  // Handled before the routing below, because only a leave that succeeded may send the player's
  // later requests to the hub.
  pb::GeneralResponse response = Handle(userId, request, nowMs);
  // A player who left asks the hub from now on.
  if (request.type() == static_cast<int32_t>(RequestType::PlayerLeaveRoom) && response.result_code() == 0)
    peer.Route(nullptr, userId);
  response.set_time_server(nowMs);
  peer.Answer(std::make_shared<const std::string>(EncodeResponse(response)));
}

pb::GeneralResponse RoomCell::Handle(const std::string& userId, const pb::GeneralRequest& r, int64_t nowMs) {
  // Checked first so that the cases below can read the request body belonging to their type.
  if (!RequestMatchesType(r)) return ResultOnly(ResultCode::BadRequest);
  switch (static_cast<RequestType>(r.type())) {
    case RequestType::Ping: return {};
    case RequestType::ChangeRoomToGameplay: return Loaded(userId, nowMs);
    case RequestType::BroadcastBehavior: return Live(userId, r.rq_broadcast_behavior().sync_data(), nowMs);
    case RequestType::ChatInRoom: return Chat(userId, r.rq_chat_in_room().content());
    case RequestType::PlayerLeaveRoom: return Leave(userId, nowMs);
    case RequestType::GetRoomInfo: {
      pb::GeneralResponse out;
      *out.mutable_rs_get_room_info()->mutable_room() = RoomView(room_);
      return out;
    }
    default: return ResultOnly(ResultCode::WrongState);
  }
}

pb::GeneralResponse RoomCell::Loaded(const std::string& userId, int64_t nowMs) {
  Player* p = room_.Find(userId);
  // A player who finishes loading after the timeout has started the battle gets WrongState and
  // cannot start it twice.
  if (room_.status != RoomStatus::Ready || !p) return ResultOnly(ResultCode::WrongState);
  p->loaded = true;
  MaybeStart(nowMs, false);
  return {};
}

void RoomCell::MaybeStart(int64_t nowMs, bool timedOut) {
  if (room_.status != RoomStatus::Ready) return;
  int largestRtt = 0;
  for (Player& p : room_.players) {
    // Without a timeout, one player still loading ends the call before anything has changed, so it
    // can be repeated freely.
    if (!p.loaded && !timedOut) return;
    if (p.peer && !p.droppedAtMs) largestRtt = std::max(largestRtt, p.peer->RoundTripMs());
  }
  // Reached with unloaded players only after the load timeout. They lose their seats here, before
  // the room turns to Playing, so that the status loop below leaves them as Left.
  for (Player& p : room_.players)
    if (!p.loaded) {
      Counts(p, GameStatus::Left, false);
      AnnounceJoin(room_, JoinStatus::Dropped, p.userId);
    }
  room_.status = RoomStatus::Playing;
  // The slowest connected player's round trip is added to the lead, giving the announcement time
  // to reach everyone before the start.
  room_.startAtMs = nowMs + largestRtt + kStartLeadMs;
  // Idle time is measured from the start; left at zero, it would make Tick end the battle as idle
  // at once.
  room_.lastLiveAtMs = room_.startAtMs;
  for (Player& p : room_.players)
    if (p.status != GameStatus::Left) p.status = GameStatus::Playing;
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_room_ready_to_play();
  *an->mutable_room() = RoomView(room_);
  an->set_time_server(room_.startAtMs);
  an->set_room_id(room_.id);
  Announce(room_, emit);
}

// Live data carries running totals, not increments, so it is checked against the last accepted
// totals and then replaces them whole.
pb::GeneralResponse RoomCell::Live(const std::string& userId, const pb::DataSyncContent& s, int64_t nowMs) {
  Player* p = room_.Find(userId);
  if (room_.status != RoomStatus::Playing || !p || Counted(p->status)) return ResultOnly(ResultCode::WrongState);
  const pb::DataSyncContent& before = p->sync;
  // Added in 64 bits, since three large client values could overflow 32.
  const int64_t judged = int64_t{s.perfect()} + s.good() + s.bad();
  // Three seconds after the start, notes up to song time 4.5 s may be judged.
  const double songMsSoFar = static_cast<double>(nowMs - room_.startAtMs + kJudgedAheadMs);
  // The first rule broken gives the reason. Song time may run up to 2000 ms ahead of the clock: an
  // update for 5000 is accepted from 3000 ms after the start.
  std::string why;
  if (s.score() < 0 || s.perfect() < 0 || s.good() < 0 || s.bad() < 0 || s.combo() < 0)
    why = "a negative count";
  else if (s.score() < before.score() || s.perfect() < before.perfect() || s.good() < before.good() ||
           s.bad() < before.bad())
    why = "a count went down";
  else if (room_.totalNotes > 0 && judged > room_.totalNotes)
    why = "more notes judged than the song has";
  else if (s.time() > 0 && nowMs < room_.startAtMs + s.time() - 2000)
    why = "song time ahead of the clock";
  else if (KnowsSong() && judged > options_.songs->NotesBy(room_.songId, songMsSoFar))
    why = "notes judged before their time";
  else if (KnowsSong() && s.score() > options_.songs->MostScoreBy(room_.songId, songMsSoFar))
    why = "a score above what the song allows so far";
  // Returning before `sync` is replaced keeps the last accepted totals as the base for the next
  // update, and refused data does not put off the idle finish.
  if (!why.empty()) {
    ++metrics_.refused;
    Log("refused live data from " + userId + " in " + room_.id + ": " + why);
    return ResultOnly(ResultCode::Refused, why);
  }
  p->sync = s;
  p->syncDirty = true;
  p->syncReceivedAtMs = nowMs;
  room_.lastLiveAtMs = nowMs;
  const auto status = static_cast<GameStatus>(s.game_status());
  // Of the client's statuses, only these two are taken over; any other leaves the player's status
  // as the server has it.
  if (status == GameStatus::Finished || status == GameStatus::Died) {
    // The order matters: the status is set first so that the relay shows it, and the relay goes
    // out before MaybeFinish can announce the result.
    Counts(*p, status, false);
    Relay(nowMs);
    MaybeFinish(nowMs);
  } else {
    // The slot the update was sent for: the client sends as its song time crosses each mark.
    Collect(*p, (std::max(0, s.time()) + kSyncIntervalMs / 2) / kSyncIntervalMs, nowMs);
  }
  return {};
}

pb::GeneralResponse RoomCell::Chat(const std::string& userId, const std::string& content) {
  const Player* p = room_.Find(userId);
  if (!p) return ResultOnly(ResultCode::NotInRoom);
  if (content.empty() || content.size() > kMaxChat) return ResultOnly(ResultCode::BadRequest);
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_sync_room_chat();
  an->set_user_chat_sid(p->sid);
  an->set_content(content);
  an->set_room_id(room_.id);
  Announce(room_, emit);
  return {};
}

pb::GeneralResponse RoomCell::Leave(const std::string& userId, int64_t nowMs) {
  Player* p = room_.Find(userId);
  if (!p) return ResultOnly(ResultCode::NotInRoom);
  if (room_.status == RoomStatus::Finished) {
    // The battle is settled, so only the hub's record of the seat changes; the result stays as
    // announced.
    hubStrand_.Post([&hub = hub_, id = id_, userId, sid = p->sid] { hub.SeatClosed(id, userId, sid, true); });
    return {};
  }
  // Leaving a battle under way loses it; the seat stays for the result.
  p->droppedAtMs = p->droppedAtMs ? p->droppedAtMs : nowMs;
  Counts(*p, GameStatus::Left, true);
  AnnounceJoin(room_, JoinStatus::Left, userId);
  // Before the start this goes through the same loading test as Loaded; MaybeFinish then acts only
  // if the room is Playing.
  if (room_.status == RoomStatus::Ready) MaybeStart(nowMs, false);
  MaybeFinish(nowMs);
  return {};
}

// Sets a final status and tells the hub that the seat is closed. The hub hears once when a player
// first counts, and again with `left` true if that player later leaves, as after finishing early.
// Bots have no seat at the hub to close.
void RoomCell::Counts(Player& p, GameStatus status, bool left) {
  const bool before = Counted(p.status);
  p.status = status;
  if (p.bot || (before && !left)) return;
  // The ids are copied because the task runs on the hub's strand, where this room must not be
  // read. `hub_` is held by reference and must outlive the task.
  hubStrand_.Post([&hub = hub_, id = id_, userId = p.userId, sid = p.sid, left] { hub.SeatClosed(id, userId, sid, left); });
}

void RoomCell::Dropped(const std::string& sid, int64_t nowMs) {
  for (Player& p : room_.players) {
    // A newer connection of the same player may hold the seat already.
    if (p.bot || p.sid != sid || p.droppedAtMs) continue;
    // The seat is only marked here; Tick closes it if no Rejoin comes within kRejoinWindowMs.
    p.droppedAtMs = nowMs;
    AnnounceJoin(room_, JoinStatus::Dropped, p.userId);
  }
}

void RoomCell::Rejoin(std::shared_ptr<Peer> peer, const std::string& userId, const std::string& sid, int64_t) {
  Player* p = room_.Find(userId);
  // A result that already stands is not reopened, so a player who finished, died or left is not
  // seated again.
  if (!p || p->bot || Counted(p->status) || room_.status == RoomStatus::Finished) return;
  // With the new sid in place, a late Dropped for the old connection no longer matches this seat.
  p->sid = sid;
  p->peer = std::move(peer);
  p->droppedAtMs = 0;
  AnnounceJoin(room_, JoinStatus::Rejoined, userId);
}

void RoomCell::MaybeFinish(int64_t nowMs) {
  if (room_.status != RoomStatus::Playing) return;
  // Bots are not waited for, since their end follows from the humans'. A dropped player does hold
  // the finish up until the rejoin window closes the seat.
  for (const Player& p : room_.players)
    if (!p.bot && !Counted(p.status)) return;
  Finish(nowMs);
}

void RoomCell::Finish(int64_t nowMs) {
  room_.status = RoomStatus::Finished;
  room_.finishedAtMs = nowMs;
  // Bots, and players still open when an idle battle is ended, count as finished with the score
  // they have.
  for (Player& p : room_.players)
    if (!Counted(p.status)) p.status = GameStatus::Finished;
  // Highest score wins; a player who left loses whatever the score.
  auto standing = [](const Player& p) { return p.status == GameStatus::Left ? -1 : p.sync.score(); };
  if (room_.players.size() == 2) {
    Player &a = room_.players[0], &b = room_.players[1];
    // A draw gives 0.5 and changes neither wins nor losses; two players who both left stand at -1
    // each, which is a draw.
    const double outcomeA = standing(a) > standing(b) ? 1 : standing(a) < standing(b) ? 0 : 0.5;
    // Both results use the ratings from before the battle; storing them in ratingAfter keeps the
    // first from feeding into the second.
    a.ratingAfter = RatingAfter(a.rating, b.rating, outcomeA);
    b.ratingAfter = RatingAfter(b.rating, a.rating, 1 - outcomeA);
    if (outcomeA == 1) ++a.wins, ++b.loses;
    if (outcomeA == 0) ++b.wins, ++a.loses;
  } else {
    // Without exactly two players there is no opponent to rate against, so the rating stands, with
    // 1000 for an unrated player.
    for (Player& p : room_.players) p.ratingAfter = EffectiveRating(p.rating);
  }
  // Built after the results are set, so that the view carries the new ratings and win counts.
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_room_finish();
  *an->mutable_room() = RoomView(room_);
  an->set_room_id(room_.id);
  Announce(room_, emit);
  // Kept for the other nodes' readers. The type name as the schema knows it.
  auto json = Protocol::DecodeToJson(an->room().GetDescriptor()->full_name(), an->room().SerializeAsString(), false);
  // If the conversion to JSON failed, the result is empty, but the hub still learns that the room
  // is over.
  hubStrand_.Post([&hub = hub_, id = id_, code = room_.code, result = json.ok ? json.data : std::string(), nowMs] {
    hub.RoomFinished(id, code, result, nowMs);
  });
}

void RoomCell::MoveBots(int64_t nowMs) {
  if (room_.status != RoomStatus::Playing || nowMs < room_.startAtMs) return;
  // The humans' song time tells how far into the song the bot is.
  int32_t songMs = 0;
  bool humansDone = true;
  int32_t humansJudged = 0;
  for (const Player& p : room_.players)
    if (!p.bot) {
      songMs = std::max(songMs, p.sync.time());
      humansDone = humansDone && Counted(p.status);
      humansJudged = std::max(humansJudged, p.sync.perfect() + p.sync.good() + p.sync.bad());
    }
  for (Player& p : room_.players) {
    if (!p.bot || Counted(p.status)) continue;
    // A bot follows the human who has judged the most notes: with 200 judged and a skill of 850 it
    // has 170 hits, split into 127 perfect and 43 good.
    const int32_t hits = static_cast<int32_t>(int64_t{humansJudged} * p.botSkillPermille / 1000);
    // Unchanged hits do not mark the bot dirty, so it causes no relay without news.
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
    // Set after the last move, so the bot's final hits include the notes the humans ended on.
    if (humansDone) p.status = GameStatus::Finished;
  }
}

void RoomCell::Relay(int64_t nowMs) {
  // The slot is closed even if nothing turns out to be dirty; clearing the due time also disarms a
  // wake-up still pending for it.
  if (room_.collectingSlot >= 0) {
    room_.relayedSlot = std::max(room_.relayedSlot, room_.collectingSlot);
    room_.collectingSlot = -1;
    room_.relayDueAtMs = 0;
  }
  pb::GeneralEmitFromServer emit;
  auto* an = emit.mutable_an_sync_behavior_room();
  for (Player& p : room_.players) {
    if (!p.syncDirty) continue;
    p.syncDirty = false;
    *an->add_new_sync_data() = PlayerView(p);
    metrics_.ObserveRelay(static_cast<double>(nowMs - p.syncReceivedAtMs));
  }
  // With no news nothing is sent, and lastRelayAtMs keeps the time of the last real relay.
  if (an->new_sync_data().empty()) return;
  room_.lastRelayAtMs = nowMs;
  an->set_time_server(nowMs);
  an->set_room_id(room_.id);
  Announce(room_, emit);
  // Counts player updates, not frames: one relay carrying both players adds 2.
  metrics_.messagesRelayed += static_cast<uint64_t>(an->new_sync_data_size());
}

bool RoomCell::SlotComplete() const {
  // Bots, players whose result stands and dropped ones are not waited for. A player who has
  // reported a later slot also counts as present.
  for (const Player& p : room_.players)
    if (!p.bot && !Counted(p.status) && !p.droppedAtMs && p.reportedSlot < room_.collectingSlot) return false;
  return true;
}

void RoomCell::Collect(Player& from, int64_t slot, int64_t nowMs) {
  // Not lowered by a late update, so an older slot arriving out of order cannot make a player look
  // missing. Live rounds to the nearest mark: with 100 ms slots, song time 1049 is slot 10 and
  // 1050 is slot 11.
  from.reportedSlot = std::max(from.reportedSlot, slot);
  if (room_.collectingSlot < 0) {
    // An update for a slot already relayed rides along with the next slot's relay.
    if (slot <= room_.relayedSlot) return;
    room_.collectingSlot = slot;
    room_.relayDueAtMs = nowMs + options_.relayGraceMs;
    // With nobody else to wait for, the slot is complete already and goes out below without a
    // timer. Otherwise the other player's update completes it, or the timer sends what has come
    // in.
    if (!SlotComplete()) ArmRelay();
  }
  if (SlotComplete()) Relay(nowMs);
}

void RoomCell::ArmRelay() {
  // The weak pointer keeps a waiting timer from holding the cell alive; if the cell is gone, the
  // wake-up does nothing.
  strand_->WakeAt(room_.relayDueAtMs, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->RelayDue(UnixMs());
  });
}

void RoomCell::RelayDue(int64_t nowMs) {
  // A wake-up can outlast its slot. A zero due time means the slot was relayed already, and a
  // later one belongs to a newer slot.
  if (!room_.relayDueAtMs || nowMs < room_.relayDueAtMs) return;
  if (room_.status == RoomStatus::Playing) {
    Relay(nowMs);
  } else {
    // The battle ended while a slot was open; it is dropped, because the finish announcement
    // already carried the latest totals.
    room_.collectingSlot = -1;
    room_.relayDueAtMs = 0;
  }
}

int64_t RoomCell::RelayDueAtMs() const {
  // With nothing pending the largest value is returned, so that it can be compared with other due
  // times without a special case.
  return room_.relayDueAtMs ? room_.relayDueAtMs : std::numeric_limits<int64_t>::max();
}

void RoomCell::Tick(int64_t nowMs) {
  RelayDue(nowMs);
  // Starting with whoever has loaded also moves the room to Playing, so the checks below apply to
  // it in this same tick.
  if (room_.status == RoomStatus::Ready && nowMs - room_.movedAtMs >= options_.loadTimeoutMs) MaybeStart(nowMs, true);
  if (room_.status == RoomStatus::Playing) {
    MoveBots(nowMs);
    // What no slot carried (a bot's moves, a late update nobody followed) goes out on its own.
    if (room_.collectingSlot < 0 && nowMs - room_.lastRelayAtMs >= 2 * kSyncIntervalMs) Relay(nowMs);
  }
  // Closing expired seats comes before MaybeFinish, so that a battle waiting only for a dropped
  // player ends in this tick.
  for (Player& p : room_.players)
    if (p.droppedAtMs && !Counted(p.status) && nowMs - p.droppedAtMs >= kRejoinWindowMs) {
      Counts(p, GameStatus::Left, false);
      AnnounceJoin(room_, JoinStatus::Dropped, p.userId);
    }
  if (room_.status == RoomStatus::Playing) {
    MaybeFinish(nowMs);
    // The status is tested again because MaybeFinish may just have settled the battle, and a
    // second Finish would count wins and losses twice.
    if (room_.status == RoomStatus::Playing && nowMs - room_.lastLiveAtMs >= options_.idleFinishMs) Finish(nowMs);
  }
}

}  // namespace Vellora::KeyRush::Battle
