#pragma once
// The song time the play view shows, in ms (0 = the start of the audio). While the music plays it
// follows what the listener hears: between the player's position updates it runs on real frame
// time, a small difference is taken back a share per frame so nothing visibly jumps, and a
// difference of more than two frames (a hitch, a seek, a return to the game) is snapped to at
// once. It never runs backwards: when the music is that far behind, the view waits for it.
// Without music (the lead-in, a paused track) it runs on frame time alone.
//
// It also remembers the last frames' real moments, so a press can be placed at the song time of
// its own timestamp rather than the frame that handles it.
#include <cstddef>
#include <deque>
#include <optional>

namespace Uni {

class MusicClock {
 public:
  static constexpr double kFrameMs = 1000.0 / 60;
  static constexpr double kSnapMs = 2 * kFrameMs;
  // Share of a small difference taken back per frame: a 1.002 clock rate is followed within a
  // third of a millisecond, and a 30 ms difference speeds the view up by a fifth, not visibly.
  static constexpr double kSlew = 0.1;

  // Puts the clock at `songMs` at real moment `realTime` (seconds), forgetting earlier moments:
  // a run starts, or the view was moved (the rewind after a miss).
  void Reset(double songMs, double realTime);
  // One frame that ended at `realTime` after `frameSeconds` of real time; `musicMs` is the heard
  // position when the music plays. Returns how far the clock moved (ms, never negative).
  double Advance(double realTime, double frameSeconds, std::optional<double> musicMs);
  // The clock stood still up to `realTime` (the run is paused or dying).
  void Hold(double realTime);

  double Ms() const { return ms_; }
  // The song time at an earlier real moment of the last few frames; the oldest one remembered
  // for anything older, the newest for anything later.
  double MsAt(double realTime) const;
  // The real moment at which the clock read `songMs` within the remembered frames, clamped to them.
  double RealTimeAt(double songMs) const;

  int snaps() const { return snaps_; }
  // Frames since the last snap; large when there was none.
  int framesSinceSnap() const { return framesSinceSnap_; }

 private:
  struct Sample {
    double realTime;
    double ms;
  };
  void Remember(double realTime);

  static constexpr std::size_t kHistory = 12;
  double ms_ = 0;
  std::deque<Sample> history_;
  int snaps_ = 0;
  int framesSinceSnap_ = 1 << 20;
};

}  // namespace Uni
