#include "gameplay/play/RunClock.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/MusicPlayer.h"

namespace Uni {

void RunClock::Start(double songMs, double realTime, int audioOffsetMs) {
  audioOffsetMs_ = audioOffsetMs;
  drift_ = {};
  musicWasPlaying_ = false;
  Reset(songMs, realTime);
}

void RunClock::Reset(double songMs, double realTime) {
  clock_.Reset(songMs, realTime);
  previousFrameMs_ = songMs;
}

void RunClock::Hold(double realTime) {
  clock_.Hold(realTime);
  previousFrameMs_ = clock_.Ms();
}

double RunClock::Advance(double realTime, double frameSeconds, const platform::MusicPlayer& player, int track,
                         bool playing) {
  std::optional<double> heard;
  if (playing) {
    if (!musicWasPlaying_) musicPlayingSince_ = realTime;
    heard = ViewMsFor(player.ClockMs(track));
  }
  musicWasPlaying_ = playing;
  previousFrameMs_ = clock_.Ms();
  const double moved = clock_.Advance(realTime, frameSeconds * speed_, heard);
  drift_.snaps = clock_.snaps();
  if (playing) SampleDrift(realTime, player, track);
  return moved;
}

void RunClock::SampleDrift(double realTime, const platform::MusicPlayer& player, int track) {
  constexpr double kSettleSeconds = 0.5;
  constexpr int kFramesAfterSnap = 2;
  if (realTime - musicPlayingSince_ < kSettleSeconds || clock_.framesSinceSnap() <= kFramesAfterSnap) return;
  const double off = std::abs(clock_.Ms() - ViewMsFor(player.HeardMs(track)));
  drift_.maxMs = std::max(drift_.maxMs, off);
  drift_.sumMs += off;
  ++drift_.samples;
}

}  // namespace Uni
