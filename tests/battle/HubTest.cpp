// The server's rooms without sockets: peers that record what they are sent, and a clock the test sets.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <set>

#include "battle/Hub.h"

namespace Vellora::KeyRush::Battle {
namespace {

// Decodes frames as they are sent, so tests look at messages instead of bytes. One that does not
// decode is left out and shows up only as a missing message.
struct FakePeer : Peer {
  std::vector<Frame> received;
  bool closed = false;
  int rtt = 0;
  void Send(std::shared_ptr<const std::string> frame) override {
    if (auto d = DecodeFrame(*frame); d.frame) received.push_back(std::move(*d.frame));
  }
  void Close(const std::string&) override { closed = true; }
  int RoundTripMs() const override { return rtt; }
  // Searches from the end and passes over emits, which may have arrived after the answer. With no
  // response yet it gives an empty one, whose result_code is 0 like that of a success; it is
  // static because a reference to it is returned.
  const pb::GeneralResponse& LastResponse() const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (it->kind == Kind::Response) return it->response;
    static const pb::GeneralResponse none;
    return none;
  }
  template <class Pred>
  int Emits(Pred pred) const {
    int n = 0;
    for (const Frame& f : received) n += f.kind == Kind::Emit && pred(f.emit) ? 1 : 0;
    return n;
  }
  // The pointer leads into received, so it is good only until the next frame is stored or the list
  // is cleared. It is null when no emit has come.
  const pb::GeneralEmitFromServer* LastEmit() const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (it->kind == Kind::Emit) return &it->emit;
    return nullptr;
  }
};

pb::GeneralRequest Req(RequestType t) {
  pb::GeneralRequest r;
  r.set_type(static_cast<int32_t>(t));
  return r;
}

// Drives one hub with fake peers. Time moves only when a test changes now_, and the hub learns of
// it through the next call that passes it on, so a deadline that no request triggers needs a Tick
// after the change.
class HubTest : public ::testing::Test {
 protected:
  HubTest() : hub_(Options(), TokenSigner("test key"), metrics_) {}
  // Static because it runs while the members are still being built. The song table it points to is
  // a function's static and so outlives the hub.
  static HubOptions Options() {
    HubOptions o;
    o.seed = 7;
    o.botAfterMs = 10000;
    o.songs = &Songs();
    return o;
  }
  // Song 1010, the rooms' song here: 100 tap notes, one every 100 ms from song time 0.
  static const SongTable& Songs() {
    // Built once and shared by the tests. The notes lie at 0, 100, ... 9900 ms, so the number due
    // by song time t is t / 100 + 1, up to 100; the limits in the live data tests follow from
    // this.
    static const SongTable table = [] {
      std::string notes;
      for (int i = 0; i < 100; ++i) notes += (i ? "," : "") + std::string("{\"timeMs\":") + std::to_string(i * 100) + "}";
      return SongTable::FromTexts("ID,name,storeID\n1010,Song,kr_song\n", {{"kr_song", "{\"bpm\":120,\"notes\":[" + notes + "]}"}});
    }();
    return table;
  }
  // The token and the song go in with the connection, not with the login message, so a returning
  // player must present the token when connecting. Whether the login succeeded is left to the
  // caller to check.
  void Login(FakePeer& p, const std::string& user, const std::string& token = {}) {
    hub_.Connected(p, {token, 1010}, now_);
    pb::GeneralRequest r = Req(RequestType::Login);
    r.mutable_rq_login()->set_user_id(user);
    r.mutable_rq_login()->set_user_name(user);
    r.mutable_rq_login()->set_version_client(1);
    hub_.Request(p, r, now_);
  }
  void Send(FakePeer& p, const pb::GeneralRequest& r) { hub_.Request(p, r, now_); }
  // Score and perfect are running totals, not what was added since the last update. Time is the
  // song time in ms that the player claims, which the hub compares with its own clock.
  pb::GeneralRequest Live(int score, int perfect, int status = 2, int time = 1000) {
    pb::GeneralRequest r = Req(RequestType::BroadcastBehavior);
    auto* s = r.mutable_rq_broadcast_behavior()->mutable_sync_data();
    s->set_score(score);
    s->set_perfect(perfect);
    s->set_game_status(status);
    s->set_time(time);
    return r;
  }
  // Two players in one invitation room, both ready and loaded: the room is in play.
  std::string PlayingRoom() {
    // The order matters: the code exists only after the room is created, and a player can report
    // loading only once both are ready. Alice enters first, so she is first in the player lists.
    // The clock stands still throughout, so the start is reckoned from the now_ the caller had.
    Login(a_, "alice");
    Login(b_, "bob");
    Send(a_, Req(RequestType::CreateRoomInvite));
    // Copied, because the response lives in a_.received, which grows as soon as bob joins.
    const std::string code = a_.LastResponse().rs_create_room_invite().invited_code();
    pb::GeneralRequest join = Req(RequestType::JoinRoomInvite);
    join.mutable_rq_join_room_invite()->set_invited_code(code);
    Send(b_, join);
    for (FakePeer* p : {&a_, &b_}) Send(*p, Req(RequestType::PlayerReadySyncToPlay));
    for (FakePeer* p : {&a_, &b_}) Send(*p, Req(RequestType::ChangeRoomToGameplay));
    return b_.LastResponse().result_code() == 0 ? a_.LastEmit()->an_room_ready_to_play().room_id() : "";
  }

