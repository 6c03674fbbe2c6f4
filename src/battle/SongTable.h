#pragma once
// The server's own copy of the catalogue: for each song ID, when each of its notes reaches the
// touch line. Live scores are checked against it, never against what a client says the song has.
// Read from the shipped content at start: the store table (MusData.csv: ID, storeID) and each
// song's play note file (Mp3Source/<storeID>_imported.json), as the game itself plays them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Vellora::KeyRush::Battle {

class SongTable {
 public:
  // `assets`: the shipped content folder (its resources/ holds the store table somewhere below).
  // Nullopt, with `error` set, when no store table is found or none of its songs has notes.
  static std::optional<SongTable> Load(const std::filesystem::path& assets, std::string& error);
  // From already-read texts (tests): `storeTable` CSV and each storeID's note file.
  static SongTable FromTexts(const std::string& storeTable, const std::map<std::string, std::string>& noteFiles);

  bool Knows(int32_t songId) const { return notesMs_.count(songId) != 0; }
  size_t size() const { return notesMs_.size(); }
  // Every note of the song; 0 for a song not in the table.
  int32_t TotalNotes(int32_t songId) const;
  // Notes that have reached the touch line by song time `songMs`.
  int32_t NotesBy(int32_t songId, double songMs) const;

 private:
  std::map<int32_t, std::vector<double>> notesMs_;  // sorted
};

}  // namespace Vellora::KeyRush::Battle
