// Practice music: how many times real time a shipped recording is stretched to three quarters and
// half speed (decoding apart), and how fast the recording decodes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/audio/stretch/TimeStretch.h"

namespace {

const platform::StereoPcm& Recording() {
  static const platform::StereoPcm pcm = [] {
    auto decoded = platform::DecodeAudioFile(std::filesystem::path(KEYRUSH_DEFAULT_ASSETS) / "streaming" / "kr_fur_elise.mp3");
    return decoded.value_or(platform::StereoPcm{});
  }();
  return pcm;
}

void BM_TimeStretch(benchmark::State& state) {
  const platform::StereoPcm& in = Recording();
  if (in.samples.empty()) {
    state.SkipWithError("the recording did not decode");
    return;
  }
  const double speed = static_cast<double>(state.range(0)) / 100;
  for (auto _ : state) {
    auto out = platform::TimeStretch(in, speed);
    benchmark::DoNotOptimize(out);
  }
  // Seconds of the song stretched per second of work.
  state.counters["x_realtime"] =
      benchmark::Counter(in.Seconds() * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["song_s"] = in.Seconds();
}
BENCHMARK(BM_TimeStretch)->Arg(75)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_DecodeRecording(benchmark::State& state) {
  const auto file = std::filesystem::path(KEYRUSH_DEFAULT_ASSETS) / "streaming" / "kr_fur_elise.mp3";
  double seconds = 0;
  for (auto _ : state) {
    auto pcm = platform::DecodeAudioFile(file);
    seconds = pcm ? pcm->Seconds() : 0;
    benchmark::DoNotOptimize(pcm);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeRecording)->Unit(benchmark::kMillisecond);

}  // namespace
