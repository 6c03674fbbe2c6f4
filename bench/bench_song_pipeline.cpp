// The song pipeline at song sizes far past the shipped ones: MIDI read plus tile build (the build
// routine driven to its end with no frame pacing), our MIDI reader against portsmf's, the tile
// cache, and track-text decoding with the indexed view-note search against the scan it replaces.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <cstring>  // allegro.h uses memcpy without including it

#include <allegro.h>

#include "BenchEngine.h"
#include "SyntheticMidi.h"
#include "platform/core/Engine.h"
#include "platform/core/HeapPolicy.h"
#include "platform/core/Log.h"
#include "song/cache/TileCacheFormat.h"
#include "song/loader/SongLoader.h"
#include "song/midi/MidiParser.h"
#include "song/tiles/TileBuilder.h"
#include "song/tracktext/TrackText.h"

namespace {

using namespace Vellora::KeyRush;

using bench_support::MidiEvent;
using bench_support::TrackChunk;

// A two-track song of `notes` tile notes: every eighth group a pair, the sounds a copy of the tune
// plus a bass note on every beat.
std::vector<uint8_t> SongMidi(int notes) {
  std::vector<MidiEvent> tune, sounds;
  uint32_t tick = 0;
  for (int k = 0; k < notes;) {
    const int group = (k % 8 == 7 && k + 1 < notes) ? 2 : 1;
    for (int g = 0; g < group; ++g, ++k) {
      const uint8_t pitch = static_cast<uint8_t>(60 + (k * 7) % 24 + g * 4);
      for (auto* list : {&tune, &sounds}) {
        list->push_back({tick, 0x90, pitch, 100});
        list->push_back({tick + 480, 0x80, pitch, 0});
      }
    }
    sounds.push_back({tick, 0x91, static_cast<uint8_t>(36 + k % 12), 80});
    sounds.push_back({tick + 480, 0x81, static_cast<uint8_t>(36 + k % 12), 0});
    tick += 480;
  }
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
  for (auto& c : {TrackChunk(sounds, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}), TrackChunk(tune)})
    file.insert(file.end(), c.begin(), c.end());
  return file;
}

