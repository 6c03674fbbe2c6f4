// Cost of resuming routines: 10,000 routines each waiting for the next frame, one frame per
// iteration. The baseline calls 10,000 plain callbacks, the cheapest possible per-frame hook.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/Time.h"

namespace {

platform::Routine Loop(long& counter) {
  while (true) {
    co_await platform::NextFrame{};
    ++counter;
  }
}

void BM_ResumeWaitingRoutines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  platform::Time time;
  platform::RoutineScheduler scheduler(time);
  long counter = 0;
  int owner = 0;
  for (int i = 0; i < n; ++i) scheduler.Start(&owner, Loop(counter));
  for (auto _ : state) {
    time.Advance(1.0 / 60.0);
    scheduler.RunFramePhase();
  }
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * n);  // items: resumed routines
}
BENCHMARK(BM_ResumeWaitingRoutines)->Arg(10000);

void BM_BaselinePlainCallbacks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  long counter = 0;
  std::vector<std::function<void()>> callbacks(static_cast<size_t>(n), [&counter] { ++counter; });
  for (auto _ : state) {
    for (auto& c : callbacks) c();
  }
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * n);  // items: resumed routines
}
BENCHMARK(BM_BaselinePlainCallbacks)->Arg(10000);

}  // namespace
