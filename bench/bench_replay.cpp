// Replay files: the size of a dense 3-minute run (6 tiles a second, the most the importer makes,
// each pressed and let go, with a death and a continue) and how long writing and reading one takes.
#include <benchmark/benchmark.h>

#include "gameplay/replay/Replay.h"

namespace {

using Uni::Replay;
using Kind = Uni::ReplayEvent::Kind;

// Builds the run from its arguments alone, so encode and decode work on identical input; 180 s at
// 6 tiles a second gives 1080 tiles and 2163 events.
Replay DenseRun(double seconds, double tilesPerSecond) {
  Replay r;
  r.storeID = "my_0123456789ab";
  r.title = "A dense song of the player's own";
  r.laneSeed = 0x9e3779b97f4a7c15ull;
  r.frameStep = 1.0 / 60;
  r.events.push_back({.kind = Kind::Start, .frame = 70});
  const int tiles = static_cast<int>(seconds * tilesPerSecond);
  for (int i = 0; i < tiles; ++i) {
    const double ms = 1000.0 * i / tilesPerSecond;
    // Song time turned into 60-per-second frames after a 150-frame lead-in, so tile 6, at 1000 ms,
    // lands on frame 210.
    const auto frame = static_cast<uint32_t>(150 + ms * 60 / 1000);
    // Fingers cycle through 200 to 263 and x through four lanes, -405, -135, 135 and 405, so
    // neighbouring events differ.
    r.events.push_back({.kind = Kind::Press, .frame = frame, .finger = 200 + i % 64, .x = -405.f + 270.f * (i % 4),
                        .y = 700.f + static_cast<float>(ms), .viewY = 0.25f, .ms = ms + 3.25, .hasMs = true});
    r.events.push_back({.kind = Kind::Lift, .frame = frame + 2, .finger = 200 + i % 64, .ms = ms + 36.5, .hasMs = true});
    // Five frames on falls after this tile's lift and, at 6 tiles a second, before the next press
    // about ten frames later, keeping events in frame order.
    if (i == tiles / 2) r.events.push_back({.kind = Kind::Continue, .frame = frame + 5});
  }
  r.events.push_back({.kind = Kind::End, .frame = static_cast<uint32_t>(150 + seconds * 60 + 300)});
  return r;
}

void BM_ReplayEncodeDense3Min(benchmark::State& state) {
  const Replay run = DenseRun(180, 6);
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> file = run.Encode();
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_KiB"] = static_cast<double>(bytes) / 1024;
  state.counters["events"] = static_cast<double>(run.events.size());
  // The divisor must match the arguments given to DenseRun; the bytes of the whole file are shared
  // out, not just the tile events.
  state.counters["bytes_per_tile"] = static_cast<double>(bytes) / (180 * 6);
}
BENCHMARK(BM_ReplayEncodeDense3Min)->Unit(benchmark::kMicrosecond);

void BM_ReplayDecodeDense3Min(benchmark::State& state) {
  // Encoded once before the loop, so only decoding is timed.
  const std::vector<uint8_t> file = DenseRun(180, 6).Encode();
  for (auto _ : state) {
    auto back = Replay::Decode(file);
    if (!back) state.SkipWithError("the replay did not read back");
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_ReplayDecodeDense3Min)->Unit(benchmark::kMicrosecond);

}  // namespace
