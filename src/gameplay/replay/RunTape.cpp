/*
 * Holds one recording and one playback, with a single cursor that both Take methods advance, so
 * events come back in recorded order.
 */
#include "gameplay/replay/RunTape.h"

#include <utility>

namespace Uni {

void RunTape::StartRecording(Replay header) {
  recording_ = std::move(header);
  recording_.events.clear();
  // Also rewinds a playback still in force, so a restart plays it from the beginning.
  next_ = 0;
}

void RunTape::StartPlayback(std::shared_ptr<const Replay> replay, std::filesystem::path from) {
  playback_ = std::move(replay);
  from_ = std::move(from);
  next_ = 0;
}

void RunTape::Record(ReplayEvent event, uint32_t frame) {
  if (playing()) return;
  event.frame = frame;
  recording_.events.push_back(event);
}

std::optional<ReplayEvent> RunTape::TakeJudged(uint32_t frame) {
  if (!playback_ || next_ >= playback_->events.size()) return std::nullopt;
  const ReplayEvent& e = playback_->events[next_];
  if (!Judged(e.kind) || e.frame > frame) return std::nullopt;
  ++next_;
  return e;
}

// Strictly before `frame`: a continue recorded at 120 comes back in frame 121, and not while an
// earlier judged event waits.
std::optional<ReplayEvent> RunTape::TakeOutside(uint32_t frame) {
  if (!playback_ || next_ >= playback_->events.size()) return std::nullopt;
  const ReplayEvent& e = playback_->events[next_];
  if (Judged(e.kind) || e.frame >= frame) return std::nullopt;
  ++next_;
  return e;
}

}  // namespace Uni
