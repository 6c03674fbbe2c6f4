// A player's MIDI file to a playable song: reading it, choosing the tune, writing the two-track
// layout, the pipeline's tiles, the song's notes and its files (no music), on a 10k-note file;
// and the one-off rendering of the music by FluidSynth into Ogg Vorbis, as times real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "BenchEngine.h"
#include "SyntheticMidi.h"
#include "platform/audio/NotePlayer.h"
#include "song/import/BackingRender.h"
#include "song/import/ImportLibrary.h"
#include "song/import/MidiImport.h"

namespace {

namespace Import = Vellora::KeyRush::Import;

using bench_support::MidiEvent;
using bench_support::TrackChunk;

// A band at 150 bpm: a melody of eighths, three-note chords on every beat and a bass note, until
// `notes` notes; tempo on a conductor track of its own.
std::vector<uint8_t> BandMidi(int notes) {
  std::vector<MidiEvent> melody, chords, bass;
  int count = 0;
  for (uint32_t eighth = 0; count < notes; ++eighth) {
    const uint32_t t = eighth * 240;
    const auto key = static_cast<uint8_t>(67 + (eighth * 5) % 17);
    melody.push_back({t, 0x90, key, 100});
    melody.push_back({t + 230, 0x80, key, 0});
    ++count;
    if (eighth % 2 == 0 && count + 4 <= notes) {
      for (uint8_t k : {uint8_t{52}, uint8_t{55}, uint8_t{59}}) {
        chords.push_back({t, 0x91, static_cast<uint8_t>(k + eighth % 5), 70});
        chords.push_back({t + 470, 0x81, static_cast<uint8_t>(k + eighth % 5), 0});
      }
      bass.push_back({t, 0x92, static_cast<uint8_t>(36 + eighth % 7), 90});
      bass.push_back({t + 470, 0x82, static_cast<uint8_t>(36 + eighth % 7), 0});
      count += 4;
    }
  }
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0x01, 0xE0};
  std::vector<uint8_t> conductor = {'M', 'T', 'r', 'k', 0, 0, 0, 11, 0x00, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80, 0x00, 0xFF, 0x2F, 0x00};
  out.insert(out.end(), conductor.begin(), conductor.end());
  for (auto* track : {&melody, &chords, &bass}) {
    const uint8_t program = track == &melody ? 0 : track == &chords ? 48 : 33;
    const uint8_t channel = track->empty() ? 0 : (*track)[0].status & 0x0F;
    auto chunk = TrackChunk(*track, {0x00, static_cast<uint8_t>(0xC0 | channel), program});
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

void BM_ImportToPlayableSong(benchmark::State& state) {
  bench_support::BenchEngine bench("import");
  const auto bytes = BandMidi(static_cast<int>(state.range(0)));
  Import::ImportLibrary& library = Import::ImportLibrary::Instance();
  library.Load();
  size_t tiles = 0;
  for (auto _ : state) {
    auto prepared = Import::PrepareSong(bytes, "band.mid");
    auto* song = std::get_if<Import::PreparedSong>(&prepared);
    if (!song) {
      state.SkipWithError(std::get<Import::ImportError>(prepared).message.c_str());
      return;
    }
    tiles = song->tiles.size();
    auto stored = library.Commit(Import::ReadySong{std::move(*song), {}, {}});
    benchmark::DoNotOptimize(stored);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_ImportToPlayableSong)->Arg(10000)->Unit(benchmark::kMillisecond);

// The backing of a minute and a half of the band, on one thread and on the machine's cores (arg 0):
// seconds of music rendered per second of work.
void BM_RenderBacking(benchmark::State& state) {
  const auto bytes = BandMidi(1350);
  auto prepared = Import::PrepareSong(bytes, "band.mid");
  auto* song = std::get_if<Import::PreparedSong>(&prepared);
  const std::string font = platform::FindSoundFont();
  if (!song || font.empty()) {
    state.SkipWithError("no song or no sound font");
    return;
  }
  double rendered = 0, wall = 0;
  for (auto _ : state) {
    Import::RenderOptions options;
    options.soundFont = font;
    options.mute = &song->tune;
    options.division = song->division;
    options.lengthSeconds = song->song.seconds;
    options.tempos = &song->tempos;
    options.threads = static_cast<int>(state.range(0));
    const auto start = std::chrono::steady_clock::now();
    auto audio = Import::RenderMidi(bytes, options);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!audio) {
      state.SkipWithError("render failed");
      return;
    }
    rendered += audio->seconds;
  }
  state.counters["music_seconds"] = rendered / static_cast<double>(state.iterations());
  state.counters["x_real_time"] = rendered / wall;
}
BENCHMARK(BM_RenderBacking)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
