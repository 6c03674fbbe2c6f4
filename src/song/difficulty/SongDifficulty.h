#pragma once
// How hard a song plays, from its tiles alone: one number from about 1 (a slow nursery tune) to
// 10 (every hand busy), the same for shipped and imported songs. docs/difficulty.md explains the
// formula; keep the two together.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Vellora::KeyRush {

// One tile as the play screen lays it out: when it reaches the touch line, for how long, and
// whether it is held.
struct DifficultyTile {
  double startMs = 0;
  double lengthMs = 0;
  bool hold = false;
};

struct SongDifficulty {
  // Tiles a second over the whole song, and in its busiest window.
  double tilesPerSecond = 0;
  double peakTilesPerSecond = 0;
  // Share of the steps from one tile to the next that leave less than kQuickMoveMs: the next tile
  // stands in another lane, so these are the fast hand movements.
  double quickMoves = 0;
  // Share of hold tiles, and of tiles that start while an earlier hold is still held (two hands).
  double holds = 0;
  double overHolds = 0;
  // The rating, rounded to one decimal, within [kLowest, kHighest].
  double value = 0;

  static constexpr double kQuickMoveMs = 300;
  static constexpr double kPeakWindowMs = 5000;
  static constexpr double kLowest = 0.5;
  static constexpr double kHighest = 10;
  // Weights of the parts above, in their order.
  static constexpr double kDensityWeight = 0.8;
  static constexpr double kPeakWeight = 0.4;
  static constexpr double kQuickWeight = 3;
  static constexpr double kHoldWeight = 1;
  static constexpr double kOverHoldWeight = 2;
};

// The tiles need not be sorted. No tiles rate kLowest.
SongDifficulty RateDifficulty(std::span<const DifficultyTile> tiles);

// A note is held when it lasts a beat of the note file's tempo or longer (the play screen's rule).
DifficultyTile TileOfNote(double startMs, double lengthMs, double bpm);

// A play note file ({"bpm", "duration", "notes": [{"timeMs", "durationMs"}]}) as tiles.
struct NoteFileTiles {
  double bpm = 0;
  double durationMs = 0;
  std::vector<DifficultyTile> tiles;
};
// Nullopt when the text is not a note file.
std::optional<NoteFileTiles> TilesOfNoteFile(std::string_view text);

}  // namespace Vellora::KeyRush
