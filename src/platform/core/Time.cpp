/*
 * Moves the scaled and real clocks forward on each call and averages the latest scaled deltas,
 * held in a ring buffer.
 */
#include "platform/core/Time.h"

namespace platform {

void Time::Advance(double realDelta) {
  if (realDelta < 0) realDelta = 0;
  unscaledDelta_ = static_cast<float>(realDelta);
  deltaTime_ = unscaledDelta_ * timeScale_;
  realtime_ += realDelta;
  time_ += deltaTime_;
  ++frameCount_;
  recent_[recentNext_] = deltaTime_;
  recentNext_ = (recentNext_ + 1) % kSmoothFrames;
  // Counts the filled slots, so early averages are not pulled down by unused ones.
  if (recentCount_ < kSmoothFrames) ++recentCount_;
  float sum = 0;
  for (int i = 0; i < recentCount_; ++i) sum += recent_[i];
  smoothDelta_ = sum / recentCount_;
}

}  // namespace platform