  // Declared before hub_, which receives it in the constructor: members are built in this order
  // and destroyed in reverse, so the counters are there for the hub's whole life.
  Metrics metrics_;
  Hub hub_;
  int64_t now_ = 1'000'000;
  FakePeer a_, b_;
};

TEST_F(HubTest, InvitationRoomGoesFromReadyToACommonStartAfterTheSlowestRoundTrip) {
  // The round trips must be set before the room is played in, since the start time is worked out
  // when the last player reports loaded.
  a_.rtt = 40;
  b_.rtt = 120;
  const std::string room = PlayingRoom();
  ASSERT_FALSE(room.empty());
  EXPECT_EQ(a_.Emits([](auto& e) { return e.has_an_room_move_to_gplay(); }), 1);
  for (FakePeer* p : {&a_, &b_}) {
    const pb::GeneralEmitFromServer* last = p->LastEmit();
    ASSERT_TRUE(last && last->has_an_room_ready_to_play());
    // Both players get the same moment, reckoned from bob's 120 ms; alice's 40 ms adds nothing.
    EXPECT_EQ(last->an_room_ready_to_play().time_server(), now_ + 120 + kStartLeadMs);
    EXPECT_EQ(last->an_room_ready_to_play().room().song_id(), 1010) << "the song the owner's connection named";
  }
  // Every change of the room was announced to the owner: bob's join and both ready marks.
  EXPECT_EQ(a_.Emits([](auto& e) { return e.has_an_room_join_status(); }), 4);  // alice, bob joined; 2 ready
}

