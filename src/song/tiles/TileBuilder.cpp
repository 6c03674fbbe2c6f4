#include "song/tiles/TileBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Log.h"

namespace Vellora::KeyRush {
namespace {

NoteList& EnsureList(NoteListPtr& list) {
  if (!list) list = std::make_shared<NoteList>();
  return *list;
}

bool EarlierStart(const NotePtr& a, const NotePtr& b) { return a->timeAppear < b->timeAppear; }

// Stable, so that which note of a chord comes first does not depend on the sort's implementation.
void SortByTime(NoteList& notes) {
  if (!std::is_sorted(notes.begin(), notes.end(), EarlierStart))
    std::stable_sort(notes.begin(), notes.end(), EarlierStart);
}

// The first index in [from, size) whose tick is at least `tick`, in ticks in order; a galloping
// search, as the answer is usually a few notes on.
size_t FirstTickAtLeast(const std::vector<int32_t>& ticks, size_t from, int64_t tick) {
  const size_t n = ticks.size();
  size_t lo = from, step = 1;
  while (lo < n && ticks[lo] < tick) {
    const size_t probe = lo + step;
    if (probe >= n || ticks[probe] >= tick) {
      const auto begin = ticks.begin();
      return static_cast<size_t>(std::lower_bound(begin + static_cast<std::ptrdiff_t>(lo + 1),
                                                  begin + static_cast<std::ptrdiff_t>(std::min(probe, n)), tick,
                                                  [](int32_t a, int64_t b) { return a < b; }) -
                                 begin);
    }
    lo = probe + 1;
    step *= 2;
  }
  return std::min(lo, n);
}

}  // namespace

// The largest tick under every node of a perfect binary tree over the playback list: finds the
// next note from an index on whose tick reaches a value in logarithmic time, in any tick order.
class TileBuilder::TickTree {
 public:
  explicit TickTree(const std::vector<int32_t>& ticks) : size_(ticks.size()) {
    while (leaves_ < size_) leaves_ *= 2;
    max_.assign(2 * leaves_, std::numeric_limits<int64_t>::min());
    for (size_t k = 0; k < size_; ++k) max_[leaves_ + k] = ticks[k];
    for (size_t k = leaves_ - 1; k >= 1; --k) max_[k] = std::max(max_[2 * k], max_[2 * k + 1]);
  }

  // The first index in [from, size) whose tick is at least `tick`, or size.
  size_t FirstAtLeast(size_t from, int64_t tick) const {
    if (from >= size_) return size_;
    size_t node = leaves_ + from;
    if (max_[node] >= tick) return from;
    while (true) {
      if (node == 1) return size_;
      if ((node & 1) == 0 && max_[node + 1] >= tick) {
        ++node;
        break;
      }
      node >>= 1;
    }
    while (node < leaves_) {
      node *= 2;
      if (max_[node] < tick) ++node;
    }
    return std::min(node - leaves_, size_);
  }

