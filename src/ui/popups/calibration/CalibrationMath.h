#pragma once
// The arithmetic of the audio calibration: the player taps on a steady click; the first taps warm
// up, the counted ones give the median deviation (how much later than the click was reported the
// taps came) as the suggested audio offset, and its median absolute deviation as the confidence.
#include <optional>
#include <vector>

namespace Vellora::KeyRush {

struct CalibrationResult {
  static constexpr int kWarmUpTaps = 4;
  static constexpr int kCountedTaps = 16;
  static constexpr double kMaxSpreadMs = 30;

  bool enoughTaps = false;  // all the counted taps are in
  double medianMs = 0;      // of the counted taps
  double spreadMs = 0;      // their median absolute deviation
  // The offset to use, rounded and stepped as the setting keeps it; none while too few taps or
  // when the taps were too uneven to trust.
  std::optional<int> suggestedMs;
  bool tooUneven() const { return enoughTaps && !suggestedMs; }

  // `deviationsMs`: every tap's distance from its click, in order, warm-up taps included
  // (positive: after the click). Taps beyond the counted ones are ignored.
  static CalibrationResult Evaluate(const std::vector<double>& deviationsMs);
  static double Median(std::vector<double> values);
};

}  // namespace Vellora::KeyRush
