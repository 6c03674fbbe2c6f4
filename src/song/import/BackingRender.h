#pragma once
// Renders a MIDI file once through FluidSynth with a General MIDI sound font into Ogg Vorbis
// bytes, for the music player: either everything, or everything but the tune a player taps.
// Pieces of the song are rendered and encoded side by side; the file is their streams chained.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "song/import/TempoMap.h"
#include "song/import/TuneChoice.h"

namespace Vellora::KeyRush::Import {

struct RenderOptions {
  std::string soundFont;
  int sampleRate = 44100;
  const Tune* mute = nullptr;  // null: the whole file
  uint16_t division = 480;     // the file's, for matching the tune's note-ons
  // The file's own length: the rendering ends a short release after it (FluidSynth's player
  // reports its end seconds later). 0: when the player does.
  double lengthSeconds = 0;
  std::function<void(float)> onProgress;  // share of the song rendered, [0, 1]
  const std::atomic<bool>* cancel = nullptr;  // set: the render stops and fails
  // With the file's tempos and length, pieces of the song render side by side on this many threads
  // (each starts a few seconds early to bring in the notes and effects already sounding).
  const TempoMap* tempos = nullptr;
  int threads = 0;  // 0: the machine's cores, up to 8
  // The file's tempo times this (a practice at a speed): the synthesizer's own tempo, in one piece.
  double tempo = 1;
};

struct RenderedAudio {
  std::vector<uint8_t> ogg;
  double seconds = 0;
};

// Nullopt, with the reason in `error`, when the sound font or the file cannot be used.
std::optional<RenderedAudio> RenderMidi(std::span<const uint8_t> midi, const RenderOptions& options,
                                        std::string* error = nullptr);

}  // namespace Vellora::KeyRush::Import
