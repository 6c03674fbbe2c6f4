#pragma once
// The tape of the run in play: it records what the play screen judges, or, for a replay, hands
// the recorded events back at the frames they were judged in.
//
// Events judged inside a frame (the start tap, presses, lifts) come back in that frame at the
// point where live touches would be read; events from outside the run's frame (a continue, the
// end asked for by the continue popup) come back at the start of the next frame.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "gameplay/replay/Replay.h"

namespace Uni {

class RunTape {
 public:
  // A fresh recording; a playback stays in force across restarts of its song.
  void StartRecording(Replay header);
  // `from`: the file it was read from, for reports.
  void StartPlayback(std::shared_ptr<const Replay> replay, std::filesystem::path from = {});
  // Back to recording the next run.
  void StopPlayback() { playback_.reset(); }
  bool playing() const { return playback_ != nullptr; }
  // The replay being played, or null.
  const Replay* playback() const { return playback_.get(); }
  const std::shared_ptr<const Replay>& playbackShared() const { return playback_; }
  const std::filesystem::path& playbackFrom() const { return from_; }

  // While recording: the event, judged at run frame `frame`.
  void Record(ReplayEvent event, uint32_t frame);
  Replay& recording() { return recording_; }
  const Replay& recording() const { return recording_; }

  // While playing: the next judged event due by `frame`, once.
  std::optional<ReplayEvent> TakeJudged(uint32_t frame);
  // While playing: the next outside event recorded before `frame`, once.
  std::optional<ReplayEvent> TakeOutside(uint32_t frame);
  // Presses handed back so far (the presses shown on the lanes).
  std::size_t played() const { return next_; }
  // Every event of the replay has been handed back.
  bool exhausted() const { return playback_ && next_ >= playback_->events.size(); }

 private:
  static bool Judged(ReplayEvent::Kind k) { return k <= ReplayEvent::Kind::Lift; }
  Replay recording_;
  std::shared_ptr<const Replay> playback_;
  std::filesystem::path from_;
  std::size_t next_ = 0;
};

}  // namespace Uni