 private:
  size_t size_;
  size_t leaves_ = 1;
  std::vector<int64_t> max_;
};

int32_t TruncToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t RoundHalfEvenToInt32(float value) { return TruncToInt32(std::nearbyint(static_cast<double>(value))); }

int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

TileBuilder::TileBuilder(LevelPtr level, PlaybackSearch search)
    : level_(std::move(level)), search_(search), noteData_(EnsureList(level_->noteData)) {
  EnsureList(level_->playbackData);
  ticksPerTile_ = level_->songData ? level_->songData->ticksPerTile : 0;
  minTickPerTile_ = TruncToInt32(std::floor((1.0f - kTickTolerance) * static_cast<float>(ticksPerTile_)));
  maxTickPerTile_ = TruncToInt32(std::ceil((1.0f + kTickTolerance) * static_cast<float>(ticksPerTile_)));
  // For a track-text level both names hold the one decoded list.
  SortByTime(*level_->playbackData);
  if (level_->playbackData.get() != &noteData_) SortByTime(noteData_);
  const NoteList& playback = *level_->playbackData;
  playbackTicks_.reserve(playback.size());
  for (const auto& n : playback) playbackTicks_.push_back(n->tickAppear);
  playbackInTickOrder_ = std::is_sorted(playbackTicks_.begin(), playbackTicks_.end());
  tiles_.reserve(std::max<size_t>(1000, noteData_.size()));
  noteDataCount_ = static_cast<float>(noteData_.size());
}

TileBuilder::~TileBuilder() = default;

bool TileBuilder::Done() const { return i_ >= noteData_.size(); }

float TileBuilder::Progress() const { return static_cast<float>(i_) / noteDataCount_; }

void TileBuilder::NextGroup() {
  currentNoteIndex_ = i_;
  currentNote_ = noteData_[i_].get();
  nextNote_ = nullptr;
  const size_t count = noteData_.size();
  bool ranOff = false;
  while (true) {
    ++i_;
    if (i_ >= count) {
      ranOff = true;
      break;
    }
    if (noteData_[i_]->timeAppear != currentNote_->timeAppear) {
      nextNote_ = noteData_[i_].get();
      --i_;
      break;
    }
  }
  if (ranOff) {
    i_ = count - 1;
    // At the end of the list the group's last note stands in for the next one, when there are two.
    if (i_ > currentNoteIndex_) nextNote_ = noteData_[i_].get();
  }
  numConcurrentNotes_ = i_ - currentNoteIndex_ + 1;
  for (size_t j = currentNoteIndex_; j <= i_; ++j) MakeTile(j);
  ++i_;
}

void TileBuilder::MakeTile(size_t j) {
  const NoteData& current = *currentNote_;
  const bool hasSoundTable = level_->dicNotePlay != nullptr;
  TileData tile;
  tile.type = TileType::Normal;
  tile.subType = TileType::Normal;
  tile.startTime = current.timeAppear;
  tile.startTimeInTicks = static_cast<float>(current.tickAppear);
  tile.soundDelay = 0;
  tile.duetNode = current.duetNode;
  const int32_t t = current.tickAppear;
  const int32_t d = current.durationInTick;
  const int32_t defaultEnd = nextNote_ ? nextNote_->tickAppear : WrapAdd(t, d);

  int32_t start = t;
  int32_t end = defaultEnd;
  switch (numConcurrentNotes_) {
    case 1: break;
    case 2: {
      const int32_t h = TruncToInt32(static_cast<double>(d) * 0.5);
      tile.subType = TileType::Dual;
      if (j % 2 == 0) {
        end = WrapAdd(t, h);
      } else {
        start = WrapAdd(t, h);
        if (!hasSoundTable) tile.soundDelay = current.duration * 0.5f;
      }
      break;
    }
    case 3:
      if (tiles_.size() < 2) return;
      if (tiles_.back().startTimeInTicks == static_cast<float>(t)) return;
      tile.subType = TileType::Big;
      break;
    default: return;
  }
  if (start < 0 || end < 0) return;

  if (hasSoundTable) {
    minTickPerTile_ = 100;
    maxTickPerTile_ = 500;
  }
  if (hasSoundTable) {
    auto it = level_->dicNotePlay->find(noteData_[i_]);
    if (it != level_->dicNotePlay->end() && it->second)
      tile.notes.insert(tile.notes.end(), it->second->begin(), it->second->end());
  } else {
    CollectSounds(tile, start, end, j);
  }

  tile.durationInTicks = d;
  tile.duration = current.duration;
  if (d < minTickPerTile_) return;
  tile.type = d > maxTickPerTile_ ? TileType::LongNote : TileType::Normal;
  if (tile.type == TileType::LongNote) {
    tile.score = hasSoundTable ? d / 500
                               : RoundHalfEvenToInt32(static_cast<float>(d) / static_cast<float>(ticksPerTile_));
  } else {
    tile.score = 1;
  }
  tiles_.push_back(std::move(tile));
}

void TileBuilder::CollectSounds(TileData& tile, int32_t start, int32_t end, size_t j) {
  const NoteListPtr& playback = level_->playbackData;
  if (search_ == PlaybackSearch::Walk || playback->empty()) {
    AddConcurrentMidiDataByTick(tile, playback, start, end, TruncToInt32(static_cast<double>(j)));
    return;
  }
  const NoteList& list = *playback;
  // From index j the walk takes every note at or above `start` until the first one that is above
  // `start` and at or past `end`, that is at or past `stop`.
  const int64_t stop = std::max<int64_t>(int64_t{start} + 1, end);
  if (playbackInTickOrder_) {
    // The last tile's first sound is usually where this search would end up: start there when
    // every note between j and it is below the window.
    size_t searchFrom = j;
    if (lastSoundIndex_ > j && lastSoundIndex_ <= list.size() && playbackTicks_[lastSoundIndex_ - 1] < start)
      searchFrom = lastSoundIndex_;
    const size_t from = FirstTickAtLeast(playbackTicks_, searchFrom, start);
    lastSoundIndex_ = from;
    const size_t to = FirstTickAtLeast(playbackTicks_, from, stop);
    tile.notes.assign(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(to));
    return;
  }
  if (!tickTree_) tickTree_ = std::make_unique<TickTree>(playbackTicks_);
  const size_t to = tickTree_->FirstAtLeast(j, stop);
  for (size_t k = tickTree_->FirstAtLeast(j, start); k < to; k = tickTree_->FirstAtLeast(k + 1, start))
    tile.notes.push_back(list[k]);
}

int32_t TileBuilder::AddConcurrentMidiDataByTick(TileData& tile, const NoteListPtr& playbackData, int32_t tickAppear,
                                                 int32_t tickEnd, int32_t startSearchIndex) {
  if (!playbackData || playbackData->empty()) {
    platform::Log::Error("playbackData null super error");
    return 0;
  }
  const auto& list = *playbackData;
  for (size_t k = startSearchIndex < 0 ? 0 : static_cast<size_t>(startSearchIndex); k < list.size(); ++k) {
    const NotePtr& note = list[k];
    if (note->tickAppear == tickAppear) {
      tile.notes.push_back(note);
    } else if (note->tickAppear > tickAppear) {
      if (note->tickAppear >= tickEnd) return static_cast<int32_t>(k);
      tile.notes.push_back(note);
    }
  }
  return -1;
}

TileList BuildTilesNow(const LevelPtr& level, PlaybackSearch search) {
  TileBuilder builder(level, search);
  while (!builder.Done()) builder.NextGroup();
  return std::move(builder.tiles());
}

}  // namespace Vellora::KeyRush
