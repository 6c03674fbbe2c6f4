#pragma once
// One import from the bytes of a file to everything a song needs, short of writing it: the tiles
// by the song pipeline and the two renderings of the music. Runs on any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "song/import/MidiImport.h"

namespace Vellora::KeyRush::Import {

struct ReadySong {
  PreparedSong prepared;
  std::vector<uint8_t> backing;  // Ogg Vorbis, everything but the tune; empty without a sound font
  std::vector<uint8_t> full;     // Ogg Vorbis, everything
  std::vector<uint8_t> midi;     // the file itself, kept for practice at a speed; empty without music
};

using ImportOutcome = std::variant<ReadySong, ImportError>;

// `soundFont` empty: the song gets no music (the caller warns once). `onProgress` gets [0, 1].
ImportOutcome RunImport(std::span<const uint8_t> bytes, const std::string& fileName, const std::string& soundFont,
                        const std::function<void(float)>& onProgress = {},
                        const std::atomic<bool>* cancel = nullptr);

// Whether a dropped or placed file is one to import, by its name.
bool IsMidiFileName(const std::string& path);

}  // namespace Vellora::KeyRush::Import
