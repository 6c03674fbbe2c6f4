// make-icons: writes the game's icon, as the window shows it, as the PNG files of an icon theme:
// OUTDIR/<N>x<N>/apps/NAME.png for every size N given.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "frontend/sdl/SdlIcon.h"

// Renders the window icon afresh at each requested size and saves it in that size's folder. Sizes
// are handled in order and the first failure ends the run, so files already written stay. It
// returns 2 for bad arguments and 1 for a failed write.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make-icons OUTDIR NAME SIZE...\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::string name = argv[2];
  for (int k = 3; k < argc; ++k) {
    char* end = nullptr;
    const long side = std::strtol(argv[k], &end, 10);
    // "48px" leaves end on the p and is refused; an empty argument parses as 0 and fails the lower
    // bound.
    if (*end != '\0' || side < 1 || side > 4096) {
      std::fprintf(stderr, "make-icons: not a size: %s\n", argv[k]);
      return 2;
    }
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    const std::filesystem::path folder = out / size / "apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    SDL_Surface* icon = platform::MakeWindowIcon(static_cast<int>(side));
    const std::filesystem::path file = folder / (name + ".png");
    const bool ok = icon && IMG_SavePNG(icon, file.c_str()) == 0;
    if (icon) SDL_FreeSurface(icon);
    if (!ok) {
      std::fprintf(stderr, "make-icons: cannot write %s: %s\n", file.c_str(), SDL_GetError());
      return 1;
    }
  }
  return 0;
}
