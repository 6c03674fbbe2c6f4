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

void SortByTime(NoteList& notes) {
  std::sort(notes.begin(), notes.end(), [](const NotePtr& a, const NotePtr& b) { return a->timeAppear < b->timeAppear; });
}

}  // namespace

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
  // For a track-text level both names hold the one decoded list; sorting it twice is harmless.
  SortByTime(*level_->playbackData);
  SortByTime(noteData_);
  const NoteList& playback = *level_->playbackData;
  playbackInTickOrder_ = std::is_sorted(playback.begin(), playback.end(), [](const NotePtr& a, const NotePtr& b) {
    return a->tickAppear < b->tickAppear;
  });
  tiles_.reserve(1000);
  noteDataCount_ = static_cast<float>(noteData_.size());
}

bool TileBuilder::Done() const { return i_ >= noteData_.size(); }

float TileBuilder::Progress() const { return static_cast<float>(i_) / noteDataCount_; }

bool TileBuilder::BeginGroup() {
  currentNoteIndex_ = i_;
  currentNote_ = noteData_[i_];
  nextNote_.reset();
  ++countLock_;
  return countLock_ % 10 == 0;
}

void TileBuilder::FinishGroup() {
  const size_t count = noteData_.size();
  bool ranOff = false;
  while (true) {
    ++i_;
    if (i_ >= count) {
      ranOff = true;
      break;
    }
    nextNote_ = noteData_[i_];
    if (nextNote_->timeAppear != currentNote_->timeAppear) {
      --i_;
      break;
    }
  }
  if (ranOff) i_ = count - 1;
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

void TileBuilder::CollectSounds(TileData& tile, int32_t start, int32_t end, size_t j) const {
  const NoteListPtr& playback = level_->playbackData;
  size_t from = j;
  if (search_ == PlaybackSearch::Indexed && playbackInTickOrder_ && j < playback->size()) {
    // The notes the walk would pass over (ticks below the window) all come before this one.
    from = static_cast<size_t>(std::lower_bound(playback->begin() + static_cast<std::ptrdiff_t>(j), playback->end(),
                                                start, [](const NotePtr& n, int32_t t) { return n->tickAppear < t; }) -
                               playback->begin());
  }
  AddConcurrentMidiDataByTick(tile, playback, start, end, TruncToInt32(static_cast<double>(from)));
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
  while (!builder.Done()) {
    builder.BeginGroup();
    builder.FinishGroup();
  }
  return std::move(builder.tiles());
}

}  // namespace Vellora::KeyRush
