#include "frontend/sdl/SdlWindowPlace.h"

#include <SDL.h>

#include <algorithm>

#include "platform/storage/Preferences.h"

namespace platform {
namespace {

// A remembered place still shows at least a corner of the title bar on some display.
bool OnSomeDisplay(int x, int y, int width) {
  const int displays = SDL_GetNumVideoDisplays();
  for (int i = 0; i < displays; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    const SDL_Rect bar{x, y, std::max(width, 1), 32};
    SDL_Rect inside{};
    if (SDL_IntersectRect(&bar, &r, &inside) && inside.w >= 64 && y >= r.y) return true;
  }
  return false;
}

}  // namespace

WindowPlace PlaceWindow(const Preferences& prefs, const SdlFrontendOptions& o) {
  WindowPlace p{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, o.fullscreen};
  if (o.restoreWindow) {
    using F = SdlFrontend;
    if (prefs.HasKey(F::kPrefWidth) && prefs.HasKey(F::kPrefHeight)) {
      p.width = prefs.GetInt(F::kPrefWidth, o.width);
      p.height = prefs.GetInt(F::kPrefHeight, o.height);
    }
    if (prefs.HasKey(F::kPrefX) && prefs.HasKey(F::kPrefY)) {
      const int x = prefs.GetInt(F::kPrefX), y = prefs.GetInt(F::kPrefY);
      if (OnSomeDisplay(x, y, p.width)) {
        p.x = x;
        p.y = y;
      }
    }
    p.fullscreen = p.fullscreen || prefs.GetInt(F::kPrefFullscreen, 0) == 1;
  }
  // A damaged or hand-edited preference never makes a window too small to use or absurdly big.
  p.width = std::clamp(p.width, std::max(1, o.minWidth), 16384);
  p.height = std::clamp(p.height, std::max(1, o.minHeight), 16384);
  return p;
}

}  // namespace platform
