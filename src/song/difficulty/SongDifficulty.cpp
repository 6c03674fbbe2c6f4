/*
 * Reads note files into tiles and rates tiles for difficulty. TilesOfNoteFile checks the JSON and
 * passes each note to TileOfNote, which decides from the tempo whether it is held. RateDifficulty
 * sorts a copy of its tiles by start, since its counts compare neighbours in time, and weighs
 * those counts into one number. The functions share no state.
 */
#include "song/difficulty/SongDifficulty.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace Vellora::KeyRush {

SongDifficulty RateDifficulty(std::span<const DifficultyTile> input) {
  SongDifficulty d;
  d.value = SongDifficulty::kLowest;
  if (input.empty()) return d;
  std::vector<DifficultyTile> tiles(input.begin(), input.end());
  std::stable_sort(tiles.begin(), tiles.end(),
                   [](const DifficultyTile& a, const DifficultyTile& b) { return a.startMs < b.startMs; });
  const double n = static_cast<double>(tiles.size());

  double end = tiles.front().startMs;
  // The last tile to start need not be the last to end, so every tile's end is compared.
  for (const DifficultyTile& t : tiles) end = std::max(end, t.startMs + std::max(t.lengthMs, 0.0));
  // A song of one short tile still lasts a second, so no rate runs away.
  const double seconds = std::max((end - tiles.front().startMs) / 1000, 1.0);
  d.tilesPerSecond = n / seconds;

  size_t windowStart = 0, busiest = 0;
  int quick = 0, holds = 0, overHolds = 0;
  double heldUntil = -1;
  for (size_t i = 0; i < tiles.size(); ++i) {
    const DifficultyTile& t = tiles[i];
    // Measured as a distance, so the window holds the tile itself even where 5 s less rounds to
    // the same time.
    while (windowStart < i && t.startMs - tiles[windowStart].startMs >= SongDifficulty::kPeakWindowMs) ++windowStart;
    // Starts at 0, 2000 and 5000 ms: the third tile is a full 5 s from the first, so its window
    // begins at 2000 and holds two.
    busiest = std::max(busiest, i - windowStart + 1);
    if (i > 0 && t.startMs - tiles[i - 1].startMs < SongDifficulty::kQuickMoveMs) ++quick;
    // Tested before this tile's own hold is added, so a hold does not count itself.
    if (t.startMs < heldUntil) ++overHolds;
    if (t.hold) {
      ++holds;
      heldUntil = std::max(heldUntil, t.startMs + t.lengthMs);
    }
  }
  // A song shorter than the window is as busy as it is on average.
  const double windowSeconds = std::min(SongDifficulty::kPeakWindowMs / 1000, seconds);
  d.peakTilesPerSecond = static_cast<double>(busiest) / windowSeconds;
  d.quickMoves = tiles.size() > 1 ? quick / (n - 1) : 0;
  d.holds = holds / n;
  d.overHolds = overHolds / n;

  // Four plain tiles of 200 ms at 0, 250, 500 and 1000 ms last 1.2 s: both rates are 3.33 and two
  // of three steps are quick, so raw is 2.67 + 1.33 + 2 = 6.0.
  const double raw = SongDifficulty::kDensityWeight * d.tilesPerSecond +
                     SongDifficulty::kPeakWeight * d.peakTilesPerSecond + SongDifficulty::kQuickWeight * d.quickMoves +
                     SongDifficulty::kHoldWeight * d.holds + SongDifficulty::kOverHoldWeight * d.overHolds;
  d.value = std::clamp(std::round(raw * 10) / 10, SongDifficulty::kLowest, SongDifficulty::kHighest);
  return d;
}

DifficultyTile TileOfNote(double startMs, double lengthMs, double bpm) {
  // At 120 bpm a beat is 500 ms: a 500 ms note is held, a 499 ms one is not.
  const bool hold = bpm > 0 && lengthMs >= 60000.0 / bpm;
  return {startMs, lengthMs, hold};
}

std::optional<NoteFileTiles> TilesOfNoteFile(std::string_view text) {
  // Text that does not parse gives a discarded value instead of an exception, and the object test
  // refuses it.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const auto bpm = j.find("bpm");
  const auto notes = j.find("notes");
  if (bpm == j.end() || !bpm->is_number() || notes == j.end() || !notes->is_array()) return std::nullopt;
  const double beatsPerMinute = bpm->get<double>();
  if (!std::isfinite(beatsPerMinute) || beatsPerMinute <= 0) return std::nullopt;
  NoteFileTiles out;
  out.bpm = beatsPerMinute;
  if (const auto duration = j.find("duration"); duration != j.end() && duration->is_number())
    out.durationMs = duration->get<double>();
  std::vector<DifficultyTile>& tiles = out.tiles;
  tiles.reserve(notes->size());
  for (const nlohmann::json& note : *notes) {
    // A note that is no object gets end() twice and is refused below; one bad note refuses the
    // whole file.
    const auto start = note.is_object() ? note.find("timeMs") : note.end();
    const auto length = note.is_object() ? note.find("durationMs") : note.end();
    if (start == note.end() || length == note.end() || !start->is_number() || !length->is_number())
      return std::nullopt;
    tiles.push_back(TileOfNote(start->get<double>(), length->get<double>(), beatsPerMinute));
  }
  return out;
}

}  // namespace Vellora::KeyRush