// Times `slow` and `fast` on the same input each iteration, after an untimed `prepare`, and
// reports both and their ratio.
template <class Prepare, class Slow, class Fast>
void Ratio(benchmark::State& state, const char* slowName, const char* fastName, Prepare prepare, Slow slow, Fast fast) {
  double slowMs = 0, fastMs = 0;
  for (auto _ : state) {
    prepare();
    const auto t0 = std::chrono::steady_clock::now();
    slow();
    const auto t1 = std::chrono::steady_clock::now();
    fast();
    const auto t2 = std::chrono::steady_clock::now();
    slowMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    fastMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters[std::string(slowName) + "_ms"] = slowMs / n;
  state.counters[std::string(fastName) + "_ms"] = fastMs / n;
  state.counters[std::string(slowName) + "/" + fastName] = slowMs / fastMs;
}

SongPtr BenchSong() {
  auto song = std::make_shared<SongDataModel>();
  song->storeID = "bench";
  song->ticksPerTile = 480;
  return song;
}

// The song's level and tiles are handed to the caller, as the game keeps them for the run; they are
// freed outside the timing, which the free_ms counter reports on its own.
void BM_MidiReadAndTileBuild(benchmark::State& state) {
  platform::Log::SetStderrEnabled(false);
  bench_support::BenchEngine h("song-pipeline");
  const auto bytes = SongMidi(static_cast<int>(state.range(0)));
  LevelPtr level;
  TileList tiles;
  int64_t frames = 0;
  double freeMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto freeStart = std::chrono::steady_clock::now();
    level.reset();
    tiles = {};
    freeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - freeStart).count();
    state.ResumeTiming();
    std::string error;
    level = SongLoader::MakeMidiLevel(BenchSong(), bytes, &error);
    bool done = false;
    SongLoader::Instance().StartRoutine(SongLoader::Parse(
        level, nullptr, [&](const LevelPtr&, TileList t) { done = true, tiles = std::move(t); }, nullptr, false));
    while (!done) {
      h.engine().Step(0);
      ++frames;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["tiles"] = static_cast<double>(tiles.size());
  state.counters["frames"] = static_cast<double>(frames) / n;
  state.counters["free_ms"] = n > 1 ? freeMs / (n - 1) : 0.0;
  state.counters["file_KiB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_MidiReadAndTileBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MidiReadOnly(benchmark::State& state) {
  const auto bytes = SongMidi(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MidiData data;
    benchmark::DoNotOptimize(MidiParser::ParseNotesData(bytes, data, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MidiReadOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Our reader against portsmf's Alg_seq reading the same file from memory, in one run: both pair
// note-ons with note-offs and give every note its time in seconds. The counter is how many times
// longer the peer takes.
void BM_MidiReadAgainstPortSmf(benchmark::State& state) {
  const auto bytes = SongMidi(static_cast<int>(state.range(0)));
  const std::string text(bytes.begin(), bytes.end());
  std::istringstream stream;
  int64_t peerNotes = 0;
  size_t ourNotes = 0;
  Ratio(
      state, "portsmf", "ours",
      [&] {
        stream.str(text);
        stream.clear();
      },
      [&] {
        Alg_seq seq(stream, true);
        if (seq.get_read_error() != alg_no_error) state.SkipWithError("portsmf could not read the file");
        peerNotes = 0;
        for (int t = 0; t < seq.tracks(); ++t) peerNotes += seq.track(t)->length();
      },
      [&] {
        MidiData data;
        if (!MidiParser::ParseNotesData(bytes, data, nullptr)) state.SkipWithError("could not read the file");
        ourNotes = 0;
        for (const auto& [track, notes] : data.notesData) ourNotes += notes.size();
      });
  state.counters["our_notes"] = static_cast<double>(ourNotes);
  state.counters["peer_events"] = static_cast<double>(peerNotes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MidiReadAgainstPortSmf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TileBuildOnly(benchmark::State& state, PlaybackSearch search) {
  const auto bytes = SongMidi(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto level = SongLoader::MakeMidiLevel(BenchSong(), bytes, nullptr);
    state.ResumeTiming();
    benchmark::DoNotOptimize(BuildTilesNow(level, search));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_TileBuildOnly, Indexed, PlaybackSearch::Indexed)
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TileBuildOnly, Walk, PlaybackSearch::Walk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Both playback searches on the same song in one run; the counter is how many times longer the walk takes.
void BM_TileBuildWalkOverIndexed(benchmark::State& state) {
  const auto bytes = SongMidi(static_cast<int>(state.range(0)));
  LevelPtr a, b;
  Ratio(
      state, "walk", "indexed",
      [&] {
        a = SongLoader::MakeMidiLevel(BenchSong(), bytes, nullptr);
        b = SongLoader::MakeMidiLevel(BenchSong(), bytes, nullptr);
      },
      [&] { benchmark::DoNotOptimize(BuildTilesNow(a, PlaybackSearch::Walk)); },
      [&] { benchmark::DoNotOptimize(BuildTilesNow(b, PlaybackSearch::Indexed)); });
}
BENCHMARK(BM_TileBuildWalkOverIndexed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Sounds out of tick order (every other one a tick late at the same time), which the walk from the
// tile's index handles in quadratic time (22-24 s at 200k notes); the indexed search stays
// near-linear.
void BM_TileBuildSoundsOutOfTickOrder(benchmark::State& state) {
  const auto bytes = SongMidi(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto level = SongLoader::MakeMidiLevel(BenchSong(), bytes, nullptr);
    auto& sounds = *level->playbackData;
    for (size_t k = 1; k < sounds.size(); k += 2) sounds[k]->tickAppear += 1;
    state.ResumeTiming();
    benchmark::DoNotOptimize(BuildTilesNow(level));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TileBuildSoundsOutOfTickOrder)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_TileCacheStoreAndRead(benchmark::State& state) {
  auto level = SongLoader::MakeMidiLevel(BenchSong(), SongMidi(static_cast<int>(state.range(0))), nullptr);
  SongTileData data;
  data.songDataModel = level->songData;
  data.tileList = BuildTilesNow(level);
  size_t bytes = 0;
  for (auto _ : state) {
    auto encoded = TileCache::Encode(data);
    bytes = encoded->size();
    benchmark::DoNotOptimize(TileCache::Decode(*encoded));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(data.tileList.size()));
  state.counters["file_KiB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_TileCacheStoreAndRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A long two-part score: the tune in bars of mixed tokens (notes, chords, runs, rests, duets) and
// a bass part of chords, so that every bass note goes through AddSubForViewNote.
PTJsonData LongScore(int bars) {
  const char* tune[] = {"c1[L],e1[L],g1[M],f1[M],e1[L]", "d1.f1[K],5<c1[L],e1[L]>,U", "c1^e1[L],g1~a1[L],b1[K]",
                        "e1[M],e1[M],d1[L],c1[K]"};
  const char* bass[] = {"c.e[K],G-1[K]", "f.a[K],c[K]", "g.b[L],g[L],g[K]", "c[J]"};
  std::string a, b;
  for (int k = 0; k < bars; ++k) {
    a += std::string(tune[k % 4]) + ";";
    b += std::string(bass[k % 4]) + ";";
  }
  PTJsonData json;
  json.baseBpm = 120;
  PTChapterData chapter;
  chapter.baseBeats = 1;
  chapter.scores = {a, b};
  chapter.instruments = std::vector<std::string>{"piano", "bass"};
  json.musics.push_back(chapter);
  return json;
}

// The level is handed to the caller, as the song loader hands it on to the tile builder; it is freed
// outside the timing, which the free_ms counter reports on its own. The heap keeps freed memory as
// the engine has it in the game, whichever benchmarks run before.
void BM_TrackTextDecode(benchmark::State& state, ViewNoteSearch search) {
  platform::Log::SetStderrEnabled(false);
  platform::KeepFreedMemory();
  const PTJsonData json = LongScore(static_cast<int>(state.range(0)));
  LevelPtr level;
  double freeMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto freeStart = std::chrono::steady_clock::now();
    level.reset();
    freeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - freeStart).count();
    state.ResumeTiming();
    level = DecodeTrackText(json, BenchSong(), 1, nullptr, search);
    benchmark::DoNotOptimize(level);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["view_notes"] = static_cast<double>(level ? level->noteData->size() : 0);
  state.counters["free_ms"] = n > 1 ? freeMs / (n - 1) : 0.0;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_TrackTextDecode, Indexed, ViewNoteSearch::Indexed)
    ->Arg(250)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrackTextDecode, Scan, ViewNoteSearch::Scan)
    ->Arg(250)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

// Both searches on the same score in one run; the counter is how many times longer the scan takes.
// The two levels are freed before the next round, outside the timing.
void BM_TrackTextScanOverIndexed(benchmark::State& state) {
  platform::Log::SetStderrEnabled(false);
  platform::KeepFreedMemory();
  const PTJsonData json = LongScore(static_cast<int>(state.range(0)));
  LevelPtr scanned, indexed;
  Ratio(
      state, "scan", "indexed",
      [&] {
        scanned.reset();
        indexed.reset();
      },
      [&] { scanned = DecodeTrackText(json, BenchSong(), 1, nullptr, ViewNoteSearch::Scan); },
      [&] { indexed = DecodeTrackText(json, BenchSong(), 1, nullptr, ViewNoteSearch::Indexed); });
}
BENCHMARK(BM_TrackTextScanOverIndexed)->Arg(250)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
