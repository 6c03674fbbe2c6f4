/*
 * Keeps the level a valid index into the names: 9 becomes 5, -3 becomes 0.
 */
#include "devtools/console/QualitySettings.h"

#include <algorithm>

namespace Vellora::Utils {

void QualitySettings::SetQualityLevel(int32_t level) {
  level_ = std::clamp<int32_t>(level, 0, static_cast<int32_t>(kNames.size()) - 1);
}

}  // namespace Vellora::Utils
