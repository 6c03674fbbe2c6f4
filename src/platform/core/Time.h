#pragma once
// Frame time as game code reads it. The engine advances it once per frame.
#include <array>
#include <cstdint>

namespace platform {

class Time {
 public:
  // Scaled seconds of the last frame (0 while timeScale is 0).
  float deltaTime() const { return deltaTime_; }
  // Unscaled seconds of the last frame.
  float unscaledDeltaTime() const { return unscaledDelta_; }
  // Mean of the recent scaled frame times: steadier than deltaTime for scrolling.
  float smoothDeltaTime() const { return smoothDelta_; }
  // Scaled seconds since start.
  double time() const { return time_; }
  // Real seconds since start, not affected by timeScale or pauses of the game clock.
  double realtimeSinceStartup() const { return realtime_; }
  uint64_t frameCount() const { return frameCount_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

  // Seconds from a frame's update to its picture reaching the screen, as the front end measures it
  // (0 where nothing is shown).
  double outputDelay() const { return outputDelay_; }
  void SetOutputDelay(double seconds) { outputDelay_ = seconds < 0 ? 0 : seconds; }

  // Called by the engine at the start of each frame with the real frame duration.
  void Advance(double realDelta);

 private:
  static constexpr int kSmoothFrames = 11;
  float deltaTime_ = 0, unscaledDelta_ = 0, smoothDelta_ = 0;
  double time_ = 0, realtime_ = 0, outputDelay_ = 0;
  uint64_t frameCount_ = 0;
  float timeScale_ = 1;
  std::array<float, kSmoothFrames> recent_{};
  int recentCount_ = 0, recentNext_ = 0;
};

}  // namespace platform
