/*
 * Rounds practice speeds to 5 % steps and picks the next one from there.
 */
#include "gameplay/practice/PracticeSettings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace Uni {

int PracticeSettings::SpeedPercent() const { return static_cast<int>(std::lround(speed * 100)); }

std::optional<double> PracticeSettings::SnapSpeed(double s) {
  // A hair of rounding either side of the range still counts as its end.
  if (!(s >= kMinSpeed - 1e-9 && s <= kMaxSpeed + 1e-9)) return std::nullopt;
  // 0.72 / 0.05 is 14.4, which rounds to 14 steps, or 0.70.
  return std::round(s / kSpeedStep) * kSpeedStep;
}

// The clamp keeps the dereferenced optional filled. After practice at 0.70 comes 0.75; otherwise a
// `current` of 1 counts as nothing practised yet.
double PracticeSettings::NextSpeed(double current, bool afterPractice) {
  if (afterPractice) return std::min(kMaxSpeed, *SnapSpeed(std::clamp(current, kMinSpeed, kMaxSpeed)) + kSpeedStep);
  return current < kMaxSpeed ? *SnapSpeed(std::clamp(current, kMinSpeed, kMaxSpeed)) : 0.75;
}

PracticeSettings& PracticeSettings::Instance() { return platform::Engine::Current().Service<PracticeSettings>(); }

}  // namespace Uni
