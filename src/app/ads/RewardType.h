#pragma once
// What a watched rewarded video is for.
#include <cstdint>
#include <string>

namespace Vellora::Utils {

enum class RewardType : int32_t { Ruby = 0, Energy = 1, Continue = 2, MultiplyRewards = 3, Custom = 4 };

// "Ruby", "Energy", ...; the number for a value outside the list.
std::string RewardTypeName(RewardType type);

}  // namespace Vellora::Utils
