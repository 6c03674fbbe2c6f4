// The stored record of a player's imported song: it reads, or is refused, and what reads writes
// back to a record that reads the same.
#include "FuzzSupport.h"
#include "song/import/ImportedSong.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto song = Vellora::KeyRush::Import::ParseImportedSong(fuzz::Text(data, size));
  if (!song) return 0;
  fuzz::Check(!song->song.storeID.empty() && song->bpm > 0);
  const nlohmann::json stored = *song;
  const auto again = Vellora::KeyRush::Import::ParseImportedSong(stored.dump());
  fuzz::Check(again && again->notes.size() == song->notes.size() && again->song.storeID == song->song.storeID);
  return 0;
}
