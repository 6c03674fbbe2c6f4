/*
 * Turns the recorded tap deviations into a suggested audio offset. It skips the warm-up taps,
 * takes the median of the counted ones and the median distance from it as the spread, and suggests
 * an offset only while that spread stays within the limit.
 */
#include "ui/popups/calibration/CalibrationMath.h"

#include <algorithm>
#include <cmath>

#include "app/audio/SyncSettings.h"

namespace Vellora::KeyRush {

double CalibrationResult::Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

CalibrationResult CalibrationResult::Evaluate(const std::vector<double>& deviationsMs) {
  CalibrationResult r;
  if (static_cast<int>(deviationsMs.size()) < kWarmUpTaps + kCountedTaps) return r;
  r.enoughTaps = true;
  const std::vector<double> counted(deviationsMs.begin() + kWarmUpTaps,
                                    deviationsMs.begin() + kWarmUpTaps + kCountedTaps);
  r.medianMs = Median(counted);
  std::vector<double> distances;
  for (double d : counted) distances.push_back(std::abs(d - r.medianMs));
  r.spreadMs = Median(distances);
  // A median of 42.6 becomes 43 before Allowed; a spread of exactly 30 still passes.
  if (r.spreadMs <= kMaxSpreadMs) r.suggestedMs = SyncSettings::Allowed(static_cast<int>(std::lround(r.medianMs)));
  return r;
}

}  // namespace Vellora::KeyRush
