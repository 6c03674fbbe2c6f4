#pragma once
// Turns a level whose note lists are filled into its tile list, one group of notes that start
// together at a time, so that the song loader's routine can spread the work over frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "song/records/LevelRecords.h"

namespace Vellora::KeyRush {

constexpr float kTickTolerance = 0.125f;
constexpr int32_t kNoteTrack = 1;
constexpr int32_t kPlaybackTrack = 0;

// How a MIDI tile's sounds are found. The walk passes over every playback note below the window
// from the tile's index on, which is quadratic when the playback ticks are out of order. Indexed
// gives the same sounds in near-linear time for any order: a search by tick when the ticks are in
// order, else a max-tick tree over the list. The walk stays as the reference.
enum class PlaybackSearch { Indexed, Walk };

class TileBuilder {
 public:
  // Set-up: length classes from the song's ticks per tile, both note lists sorted by start time
  // (stably: notes that start together keep the order they were read in).
  explicit TileBuilder(LevelPtr level, PlaybackSearch search = PlaybackSearch::Indexed);
  ~TileBuilder();

  bool Done() const;
  // Makes the tiles of the next group of notes that start together.
  void NextGroup();
  // Index of the next group's first note over the number of notes.
  float Progress() const;

  const LevelPtr& level() const { return level_; }
  TileList& tiles() { return tiles_; }
  int32_t minTickPerTile() const { return minTickPerTile_; }
  int32_t maxTickPerTile() const { return maxTickPerTile_; }

  // Appends to the tile the playback notes that start in [tickAppear, tickEnd), walking from
  // startSearchIndex. The index of the note that ended the walk, -1 at the end of the list.
  static int32_t AddConcurrentMidiDataByTick(TileData& tile, const NoteListPtr& playbackData, int32_t tickAppear,
                                             int32_t tickEnd, int32_t startSearchIndex);

 private:
  class TickTree;

  void MakeTile(size_t j);
  void CollectSounds(TileData& tile, int32_t start, int32_t end, size_t j);

  LevelPtr level_;
  PlaybackSearch search_;
  std::vector<int32_t> playbackTicks_;  // the playback notes' ticks, for the searches
  bool playbackInTickOrder_ = false;
  std::unique_ptr<TickTree> tickTree_;  // made on first use when the ticks are out of order
  size_t lastSoundIndex_ = 0;           // where the last tile's sounds began, in tick order
  NoteList& noteData_;
  int32_t ticksPerTile_ = 0;
  int32_t minTickPerTile_ = 0;
  int32_t maxTickPerTile_ = 0;
  TileList tiles_;
  size_t i_ = 0;
  size_t currentNoteIndex_ = 0;
  const NoteData* currentNote_ = nullptr;  // both point into noteData_, which outlives them
  const NoteData* nextNote_ = nullptr;
  size_t numConcurrentNotes_ = 0;
  float noteDataCount_ = 0;
};

// The whole build at once, without frame pauses or caching (tools, benchmarks, fuzzing).
TileList BuildTilesNow(const LevelPtr& level, PlaybackSearch search = PlaybackSearch::Indexed);

// Float to int32 the way the build needs it: truncating or rounding, saturating at the int32
// range so that no input makes the conversion undefined; NaN gives 0.
int32_t TruncToInt32(double value);
int32_t RoundHalfEvenToInt32(float value);
// Two's-complement sum, as int32 arithmetic wraps.
int32_t WrapAdd(int32_t a, int32_t b);

}  // namespace Vellora::KeyRush
