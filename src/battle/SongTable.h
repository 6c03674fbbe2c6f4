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

  bool Knows(int32_t songId) const { return songs_.count(songId) != 0; }
  size_t size() const { return songs_.size(); }
  // Every note of the song; 0 for a song not in the table.
  int32_t TotalNotes(int32_t songId) const;
  // Notes that have reached the touch line by song time `songMs`.
  int32_t NotesBy(int32_t songId, double songMs) const;
  // The highest score those notes can have earned: one for a tap tile, for a hold tile what holding
  // it to its end is worth at the song's tempo. INT32_MAX for a note file without a tempo.
  int32_t MostScoreBy(int32_t songId, double songMs) const;

  struct Note {
    double timeMs = 0;
    int32_t worth = 1;
  };

 private:
  struct Song {
    std::vector<double> timesMs;         // sorted
    std::vector<int32_t> mostScoreBy;    // the highest score once each of them has been played
  };
  std::map<int32_t, Song> songs_;
};

}  // namespace Vellora::KeyRush::Battle