TEST_F(HubTest, ASlotIsRelayedOnceWhenEveryPlayersUpdateIsInOrWhenTheGraceRunsOut) {
  const auto room = hub_.RoomInPlay(PlayingRoom());
  ASSERT_TRUE(room);
  // Round trips are 0 here, so the song began kStartLeadMs after the old now_ and stands at 1000
  // ms. Slots are 100 ms wide, which makes this slot 10.
  now_ += kStartLeadMs + 1000;
  auto relays = [&] { return b_.Emits([](auto& e) { return e.has_an_sync_behavior_room(); }); };
  auto relayed = [&] { return b_.LastEmit()->an_sync_behavior_room().new_sync_data(); };
  // Drops what forming the room sent, so bob's last emit can only be something that came after
  // this point.
  b_.received.clear();

  // Slot 10: alice's update waits for bob's; both go out in one relay the moment bob's is in.
  Send(a_, Live(10, 10, 2, 1000));
  EXPECT_EQ(relays(), 0) << "bob's update for the slot is still to come";
  // The grace runs 15 ms from the arrival of the slot's first update.
  EXPECT_EQ(room->RelayDueAtMs(), now_ + 15);
  now_ += 3;
  Send(b_, Live(20, 20, 2, 1004));  // a frame late: still slot 10
  ASSERT_EQ(relays(), 1);
  EXPECT_EQ(relayed().size(), 2);
  EXPECT_EQ(b_.LastEmit()->an_sync_behavior_room().time_server(), now_);

  // Slot 11: bob is silent, so alice's update goes alone when the grace is over, not before.
  now_ += 97;
  Send(a_, Live(11, 11, 2, 1100));
  // The room is driven directly with the time to judge by, so now_ can stay put while the last
  // millisecond before the deadline and the deadline itself are tried.
  const int64_t due = now_ + 15;
  room->RelayDue(due - 1);
  EXPECT_EQ(relays(), 1);
  room->RelayDue(due);
  ASSERT_EQ(relays(), 2);
  ASSERT_EQ(relayed().size(), 1);
  EXPECT_EQ(relayed()[0].score(), 11);

  // Bob's late update for slot 11 opens no slot of its own: it rides slot 12's relay.
  now_ = due + 5;
  Send(b_, Live(21, 21, 2, 1100));
  // The largest value means that nothing is waiting to be sent. Had the late update opened a slot,
  // a deadline would stand here.
  EXPECT_EQ(room->RelayDueAtMs(), std::numeric_limits<int64_t>::max());
  // 15 + 5 + 80 ms after slot 11's update, the song is at exactly 1200 ms.
  now_ += 80;
  Send(a_, Live(12, 12, 2, 1200));
  Send(b_, Live(22, 22, 2, 1200));
  ASSERT_EQ(relays(), 3);
  // Bob sent two updates since slot 11 went out, yet the relay has two entries and not three.
  EXPECT_EQ(relayed().size(), 2);

  // A player who dropped is not waited for.
  hub_.Disconnected(b_, now_);
  now_ += 100;
  // Counted at alice from here on, since bob no longer receives anything. Her own update comes
  // back to her in the relay, at once and without the grace.
  const int before = a_.Emits([](auto& e) { return e.has_an_sync_behavior_room(); });
  Send(a_, Live(13, 13, 2, 1300));
  EXPECT_EQ(a_.Emits([](auto& e) { return e.has_an_sync_behavior_room(); }), before + 1);
}

TEST_F(HubTest, APlayerNotLoadedWithinTheTimeoutIsDroppedAndTheOtherStarts) {
  Login(a_, "alice");
  Login(b_, "bob");
  Send(a_, Req(RequestType::CreateRoomInvite));
  pb::GeneralRequest join = Req(RequestType::JoinRoomInvite);
  join.mutable_rq_join_room_invite()->set_invited_code(a_.LastResponse().rs_create_room_invite().invited_code());
  Send(b_, join);
  for (FakePeer* p : {&a_, &b_}) Send(*p, Req(RequestType::PlayerReadySyncToPlay));
  // Bob is ready but never reports loaded, which leaves the room waiting for him.
  Send(a_, Req(RequestType::ChangeRoomToGameplay));
  auto started = [](auto& e) { return e.has_an_room_ready_to_play(); };
  // The timeout is 30000 ms, counted from when both were ready, and now_ has not moved since. The
  // first tick falls at 29900 ms and the second exactly on the limit, which already counts as
  // late.
  now_ += 30000 - 100;
  hub_.Tick(now_);
  EXPECT_EQ(a_.Emits(started), 0) << "bob may still load";
  now_ += 100;
  hub_.Tick(now_);
  ASSERT_EQ(a_.Emits(started), 1);
  const auto& players = a_.LastEmit()->an_room_ready_to_play().room().list_player_view();
  // The dropped player keeps his place in the list, marked as left, so positions do not shift for
  // the one who plays on.
  ASSERT_EQ(players.size(), 2);
  EXPECT_EQ(players[0].game_status(), static_cast<int>(GameStatus::Playing));
  EXPECT_EQ(players[1].game_status(), static_cast<int>(GameStatus::Left));
}

