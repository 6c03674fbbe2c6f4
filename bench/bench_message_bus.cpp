// Message bus delivery with 20 handlers on one type: straight dispatch, and the full path of
// announcing into the queue and delivering from the frame routine. A plain list of 20 functions
// called in a loop is the floor both are measured against.
#include <benchmark/benchmark.h>

#include "BenchEngine.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/bus/MessageBus.h"
#include "platform/core/Engine.h"

using Vellora::Utils::Message;
using Vellora::Utils::MessageBus;
using Vellora::Utils::MessageBusType;
using Vellora::Utils::MessagePtr;

namespace {

constexpr int kHandlers = 20;

struct Counter {
  long hits = 0;
  void OnMessage(const MessagePtr&) { ++hits; }
};

// A headless engine over a throw-away data folder.

void MessagesPerSecond(benchmark::State& state, int64_t messages) {
  state.SetItemsProcessed(messages);
  state.counters["messages_per_s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}

void BM_DispatchMessage(benchmark::State& state) {
  bench_support::BenchEngine env("bench-bus");
  MessageBus& bus = MessageBus::Instance();
  std::vector<Counter> counters(kHandlers);
  for (auto& c : counters) bus.Subscribe(MessageBusType::DiamondChanged, &c, &Counter::OnMessage);
  auto message = std::make_shared<Message>(MessageBusType::DiamondChanged);
  for (auto _ : state) {
    bus.DispatchMessage(message);
    benchmark::ClobberMemory();
  }
  if (counters[0].hits != static_cast<long>(state.iterations())) state.SkipWithError("handler missed");
  MessagesPerSecond(state, static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DispatchMessage);

// Announce a batch, then one frame delivers it (the budget clock is held still so the whole batch
// fits one frame: this measures the bus, not the budget).
void BM_AnnounceAndDeliver(benchmark::State& state) {
  bench_support::BenchEngine env("bench-bus");
  MessageBus& bus = MessageBus::Instance();
  bus.SetRealtimeClock([] { return 0.0; });
  bus.Initialize();
  env.engine().Step(1.0 / 60);
  std::vector<Counter> counters(kHandlers);
  for (auto& c : counters) bus.Subscribe(MessageBusType::DiamondChanged, &c, &Counter::OnMessage);
  const int batch = static_cast<int>(state.range(0));
  auto message = std::make_shared<Message>(MessageBusType::DiamondChanged);
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) MessageBus::Annouce(message);
    env.engine().Step(1.0 / 60);
  }
  if (counters[0].hits != static_cast<long>(state.iterations()) * batch) state.SkipWithError("handler missed");
  MessagesPerSecond(state, static_cast<int64_t>(state.iterations()) * batch);
}
BENCHMARK(BM_AnnounceAndDeliver)->Arg(1000);

void BM_PlainFunctionList(benchmark::State& state) {
  std::vector<Counter> counters(kHandlers);
  std::vector<std::function<void(const MessagePtr&)>> handlers;
  for (auto& c : counters) handlers.emplace_back([&c](const MessagePtr& m) { c.OnMessage(m); });
  auto message = std::make_shared<Message>(MessageBusType::DiamondChanged);
  for (auto _ : state) {
    for (auto& h : handlers) h(message);
    benchmark::ClobberMemory();
  }
  MessagesPerSecond(state, static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PlainFunctionList);

}  // namespace
