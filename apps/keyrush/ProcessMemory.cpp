/*
 * Picks the resident size and its peak out of /proc/self/status; if that file cannot be opened,
 * both stay zero.
 */
#include "ProcessMemory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace Vellora::KeyRush {

ProcessMemory ReadProcessMemory() {
  ProcessMemory memory;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string key;
    int64_t kib = 0;
    // Skips lines whose second field is not a number.
    if (!(fields >> key >> kib)) continue;
    if (key == "VmRSS:") memory.residentKiB = kib;
    if (key == "VmHWM:") memory.peakResidentKiB = kib;
  }
  return memory;
}

}  // namespace Vellora::KeyRush
