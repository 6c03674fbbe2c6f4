/*
 * Feeds the music clock with the heard position, less the audio offset and scaled by speed, and
 * samples how far the result strays from the player's own measure. Start begins a run and Advance
 * moves it frame by frame, while Hold and Reset cover a song that stands still or jumps.
 */
#include "gameplay/play/RunClock.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/MusicPlayer.h"

namespace Uni {

void RunClock::Start(double songMs, double realTime, int audioOffsetMs) {
  audioOffsetMs_ = audioOffsetMs;
  drift_ = {};
  // Makes the next playing frame restart the settling time that SampleDrift waits out.
  musicWasPlaying_ = false;
  Reset(songMs, realTime);
}

void RunClock::Reset(double songMs, double realTime) {
  clock_.Reset(songMs, realTime);
  previousFrameMs_ = songMs;
}

void RunClock::Hold(double realTime) {
  // On the same timeline as the frames before: the moments they are seen.
  clock_.Hold(realTime + shownAfter_);
  previousFrameMs_ = clock_.Ms();
}

double RunClock::Advance(double realTime, double frameSeconds, const platform::MusicPlayer& player, int track,
                         bool playing, double shownAfter) {
  std::optional<double> heard;
  if (playing) {
    if (!musicWasPlaying_) musicPlayingSince_ = realTime;
    // ClockMs 1000, offset 50, speed 0.5 and shownAfter 0.02 give 475 + 10 = 485.
    heard = ViewMsFor(player.ClockMs(track)) + shownAfter * 1000.0 * speed_;
  }
  musicWasPlaying_ = playing;
  // Must be read before clock_ advances, or it would hold the current frame.
  previousFrameMs_ = clock_.Ms();
  const double moved = clock_.Advance(realTime + shownAfter, frameSeconds * speed_, heard);
  drift_.snaps = clock_.snaps();
  shownAfter_ = shownAfter;
  if (playing) SampleDrift(realTime, player, track);
  return moved;
}

void RunClock::SampleDrift(double realTime, const platform::MusicPlayer& player, int track) {
  constexpr double kSettleSeconds = 0.5;
  constexpr int kFramesAfterSnap = 2;
  if (realTime - musicPlayingSince_ < kSettleSeconds || clock_.framesSinceSnap() <= kFramesAfterSnap) return;
  // The clock runs ahead by shownAfter_, so that lead is taken off before comparing.
  const double off = std::abs(clock_.Ms() - ViewMsFor(player.HeardMs(track)) - shownAfter_ * 1000.0 * speed_);
  drift_.maxMs = std::max(drift_.maxMs, off);
  drift_.sumMs += off;
  ++drift_.samples;
}

}  // namespace Uni
