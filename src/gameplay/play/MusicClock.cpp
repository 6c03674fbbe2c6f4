/*
 * Keeps a song time that follows the heard music without running backwards, and maps between it
 * and real time. Advance or Hold is meant to be called once per frame; both end in Remember, which
 * adds to the short history that MsAt and RealTimeAt search.
 */
#include "gameplay/play/MusicClock.h"

#include <algorithm>
#include <cmath>

namespace Uni {

void MusicClock::Reset(double songMs, double realTime) {
  ms_ = songMs;
  history_.clear();
  Remember(realTime);
}

void MusicClock::Remember(double realTime) {
  // A moment earlier than the last one (a fresh engine, a test) starts the history over.
  if (!history_.empty() && realTime < history_.back().realTime) history_.clear();
  history_.push_back({realTime, ms_});
  while (history_.size() > kHistory) history_.pop_front();
}

void MusicClock::Hold(double realTime) { Remember(realTime); }

double MusicClock::Advance(double realTime, double frameSeconds, std::optional<double> musicMs) {
  const double before = ms_;
  // A negative frame time counts as zero, so the prediction cannot fall behind the current
  // reading.
  const double predicted = ms_ + std::max(frameSeconds, 0.0) * 1000.0;
  ++framesSinceSnap_;
  if (!musicMs) {
    ms_ = predicted;
  } else {
    const double difference = *musicMs - predicted;
    if (std::abs(difference) > kSnapMs) {
      // Far off: to the music at once, or, when the music is behind, wait for it where we are.
      ms_ = std::max(before, *musicMs);
      ++snaps_;
      framesSinceSnap_ = 0;
    } else {
      // From 1000 with a 16 ms frame the prediction is 1016; music at 1026 is 10 ahead, a tenth of
      // that is added, and the clock reads 1017.
      ms_ = std::max(before, predicted + kSlew * difference);
    }
  }
  Remember(realTime);
  return ms_ - before;
}

double MusicClock::MsAt(double realTime) const {
  if (history_.empty()) return ms_;
  if (realTime <= history_.front().realTime) return history_.front().ms;
  for (std::size_t i = 1; i < history_.size(); ++i) {
    const Sample& a = history_[i - 1];
    const Sample& b = history_[i];
    if (realTime <= b.realTime) {
      const double span = b.realTime - a.realTime;
      // Linear between two frames: with 1000 ms at 10.00 s and 1020 ms at 10.02 s, the moment
      // 10.005 s gives 1005 ms.
      return span > 0 ? a.ms + (b.ms - a.ms) * (realTime - a.realTime) / span : b.ms;
    }
  }
  return history_.back().ms;
}

double MusicClock::RealTimeAt(double songMs) const {
  if (history_.empty()) return 0;
  if (songMs <= history_.front().ms) return history_.front().realTime;
  for (std::size_t i = 1; i < history_.size(); ++i) {
    const Sample& a = history_[i - 1];
    const Sample& b = history_[i];
    // Where the clock stood still, several samples share one reading; the search stops at the
    // first, so the earliest moment is returned.
    if (songMs <= b.ms) {
      const double span = b.ms - a.ms;
      return span > 0 ? a.realTime + (b.realTime - a.realTime) * (songMs - a.ms) / span : a.realTime;
    }
  }
  return history_.back().realTime;
}

}  // namespace Uni
