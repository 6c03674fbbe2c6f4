#pragma once
// Where the content the game ships (fonts, resources, songs) is found when --assets names none.
#include <filesystem>

namespace platform {

// For an installed program, <prefix>/bin/keyrush, the content beside it in <prefix>/share/keyrush
// when that folder is there; otherwise the build's own assets folder, so a program run from the
// checkout's build tree reads the checkout.
std::filesystem::path ShippedContentFor(const std::filesystem::path& program);

// ShippedContentFor the running binary (/proc/self/exe), so an installed tree still finds its
// content after it has been moved to another folder.
std::filesystem::path DefaultAssetsPath();

}  // namespace platform
