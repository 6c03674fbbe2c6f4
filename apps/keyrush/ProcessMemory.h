#pragma once
// This process's memory as the kernel counts it, for reports on long sessions.
#include <cstdint>

namespace Vellora::KeyRush {

struct ProcessMemory {
  int64_t residentKiB = 0;      // now
  int64_t peakResidentKiB = 0;  // the most since the process started
};

// Zeros where the system does not say (no /proc).
ProcessMemory ReadProcessMemory();

}  // namespace Vellora::KeyRush
