/*
 * Converts band distances from the on-time height into milliseconds; a speed of zero or less gives
 * zero windows.
 */
#include "app/play/JudgementBands.h"

namespace Vellora::KeyRush::JudgementBands {

WindowsMs WindowsAt(float unitsPerMs, float viewHeight) {
  if (unitsPerMs <= 0) return {};
  return {(kPerfectHigh - kOnTime) * viewHeight / unitsPerMs, (kGreatHigh - kOnTime) * viewHeight / unitsPerMs};
}

}  // namespace Vellora::KeyRush::JudgementBands
