/*
 * Finds the content folder from the program's own path, falling back to a folder fixed at build
 * time when that path is unknown or has none beside it.
 */
#include "platform/core/ShippedContent.h"

#include <system_error>

namespace platform {

std::filesystem::path ShippedContentFor(const std::filesystem::path& program) {
  std::error_code ec;
  if (!program.empty()) {
    const std::filesystem::path installed =
        (program.parent_path() / KEYRUSH_INSTALLED_ASSETS_FROM_BIN).lexically_normal();
    // With the error_code overload a failed lookup counts as absent instead of throwing.
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return KEYRUSH_DEFAULT_ASSETS;
}

std::filesystem::path DefaultAssetsPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ShippedContentFor(ec ? std::filesystem::path() : self);
}

}  // namespace platform
