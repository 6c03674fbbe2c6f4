// The scene's own cost per frame and per screen change. A frame's update passes should cost what the
// components that update need, however many others sit in the scene switched off or with nothing to
// do each frame (hidden panels, labels, sprites); tearing a screen down should grow with its size, not
// with its size squared.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchEngine.h"
#include "platform/core/Scene.h"

namespace {

constexpr int kUpdating = 100;

struct Ticking : platform::Component {
  long ticks = 0;
  void Update() override { ++ticks; }
  void LateUpdate() override { ++ticks; }
};

// Nothing to do each frame, like most of a screen.
struct Still : platform::Component {};

// kUpdating ticking components, then `idle` still ones and `idle` ticking ones under a hidden panel.
void Populate(platform::Scene& scene, int idle) {
  platform::Node& live = scene.CreateNode("live");
  for (int i = 0; i < kUpdating; ++i) live.AddChild("tick" + std::to_string(i)).AddComponent<Ticking>();
  platform::Node& still = scene.CreateNode("still");
  platform::Node& hidden = scene.CreateNode("hidden");
  hidden.SetActive(false);
  for (int i = 0; i < idle; ++i) {
    still.AddChild("label" + std::to_string(i)).AddComponent<Still>();
    hidden.AddChild("panel" + std::to_string(i)).AddComponent<Ticking>();
  }
}

void BM_SceneUpdatePasses(benchmark::State& state) {
  bench_support::BenchEngine env("bench-scene");
  platform::Scene& scene = env.engine().scene();
  Populate(scene, static_cast<int>(state.range(0)));
  scene.RunUpdate();  // the first frame starts everything
  scene.RunLateUpdate();
  for (auto _ : state) {
    scene.RunUpdate();
    scene.RunLateUpdate();
  }
  state.SetItemsProcessed(state.iterations() * kUpdating);  // items: components updated
}
BENCHMARK(BM_SceneUpdatePasses)->Arg(0)->Arg(1000)->Arg(10000);

void BM_ScenePurgeScreen(benchmark::State& state) {
  bench_support::BenchEngine env("bench-scene");
  platform::Scene& scene = env.engine().scene();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Populate(scene, n);
    scene.RunUpdate();  // a frame on it, as a screen gets before it goes
    scene.RunLateUpdate();
    state.ResumeTiming();
    scene.PurgeScreens();
  }
  state.SetItemsProcessed(state.iterations() * (kUpdating + 2 * n));  // items: components destroyed
}
BENCHMARK(BM_ScenePurgeScreen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
