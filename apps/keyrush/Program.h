#pragma once
// Runs the game with parsed options: the window, or headless frames. Returns the exit code.
#include <iosfwd>

#include "CommandLine.h"

namespace Vellora::KeyRush {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr uint64_t kDefaultHeadlessFrames = 300;
// The demo's bound: start-up, the longest shipped song and its result, at 60 frames a second.
inline constexpr uint64_t kDemoFrameLimit = 60 * 180;
inline constexpr uint64_t kResultHoldFrames = 90;
// A battle's headless run ends by itself after ten minutes of real time at most.
inline constexpr uint64_t kBattleFrameLimit = 60 * 600;
// How long piped console input may keep a headless run going: ten minutes of frames.
inline constexpr uint64_t kConsoleFrameLimit = 60 * 600;

int RunProgram(const ProgramOptions& options, std::ostream& out, std::ostream& err);

}  // namespace Vellora::KeyRush
