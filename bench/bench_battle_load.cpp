// The battle server's rooms under load, without the network: N rooms of two players, each player
// sending its live state ten times a second and the hub relaying once per room per tick. One
// iteration is one 100 ms period of that traffic (2N updates handled, one relay tick), so its time in
// ms is the percentage of one core the rooms take; the counters give the heap each room holds.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/Hub.h"

namespace Battle = Vellora::KeyRush::Battle;
namespace pb = Battle::pb;

namespace {

// Takes what a socket's send queue would: the shared frame, nothing copied.
struct QueuePeer : Battle::Peer {
  size_t frames = 0;
  void Send(std::shared_ptr<const std::string>) override { ++frames; }
  void Close(const std::string&) override {}
  int RoundTripMs() const override { return 1; }
};

pb::GeneralRequest Req(Battle::RequestType t) {
  pb::GeneralRequest r;
  r.set_type(static_cast<int32_t>(t));
  return r;
}

size_t HeapBytes() { return mallinfo2().uordblks; }

void BM_RoomsInPlay(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  Battle::Metrics metrics;
  Battle::HubOptions options;
  options.seed = 3;
  int64_t now = 1'000'000;
  const size_t heapBefore = HeapBytes();
  auto hub = std::make_unique<Battle::Hub>(options, Battle::TokenSigner("bench"), metrics);
  std::vector<std::unique_ptr<QueuePeer>> peers;
  for (int i = 0; i < 2 * rooms; ++i) {
    QueuePeer& p = *peers.emplace_back(std::make_unique<QueuePeer>());
    hub->Connected(p, {}, now);
    pb::GeneralRequest login = Req(Battle::RequestType::Login);
    login.mutable_rq_login()->set_user_id("player" + std::to_string(i));
    login.mutable_rq_login()->set_version_client(1);
    hub->Request(p, login, now);
    // Two players of the same rating meet at once.
    pb::GeneralRequest match = Req(Battle::RequestType::PlayerJoinRoom);
    match.mutable_rq_player_join_room()->set_battlerating(1000 + 1000 * (i / 2));
    hub->Request(p, match, now);
  }
  for (auto& p : peers) hub->Request(*p, Req(Battle::RequestType::PlayerReadySyncToPlay), now);
  for (auto& p : peers) hub->Request(*p, Req(Battle::RequestType::ChangeRoomToGameplay), now);
  const size_t heapRooms = HeapBytes();
  now += Battle::kStartLeadMs + 1000;

  pb::GeneralRequest live = Req(Battle::RequestType::BroadcastBehavior);
  pb::DataSyncContent* s = live.mutable_rq_broadcast_behavior()->mutable_sync_data();
  s->set_game_status(static_cast<int32_t>(Battle::GameStatus::Playing));
  int32_t step = 0;
  for (auto _ : state) {
    ++step;
    s->set_time(100 * step);
    s->set_score(step);
    s->set_perfect(step);
    s->set_combo(step);
    for (auto& p : peers) hub->Request(*p, live, now);
    hub->Tick(now);
    now += Battle::kSyncIntervalMs;
  }
  if (hub->RoomCount() != static_cast<size_t>(rooms)) state.SkipWithError("the rooms did not all form");
  state.counters["rooms"] = rooms;
  state.counters["heap_per_room_B"] = static_cast<double>(heapRooms - heapBefore) / rooms;
  state.counters["relayed"] = static_cast<double>(metrics.messagesRelayed);
}
BENCHMARK(BM_RoomsInPlay)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