TEST(BattleMetrics, TheRelayHistogramCountsEachBucketAndAllBelowIt) {
  Metrics m;
  // Buckets are cumulative and include their bound: 0.5 and 1.0 both count under 1, nothing is
  // added at 10, 15 joins at 20, and 2000 appears only under +Inf. The sum is 0.5 + 1 + 15 + 2000
  // = 2016.5.
  for (double ms : {0.5, 1.0, 15.0, 2000.0}) m.ObserveRelay(ms);
  const std::string text = m.Text(3, 1);
  for (const char* line : {"keyrush_battle_relay_latency_ms_bucket{le=\"1\"} 2\n",
                           "keyrush_battle_relay_latency_ms_bucket{le=\"10\"} 2\n",
                           "keyrush_battle_relay_latency_ms_bucket{le=\"20\"} 3\n",
                           "keyrush_battle_relay_latency_ms_bucket{le=\"1000\"} 3\n",
                           "keyrush_battle_relay_latency_ms_bucket{le=\"+Inf\"} 4\n",
                           "keyrush_battle_relay_latency_ms_sum 2016.5\n", "keyrush_battle_relay_latency_ms_count 4\n",
                           "keyrush_battle_connections 3\n", "keyrush_battle_rooms 1\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

TEST_F(HubTest, ImpossibleLiveDataIsRefused) {
  ASSERT_FALSE(PlayingRoom().empty());
  now_ += kStartLeadMs + 1000;
  // An accepted update to measure the cases against. The song is at 1000 ms, where 11 notes are
  // due, but 12 pass because notes up to 1.5 s ahead may be judged.
  Send(a_, Live(12, 12));
  // Some cases break several rules, and the expected text fixes which is tested first: -1 is also
  // below the earlier 12, and 101 notes are also more than the 26 reachable by now.
  struct Case {
    pb::GeneralRequest request;
    const char* why;
  } cases[] = {
      {Live(11, 12), "a count went down"},
      {Live(20, -1), "a negative count"},
      {Live(20, 20, 2, 60000), "song time ahead of the clock"},
      // The server's catalogue, not the players, says how many notes there are and when.
      {Live(40, 40), "notes judged before their time"},
      {Live(200, 101), "more notes judged than the song has"},
      // 26 taps can have reached the line (song time 1 s, and 1.5 s ahead), each worth one.
      {Live(27, 20), "a score above what the song allows so far"},
  };
  for (const Case& c : cases) {
    Send(a_, c.request);
    EXPECT_EQ(a_.LastResponse().result_code(), static_cast<int32_t>(ResultCode::Refused)) << c.why;
    EXPECT_EQ(a_.LastResponse().extra(), c.why);
  }
  // One for each case, which also shows that forming the room and the first update added none.
  EXPECT_EQ(metrics_.refused, 6u);
  // A refused update must leave the stored totals alone: had the 40 above been kept, this 26 would
  // count as going down. The limit is inclusive: notes at 0 to 2500 ms make 26.
  Send(a_, Live(26, 20));
  EXPECT_EQ(a_.LastResponse().result_code(), 0) << "the most the notes so far allow";
}

TEST_F(HubTest, FinishNamesTheWinnerAndMovesTheRatings) {
  ASSERT_FALSE(PlayingRoom().empty());
  // Half a minute in, all 100 notes are past. The updates claim song time 1000, where 26 notes
  // would be the most, yet 50 are accepted because the limit follows the hub's clock.
  now_ += kStartLeadMs + 30000;
  Send(a_, Live(50, 50, static_cast<int>(GameStatus::Finished)));
  EXPECT_EQ(a_.Emits([](auto& e) { return e.has_an_room_finish(); }), 0) << "bob still plays";
  // Dying ends a player's part just as finishing does, so this second result closes the battle,
  // and 50 against 40 decides it.
  Send(b_, Live(40, 40, static_cast<int>(GameStatus::Died)));
  ASSERT_EQ(b_.Emits([](auto& e) { return e.has_an_room_finish(); }), 1);
  const auto& players = b_.LastEmit()->an_room_finish().room().list_player_view();
  ASSERT_EQ(players.size(), 2);
  EXPECT_EQ(players[0].user_id(), "alice");
  EXPECT_EQ(players[0].wins(), 1);
  // Both players come unrated, which counts as 1000. Even odds move half of K = 32, so the winner
  // gains 16 and the loser gives up 16.
  EXPECT_EQ(players[0].battlerating(), 1016);
  EXPECT_EQ(players[1].loses(), 1);
  EXPECT_EQ(players[1].battlerating(), 984);
}

TEST_F(HubTest, AStopClosesRoomsBeingFormedAndLetsTheRoomInPlayFinish) {
  ASSERT_FALSE(PlayingRoom().empty());
  FakePeer c;
  Login(c, "carol");
  Send(c, Req(RequestType::CreateRoomInvite));
  ASSERT_EQ(hub_.RoomCount(), 2u);
  // Of the two rooms only carol's is still being formed, so the count falls to 1 at once.
  hub_.BeginShutdown();
  ASSERT_TRUE(c.LastEmit() && c.LastEmit()->has_an_kickout());
  EXPECT_EQ(c.LastEmit()->an_kickout().result_code(), static_cast<int32_t>(ResultCode::ShuttingDown));
  EXPECT_EQ(hub_.RoomCount(), 1u);
  // Her requests are still answered after the kickout; a new room is refused with the same code.
  Send(c, Req(RequestType::CreateRoomInvite));
  EXPECT_EQ(c.LastResponse().result_code(), static_cast<int32_t>(ResultCode::ShuttingDown));
  EXPECT_FALSE(hub_.Drained()) << "alice and bob still play";
  now_ += kStartLeadMs + 5000;
  Send(a_, Live(40, 40, static_cast<int>(GameStatus::Finished), 5000));
  // One player's finish is not enough, as bob's result is still open. The hub counts as drained
  // when his update ends the last room.
  EXPECT_FALSE(hub_.Drained());
  Send(b_, Live(30, 30, static_cast<int>(GameStatus::Finished), 5000));
  EXPECT_EQ(b_.Emits([](auto& e) { return e.has_an_room_finish(); }), 1);
  EXPECT_TRUE(hub_.Drained());
}

TEST_F(HubTest, ADroppedSeatComesBackOnlyWithItsToken) {
  const std::string room = PlayingRoom();
  ASSERT_FALSE(room.empty());
  // The token comes in the extra field of the login response. Bob has had other responses since,
  // so LastResponse would not find it and the whole list is searched.
  const pb::GeneralResponse* login = nullptr;
  for (const Frame& f : b_.received)
    if (f.kind == Kind::Response && f.response.has_rs_login()) login = &f.response;
  ASSERT_TRUE(login);
  // A copy, so it no longer depends on bob's list of frames.
  const std::string token = login->extra();
  hub_.Disconnected(b_, now_);

  FakePeer thief, back;
  // The right user id without the token. The refusal must leave the seat open, or the real bob
  // could not take it below.
  Login(thief, "bob");
  EXPECT_EQ(thief.LastResponse().result_code(), static_cast<int32_t>(ResultCode::BadToken));
  now_ += kRejoinWindowMs - 1000;
  Login(back, "bob", token);
  EXPECT_EQ(back.LastResponse().result_code(), 0);
  // Exactly one such notice reaches alice, so the refused attempt was not announced as a return.
  EXPECT_EQ(a_.Emits([](auto& e) {
              return e.has_an_room_join_status() && e.an_room_join_status().type() == static_cast<int>(JoinStatus::Rejoined);
            }),
            1);
  pb::GeneralRequest info = Req(RequestType::GetRoomInfo);
  info.mutable_rq_get_room_info()->set_room_id(room);
  Send(back, info);
  EXPECT_EQ(back.LastResponse().rs_get_room_info().room().status(), static_cast<int>(RoomStatus::Playing));
}

TEST_F(HubTest, ASeatNotClaimedWithinTheWindowLosesTheBattle) {
  ASSERT_FALSE(PlayingRoom().empty());
  hub_.Disconnected(b_, now_);
  // The window ends at exactly kRejoinWindowMs, and it is the tick that takes the seat away. After
  // it alice's finish alone closes the battle, as bob's result is no longer awaited.
  now_ += kRejoinWindowMs;
  hub_.Tick(now_);
  Send(a_, Live(30, 30, static_cast<int>(GameStatus::Finished), 100));
  ASSERT_EQ(a_.Emits([](auto& e) { return e.has_an_room_finish(); }), 1);
  EXPECT_EQ(a_.LastEmit()->an_room_finish().room().list_player_view(0).wins(), 1);
}

TEST_F(HubTest, ARoomBeingFormedWaitsForItsDroppedOwnerOnlyAsLongAsASeatIsKept) {
  Login(a_, "alice");
  Send(a_, Req(RequestType::CreateRoomInvite));
  const std::string code = a_.LastResponse().rs_create_room_invite().invited_code();
  hub_.Disconnected(a_, now_);
  // One millisecond before the end of the window the room must survive the tick; the next
  // millisecond closes it.
  now_ += kRejoinWindowMs - 1;
  hub_.Tick(now_);
  EXPECT_EQ(hub_.RoomCount(), 1u) << "alice may still come back";
  now_ += 1;
  hub_.Tick(now_);
  EXPECT_EQ(hub_.RoomCount(), 0u);
  pb::GeneralRequest join = Req(RequestType::JoinRoomInvite);
  join.mutable_rq_join_room_invite()->set_invited_code(code);
  Login(b_, "bob");
  Send(b_, join);
  EXPECT_EQ(b_.LastResponse().result_code(), static_cast<int32_t>(ResultCode::NoSuchRoom)) << "the code went with it";
}

TEST_F(HubTest, MatchmakingPairsNearRatingsAndOffersABotToWhoWaitsAlone) {
  FakePeer c;
  Login(a_, "alice");
  Login(b_, "bob");
  Login(c, "carol");
  auto match = [](int rating) {
    pb::GeneralRequest r = Req(RequestType::PlayerJoinRoom);
    r.mutable_rq_player_join_room()->set_battlerating(rating);
    return r;
  };
  Send(a_, match(1000));
  Send(c, match(2000));  // too far from alice for now
  // Bob asks last, with both others already waiting. At first a match may be 100 points away:
  // alice is 80 from him, carol 920.
  Send(b_, match(1080));
  EXPECT_EQ(hub_.RoomCount(), 2u) << "alice and bob share one room; carol waits in hers";
  EXPECT_EQ(b_.LastEmit()->an_room_join_status().room().count(), 2);
  // This is botAfterMs from Options. The radius has grown to 600 by now, but nobody is left to
  // pair with carol, so a bot takes the second place in her room.
  now_ += 10000;
  hub_.Tick(now_);
  const pb::GeneralEmitFromServer* last = c.LastEmit();
  ASSERT_TRUE(last && last->has_an_room_join_status());
  ASSERT_EQ(last->an_room_join_status().room().list_player_view_size(), 2);
  EXPECT_TRUE(last->an_room_join_status().room().list_player_view(1).auto_bot());
  EXPECT_EQ(MatchRadius(0), 100);
  EXPECT_EQ(MatchRadius(10000), 600);
}

TEST_F(HubTest, RequestsBeforeLoginOrOfTheWrongShapeAreRefused) {
  FakePeer p;
  // Connected without the Login helper, so that the first request comes from a peer that has not
  // logged in. The refusals leave the connection usable, and the same peer serves all three.
  hub_.Connected(p, {}, now_);
  Send(p, Req(RequestType::CreateRoomInvite));
  EXPECT_EQ(p.LastResponse().result_code(), static_cast<int32_t>(ResultCode::NotLoggedIn));
  Send(p, Req(RequestType::Login));  // the type without its message
  EXPECT_EQ(p.LastResponse().result_code(), static_cast<int32_t>(ResultCode::BadRequest));
  pb::GeneralRequest old = Req(RequestType::Login);
  old.mutable_rq_login()->set_user_id("x");
  // The user id is filled in and only the version is too low; the Login helper sends 1, which is
  // accepted.
  old.mutable_rq_login()->set_version_client(0);
  Send(p, old);
  EXPECT_EQ(p.LastResponse().result_code(), static_cast<int32_t>(ResultCode::VersionTooOld));
}

// Another node's rooms and waiters, as a shared directory would tell of them.
struct FakeDirectory : Directory {
  std::set<std::string> claimed;
  std::map<std::string, std::string> elsewhere;  // code -> node
  std::optional<std::string> waiterNode;
  // True for the first claim of a code and false while it is held, until ReleaseCode frees it.
  bool ClaimCode(const std::string& code) override { return claimed.insert(code).second; }
  void ReleaseCode(const std::string& code) override { claimed.erase(code); }
  std::optional<std::string> CodeElsewhere(const std::string& code) override {
    auto it = elsewhere.find(code);
    return it == elsewhere.end() ? std::nullopt : std::optional(it->second);
  }
  // Ignores what is asked for, so once waiterNode is set every search finds a waiter there.
  std::optional<std::string> WaiterElsewhere(int32_t, int32_t) override { return waiterNode; }
};

TEST_F(HubTest, WhatLivesOnAnotherNodeSendsThePlayerThereAndLocalCodesAreShared) {
  FakeDirectory directory;
  // Set before any room exists, so that the code of alice's room is claimed here.
  hub_.SetDirectory(directory);
  Login(a_, "alice");
  Login(b_, "bob");
  Send(a_, Req(RequestType::CreateRoomInvite));
  const std::string code = a_.LastResponse().rs_create_room_invite().invited_code();
  EXPECT_EQ(directory.claimed, std::set<std::string>{code});

  directory.elsewhere["QQQQQQ"] = "ws://node-b:7004/battle";
  pb::GeneralRequest join = Req(RequestType::JoinRoomInvite);
  // Typed in lower case while the directory knows it in capitals. The fake compares exactly, so
  // the redirect shows that the hub changes the case before asking.
  join.mutable_rq_join_room_invite()->set_invited_code("qqqqqq");
  Send(b_, join);
  EXPECT_EQ(b_.LastResponse().result_code(), static_cast<int32_t>(ResultCode::ElsewhereNode));
  EXPECT_EQ(b_.LastResponse().extra(), "ws://node-b:7004/battle");
  join.mutable_rq_join_room_invite()->set_invited_code("WWWWWW");
  Send(b_, join);
  EXPECT_EQ(b_.LastResponse().result_code(), static_cast<int32_t>(ResultCode::NoSuchRoom));

  // Alice's room is open only by invitation, so bob finds no one to match on this node and is sent
  // to the other.
  directory.waiterNode = "ws://node-c:7004/battle";
  pb::GeneralRequest match = Req(RequestType::PlayerJoinRoom);
  match.mutable_rq_player_join_room()->set_battlerating(1000);
  Send(b_, match);
  EXPECT_EQ(b_.LastResponse().result_code(), static_cast<int32_t>(ResultCode::ElsewhereNode));
  EXPECT_EQ(b_.LastResponse().extra(), "ws://node-c:7004/battle");

  // Alice is alone in her room, so her leaving closes it.
  Send(a_, Req(RequestType::PlayerLeaveRoom));
  EXPECT_TRUE(directory.claimed.empty()) << "the code of a closed room is given back";
}

TEST(SongTable, ReadsEachSongsNotesByTheStoreTablesColumnsAndSkipsWhatItCannotUse) {
  const std::string table =
      "ID,name,speedPerStar,storeID\n"
      "1,Ode,\"[1,1.1,1.2]\",kr_ode\n"  // a quoted cell with commas before the store id
      "2,No notes,,kr_silent\n"
      "x,Bad id,,kr_bad\n"
      "3,Broken notes,,kr_broken\n";
  // Song 2 has no notes text under its store id, the id x is not a number, and the note of song 3
  // lacks timeMs. Each costs only its own song, not the table.
  const SongTable songs = SongTable::FromTexts(
      table, {{"kr_ode", R"({"notes":[{"timeMs":500},{"timeMs":0},{"timeMs":1000}]})"},
              {"kr_bad", R"({"notes":[{"timeMs":0}]})"},
              {"kr_broken", R"({"notes":[{"at":0}]})"}});
  EXPECT_EQ(songs.size(), 1u);
  EXPECT_EQ(songs.TotalNotes(1), 3);
  EXPECT_EQ(songs.NotesBy(1, 499), 1) << "notes sorted by time";
  // A note exactly at the given time is included.
  EXPECT_EQ(songs.NotesBy(1, 500), 2);
  EXPECT_FALSE(songs.Knows(2));
  EXPECT_FALSE(songs.Knows(3));
  // An unknown song has 0 notes rather than an error, so Knows is what tells it apart.
  EXPECT_EQ(songs.TotalNotes(2), 0);
}

TEST(SongTable, TheMostAScoreCanBeSoFarCountsEachHoldAsHeldToTheBottomOfTheField) {
  // 120 bpm: a beat is 500 ms and 1000 field units; a tile is 486 units, the field 1920.
  const SongTable songs = SongTable::FromTexts(
      "ID,storeID\n1,kr_a\n2,kr_b\n",
      {{"kr_a", R"({"bpm":120,"notes":[{"timeMs":0,"durationMs":499},{"timeMs":500,"durationMs":1000},
                                         {"timeMs":1500,"durationMs":250}]})"},
       {"kr_b", R"({"notes":[{"timeMs":0,"durationMs":1000}]})"}});
  // A hold's full worth counts as soon as its start is reached, since this is an upper limit: the
  // total jumps from 1 to 10 at 500 ms. The notes of 499 and 250 ms are worth 1 each, like taps.
  struct Case {
    double songMs;
    int32_t most;
  } cases[] = {{-1, 0}, {499, 1}, {500, 1 + 9}, {1500, 1 + 9 + 1}, {1e9, 11}};
  // The hold is 2000 units tall: held from its bottom until its top leaves the field, it counts
  // (2000 + 1920 - 486) units held, worth ceil((2000 + 1920) / 486) = 9.
  for (const Case& c : cases) EXPECT_EQ(songs.MostScoreBy(1, c.songMs), c.most) << c.songMs;
  EXPECT_EQ(songs.MostScoreBy(2, 1e9), INT32_MAX) << "no tempo, no ceiling";
  // A song missing from the table gets the opposite treatment: no score is possible.
  EXPECT_EQ(songs.MostScoreBy(3, 1e9), 0);
}

TEST(SongTable, TheShippedCatalogueHasEverySongsNotes) {
  std::string error;
  // Reads the real files from a path set by the build, so this test depends on the assets. The
  // lower bound on the size lets songs be added, while the exact 84 below pins how one song is
  // laid out.
  const auto songs = SongTable::Load(KEYRUSH_ASSETS_FOR_TESTS, error);
  ASSERT_TRUE(songs) << error;
  EXPECT_GE(songs->size(), 30u);
  EXPECT_EQ(songs->TotalNotes(2), 84) << "Twinkle Twinkle Little Star, as the play screen lays it out";
}

}  // namespace
}  // namespace Vellora::KeyRush::Battle
