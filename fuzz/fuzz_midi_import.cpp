// A player's own MIDI file, from any program: the import either refuses it with a message or makes
// a song whose tiles are in time order, whose record stores and reads back, and whose rating holds.
#include <cmath>

#include "FuzzSupport.h"
#include "song/difficulty/SongDifficulty.h"
#include "song/import/MidiImport.h"

using namespace Vellora::KeyRush;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetStderrEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto outcome = Import::PrepareSong(std::span<const uint8_t>(data, size), "fuzz.mid");
  if (const auto* error = std::get_if<Import::ImportError>(&outcome)) {
    fuzz::Check(!error->key.empty() && !error->message.empty());
    return 0;
  }
  const Import::PreparedSong& prepared = std::get<Import::PreparedSong>(outcome);
  const Import::ImportedSong& song = prepared.song;
  fuzz::Check(song.notes.size() >= Import::kMinTiles && std::isfinite(song.seconds) && song.bpm > 0);
  std::vector<DifficultyTile> tiles;
  float last = 0;
  for (const Import::ImportedNote& n : song.notes) {
    fuzz::Check(std::isfinite(n.timeMs) && n.timeMs >= last && std::isfinite(n.durationMs));
    // Outside the game's own layout each tile is a note of the tune, and a tap sounds it.
    if (!prepared.tune.gameLayout) fuzz::Check(!n.sounds.empty());
    last = n.timeMs;
    tiles.push_back(TileOfNote(n.timeMs, n.durationMs, song.bpm));
  }
  const SongDifficulty rating = RateDifficulty(tiles);
  fuzz::Check(rating.value >= SongDifficulty::kLowest && rating.value <= SongDifficulty::kHighest);
  const auto again = Import::ParseImportedSong(nlohmann::json(song).dump());
  fuzz::Check(again && again->notes.size() == song.notes.size() && again->song.storeID == song.song.storeID);
  return 0;
}
