#pragma once
// What a song row tells about a song beyond its catalogue entry: how hard it plays, how long it
// lasts and its tempo. Worked out once per song from the notes the play screen lays out (the
// shipped note file, or an imported song's own notes) and kept while the game runs.
#include <string>

#include "song/catalog/SongDataModel.h"
#include "song/difficulty/SongDifficulty.h"

namespace Vellora::KeyRush {

struct SongFacts {
  bool known = false;  // false: the song's notes could not be read (nothing to rate)
  SongDifficulty difficulty;
  double seconds = 0;
  int tempo = 0;  // beats a minute of the arrangement
};

const SongFacts& FactsOf(const SongDataModel& song);

// "0:48" for 48 seconds, "12:05" for longer songs.
std::string SongLength(double seconds);

}  // namespace Vellora::KeyRush
