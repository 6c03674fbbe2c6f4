// A whole song played by the bot on the real play screen, headless: game logic per frame (every
// engine step but drawing) as median and 99th percentile, whole frames with drawing beside it, the drift
// between the song position the view shows and the music player's, and the peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "BenchEngine.h"
#include "app/data/GameManager.h"
#include "frontend/headless/HeadlessFrontend.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/play/RunSnapshot.h"
#include "gameplay/result/Result.h"
#include "gameplay/screens/GameplayScreens.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Log.h"
#include "profile/songs/SongManager.h"
#include "ui/navigation/SceneManager.h"
#include "ui/startup/GameBoot.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1))))];
}

struct SongRun {
  std::vector<double> logicUs, drawUs;
  double maxDriftMs = 0;
  bool finished = false;
  // The run's replay file and the song's length.
  double replayBytes = 0, songSeconds = 0;
};

// Boots the game, starts `storeID` with the bot and steps to the end of the song.
SongRun PlaySong(const std::string& storeID, bool drawEveryFrame) {
  bench_support::BenchEngine env("bench-play");
  platform::Engine& engine = env.engine();
  Uni::RegisterGameplayScreens(engine);
  Vellora::KeyRush::RegisterResultScreen(engine.scene());
  Vellora::KeyRush::GameBoot(engine, {.offline = true});
  platform::HeadlessFrontend frontend(engine, {540, 960, drawEveryFrame});
  frontend.Open();
  using Vellora::KeyRush::ProjectConstants::Scenes;
  auto& nav = Vellora::KeyRush::SceneManager::Instance();
  SongRun run;
  for (int i = 0; i < 600 && nav.CurrentScene() != Scenes::Music_; ++i) frontend.Step();
  auto& game = Vellora::KeyRush::GameManager::Instance();
  auto song = Vellora::Utils::SongManager::FindSong(storeID, game.StoreData()->listAllSongs);
  if (!song) return run;
  game.SessionData().autoplay = true;
  Vellora::Utils::SongManager::Instance().TryToPlay(song, "Bench");

  bool haveOffset = false;
  double offset = 0;
  for (int frame = 0; frame < 60 * 200; ++frame) {
    auto t0 = Clock::now();
    engine.Step(platform::HeadlessFrontend::kStep);
    auto t1 = Clock::now();
    const Uni::RunSnapshot play = Uni::SnapshotOf(engine.scene().FindComponent<Uni::OnManager>());
    if (play.started && play.musicPlaying && play.viewScrolls) {
      (drawEveryFrame ? run.drawUs : run.logicUs).push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      double diff = play.viewMs - engine.musicPlayer().PositionMs(play.musicID);
      if (!haveOffset) {
        offset = diff;
        haveOffset = true;
      }
      run.maxDriftMs = std::max(run.maxDriftMs, std::fabs(diff - offset));
    }
    if (nav.CurrentScene() == Scenes::Finish) {
      run.finished = true;
      std::error_code ec;
      if (!play.replayPath.empty()) run.replayBytes = static_cast<double>(std::filesystem::file_size(play.replayPath, ec));
      if (play.lastNoteMs > 0) run.songSeconds = play.lastNoteMs / 1000.0;
      break;
    }
  }
  return run;
}

void BM_GameplayFrameLogic(benchmark::State& state) {
  platform::Log::SetStderrLevel(platform::LogLevel::Error);
  SongRun last;
  for (auto _ : state) last = PlaySong("kr_turkish_march", false);
  if (!last.finished) state.SkipWithError("the song did not reach its result");
  state.counters["median_us"] = Percentile(last.logicUs, 0.5);
  state.counters["p99_us"] = Percentile(last.logicUs, 0.99);
  state.counters["frames"] = static_cast<double>(last.logicUs.size());
  state.counters["drift_max_ms"] = last.maxDriftMs;
  // The bot's replay of the song, and what the same density of play takes over 3 minutes.
  state.counters["replay_KiB"] = last.replayBytes / 1024;
  if (last.songSeconds > 0) state.counters["replay_KiB_per_3min"] = last.replayBytes / 1024 * 180 / last.songSeconds;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_GameplayFrameLogic)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GameplayFrameDrawing(benchmark::State& state) {
  platform::Log::SetStderrLevel(platform::LogLevel::Error);
  SongRun last;
  for (auto _ : state) last = PlaySong("kr_turkish_march", true);
  // Whole frames with the software drawing of a 540x960 picture included.
  state.counters["frame_median_us"] = Percentile(last.drawUs, 0.5);
  state.counters["frame_p99_us"] = Percentile(last.drawUs, 0.99);
}
BENCHMARK(BM_GameplayFrameDrawing)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
