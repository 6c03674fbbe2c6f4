// How closely the play view keeps to the music: the longest shipped song played by the bot,
// headless, with the simulated music clock at 1.0, 1.002 and 0.998 times real time, and with one
// stalled frame of 100 or 250 ms (counted as the window counts it, at most 0.1 s, while the music
// goes on). The music plays on the headless frontend's simulated device, so "heard" is what its
// listener hears, behind whole buffers handed over up to 3 ms late and its output latency. Prints
// the drift between the view's song time and the music heard (max and mean ms, outside the 2
// frames after a snap) and whether every tile was hit. Target: max <= 5, mean <= 2 (the late
// hand-overs alone leave about 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "BenchEngine.h"
#include "app/data/GameManager.h"
#include "frontend/headless/HeadlessFrontend.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/play/OnSSong.h"
#include "gameplay/result/Result.h"
#include "gameplay/screens/GameplayScreens.h"
#include "platform/audio/SimulatedMusicPlayer.h"
#include "platform/core/Log.h"
#include "profile/songs/SongManager.h"
#include "ui/navigation/SceneManager.h"
#include "ui/startup/GameBoot.h"

namespace {

using Vellora::KeyRush::ProjectConstants::Scenes;

constexpr double kHitchAtMs = 20000;
constexpr double kLongestCountedFrame = 0.1;  // the window's cap on one frame

struct SyncRun {
  Uni::DriftStats drift;
  std::string song;
  int tiles = 0, notes = 0, stars = 0;
  bool finished = false;
};

// The catalogue's song whose last note comes latest.
Vellora::KeyRush::SongPtr LongestSong() {
  Vellora::KeyRush::SongPtr longest;
  float latest = -1;
  for (const auto& song : Vellora::KeyRush::GameManager::Instance().StoreData()->listAllSongs) {
    auto notes = Uni::OnSSong::FromResource(Uni::OnSSong::ResourcePath(song->storeID));
    if (notes && !notes->notes.empty() && notes->notes.back().timeMs > latest) {
      latest = notes->notes.back().timeMs;
      longest = song;
    }
  }
  return longest;
}

SyncRun Play(double clockRate, double hitchMs) {
  bench_support::BenchEngine env("bench-av-sync");
  platform::Engine& engine = env.engine();
  Uni::RegisterGameplayScreens(engine);
  Vellora::KeyRush::RegisterResultScreen(engine.scene());
  Vellora::KeyRush::GameBoot(engine, {.offline = true});
  platform::HeadlessFrontend frontend(engine, {540, 960, false});
  frontend.Open();
  dynamic_cast<platform::SimulatedMusicPlayer&>(engine.musicPlayer()).SetClockRate(clockRate);
  auto& nav = Vellora::KeyRush::SceneManager::Instance();
  SyncRun run;
  for (int i = 0; i < 600 && nav.CurrentScene() != Scenes::Music_; ++i) frontend.Step();
  auto song = LongestSong();
  if (!song) return run;
  run.song = song->storeID;
  Vellora::KeyRush::GameManager::Instance().SessionData().autoplay = true;
  Vellora::Utils::SongManager::Instance().TryToPlay(song, "Bench");

  bool hitched = hitchMs <= 0;
  for (int frame = 0; frame < 60 * 400; ++frame) {
    Uni::OnManager* play = engine.scene().FindComponent<Uni::OnManager>();
    if (!hitched && play && play->state().started && play->SongTimeMs() >= kHitchAtMs) {
      hitched = true;
      const double counted = std::min(hitchMs / 1000, kLongestCountedFrame);
      engine.musicPlayer().Advance(hitchMs / 1000 - counted);
      frontend.Step(counted);
    } else {
      frontend.Step();
    }
    if (play) {
      run.drift = play->state().runClock.Drift();
      run.tiles = play->state().nTiles;
      run.notes = play->NoteCount();
      run.stars = play->state().nStars;
    }
    if (nav.CurrentScene() == Scenes::Finish) {
      run.finished = true;
      break;
    }
  }
  return run;
}

void BM_AvSync(benchmark::State& state) {
  platform::Log::SetStderrLevel(platform::LogLevel::Error);
  const double rate = static_cast<double>(state.range(0)) / 1000;
  const double hitch = static_cast<double>(state.range(1));
  SyncRun last;
  for (auto _ : state) last = Play(rate, hitch);
  if (!last.finished) state.SkipWithError("the song did not reach its result");
  state.SetLabel(last.song);
  state.counters["drift_max_ms"] = last.drift.maxMs;
  state.counters["drift_mean_ms"] = last.drift.meanMs();
  state.counters["samples"] = last.drift.samples;
  state.counters["snaps"] = last.drift.snaps;
  state.counters["all_tiles"] = last.notes > 0 && last.tiles == last.notes ? 1 : 0;
  state.counters["stars"] = last.stars;
}

BENCHMARK(BM_AvSync)
    ->ArgNames({"rate_x1000", "hitch_ms"})
    ->Args({1000, 0})
    ->Args({1002, 0})
    ->Args({998, 0})
    ->Args({1000, 100})
    ->Args({1000, 250})
    ->Args({1002, 250})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
