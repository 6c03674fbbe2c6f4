#pragma once
// The run's song time: the music clock that the view, the presses and the countdowns read, fed
// with the position the listener hears less the player's audio offset. The offset is applied here
// and nowhere else. It also keeps the run's drift figures: how far the view was from the player's
// own measure of the heard position.
#include <optional>

#include "gameplay/play/MusicClock.h"

namespace platform {
class MusicPlayer;
}

namespace Uni {

// How far the view's song time was from the music heard, sampled every frame while the music
// plays (not in the first 0.5 s after it starts, nor in the 2 frames after a snap).
struct DriftStats {
  double maxMs = 0;
  double sumMs = 0;
  int samples = 0;
  int snaps = 0;
  double meanMs() const { return samples > 0 ? sumMs / samples : 0; }
};

class RunClock {
 public:
  // A new run: the clock at `songMs` (the lead-in is negative), with the player's audio offset
  // (ms; positive: the music is heard later than the player reports). Forgets the drift figures.
  void Start(double songMs, double realTime, int audioOffsetMs);
  // The view was moved (the start tap, the rewind after a miss).
  void Reset(double songMs, double realTime);
  // The clock stood still up to `realTime` (paused, dying).
  void Hold(double realTime);
  // One frame of `frameSeconds` real time ending at `realTime`. While `playing`, the clock follows
  // track `track` of `player`. `shownAfter`: seconds until this frame's picture is on the screen;
  // the clock reads the song time heard then, and remembers the frame at that moment, so that a
  // press is placed on what was seen and heard when it landed. Returns how far it moved (ms, never
  // negative).
  double Advance(double realTime, double frameSeconds, const platform::MusicPlayer& player, int track, bool playing,
                 double shownAfter = 0);

  // Song time per real time, for music played slower or faster than written; 1 unless set
  // (positive only). The lead-in and the frames between the player's updates run at it.
  void SetSpeed(double speed) {
    if (speed > 0) speed_ = speed;
  }
  double Speed() const { return speed_; }

  double Ms() const { return clock_.Ms(); }
  // The clock at the end of the frame before the current one.
  double PreviousFrameMs() const { return previousFrameMs_; }
  double MsAt(double realTime) const { return clock_.MsAt(realTime); }
  double RealTimeAt(double songMs) const { return clock_.RealTimeAt(songMs); }
  // The position on the music's own track at which the view shows `viewMs`. Music played at a
  // speed is a rendering at that speed: its track runs on real time.
  double MusicMsFor(double viewMs) const { return viewMs / speed_ + audioOffsetMs_; }
  // The view's song time for a heard position of the music.
  double ViewMsFor(double musicMs) const { return (musicMs - audioOffsetMs_) * speed_; }
  // The track's position of song time `songMs`, without the offset.
  double TrackMsFor(double songMs) const { return songMs / speed_; }

  int AudioOffsetMs() const { return audioOffsetMs_; }
  const DriftStats& Drift() const { return drift_; }

 private:
  void SampleDrift(double realTime, const platform::MusicPlayer& player, int track);

  MusicClock clock_;
  int audioOffsetMs_ = 0;
  double speed_ = 1;
  double previousFrameMs_ = 0;
  double shownAfter_ = 0;
  bool musicWasPlaying_ = false;
  double musicPlayingSince_ = 0;
  DriftStats drift_;
};

}  // namespace Uni
