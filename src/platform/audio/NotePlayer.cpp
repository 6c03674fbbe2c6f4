/*
 * Picks a sound font by testing which candidate paths are regular files, without opening them or
 * checking their content.
 */
#include "platform/audio/NotePlayer.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string FindSoundFont(const std::string& setting) {
  // With an error_code a lookup that fails counts as "not a file" instead of throwing.
  std::error_code ec;
  if (!setting.empty()) return std::filesystem::is_regular_file(setting, ec) ? setting : std::string();
  for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                           "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
    if (std::filesystem::is_regular_file(path, ec)) return path;
  return {};
}

}  // namespace platform
