// MIDI note files come from a download: the reader and the tile build behind it take any bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/core/Log.h"
#include "song/loader/SongLoader.h"
#include "song/midi/MidiParser.h"
#include "song/tiles/TileBuilder.h"

using namespace Vellora::KeyRush;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the song's ticks per tile (0 included), the rest is the file.
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  MidiData midi;
  std::string error;
  const std::vector<int32_t> firstTracks = {0, 1};
  MidiParser::ParseNotesData(bytes, midi, data[0] & 1 ? &firstTracks : nullptr, &error);

  auto song = std::make_shared<SongDataModel>();
  song->ticksPerTile = static_cast<int32_t>(data[0]) * 8;
  if (auto level = SongLoader::MakeMidiLevel(song, bytes, &error)) {
    const TileList tiles = BuildTilesNow(level);
    for (const auto& tile : tiles)
      for (const auto& note : tile.notes)
        if (!note) __builtin_trap();
  }
  return 0;
}
