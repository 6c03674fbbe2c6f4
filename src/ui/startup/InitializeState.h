#pragma once
// The start-up stages, as indexes into the stage flags.
#include <cstdint>

namespace Vellora::KeyRush {

enum class InitializeState : int32_t {
  GameStarted = 0,
  GameVersions = 1,
  GameConfigs = 2,
  GameLocalization = 3,
  UserData = 4,
  GameStates = 5,
  GameStoreData = 6,
  END = 7,
};

inline constexpr int NUM_INITIALIZE_STEP = static_cast<int>(InitializeState::END);

// "GameStarted", "GameVersions", ... ; "END" for anything else.
const char* InitializeStateName(InitializeState state);

}  // namespace Vellora::KeyRush
