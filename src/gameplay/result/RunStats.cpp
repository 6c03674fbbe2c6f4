/*
 * Counts each hit offset into one of the fixed bins and turns judged hits into a capped
 * percentage, keeping nothing between calls.
 */
#include "gameplay/result/RunStats.h"

#include <algorithm>
#include <cmath>

namespace Vellora::KeyRush {

int OffsetHistogram::BinOf(double offsetMs) {
  constexpr int kMiddle = kBins / 2;
  // NaN would pass through clamp, and converting it to int is undefined.
  if (std::isnan(offsetMs)) return kMiddle;
  // 14 ms rounds to 1, plus 10 gives bin 11.
  const double bin = std::round(offsetMs / kBinMs) + kMiddle;
  return static_cast<int>(std::clamp(bin, 0.0, static_cast<double>(kBins - 1)));
}

int OffsetHistogram::Peak() const { return *std::max_element(counts.begin(), counts.end()); }

OffsetHistogram BinOffsets(std::span<const double> offsetsMs) {
  OffsetHistogram h;
  for (double o : offsetsMs) ++h.counts[static_cast<size_t>(OffsetHistogram::BinOf(o))];
  return h;
}

double AccuracyPercent(int perfect, int great, int cool, int notes) {
  if (notes <= 0) return 0;
  const double earned = perfect + 0.7 * great + 0.4 * cool;
  return std::min(100.0, earned * 100 / notes);
}

}  // namespace Vellora::KeyRush
