#include "frontend/sdl/SdlWindowPlace.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/storage/Preferences.h"

namespace platform {
namespace {

WindowArea UsableArea(int display) {
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(display, &r) != 0 && SDL_GetDisplayBounds(display, &r) != 0) return {};
  return {r.x, r.y, r.w, r.h};
}

// The display a remembered place shows at least a corner of the title bar on, or -1.
int DisplayShowing(int x, int y, int width) {
  const int displays = SDL_GetNumVideoDisplays();
  for (int i = 0; i < displays; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    const SDL_Rect bar{x, y, std::max(width, 1), 32};
    SDL_Rect inside{};
    if (SDL_IntersectRect(&bar, &r, &inside) && inside.w >= 64 && y >= r.y) return i;
  }
  return -1;
}

// `value` in [low, high]; at `low` when the range is empty.
int Within(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

WindowPlace FitOnArea(WindowPlace p, const WindowArea& area, const WindowFrame& f, int minWidth, int minHeight) {
  if (area.width <= 0 || area.height <= 0 || p.width <= 0 || p.height <= 0) return p;
  const int roomW = area.width - f.left - f.right, roomH = area.height - f.top - f.bottom;
  const double shrink = std::min({1.0, static_cast<double>(roomW) / p.width, static_cast<double>(roomH) / p.height});
  if (shrink < 1.0) {
    const double aspect = static_cast<double>(p.width) / p.height;
    int h = std::max(static_cast<int>(std::floor(p.height * shrink + 1e-6)), minHeight);
    int w = std::max(static_cast<int>(std::floor(h * aspect)), minWidth);
    // The minimum's own shape may differ from the window's: both sides stay at or above theirs.
    if (w > roomW && w > minWidth) w = std::max(roomW, minWidth);
    p.width = w;
    p.height = h;
  }
  const int lowX = area.x + f.left, highX = area.x + area.width - f.right - p.width;
  const int lowY = area.y + f.top, highY = area.y + area.height - f.bottom - p.height;
  if (p.x == static_cast<int>(SDL_WINDOWPOS_CENTERED) || p.y == static_cast<int>(SDL_WINDOWPOS_CENTERED)) {
    p.x = area.x + f.left + (roomW - p.width) / 2;
    p.y = area.y + f.top + (roomH - p.height) / 2;
  }
  p.x = Within(p.x, lowX, highX);
  p.y = Within(p.y, lowY, highY);
  return p;
}

WindowPlace PlaceWindow(const Preferences& prefs, const SdlFrontendOptions& o) {
  WindowPlace p{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, o.fullscreen};
  int display = 0;
  if (o.restoreWindow) {
    using F = SdlFrontend;
    if (prefs.HasKey(F::kPrefWidth) && prefs.HasKey(F::kPrefHeight)) {
      p.width = prefs.GetInt(F::kPrefWidth, o.width);
      p.height = prefs.GetInt(F::kPrefHeight, o.height);
    }
    if (prefs.HasKey(F::kPrefX) && prefs.HasKey(F::kPrefY)) {
      const int x = prefs.GetInt(F::kPrefX), y = prefs.GetInt(F::kPrefY);
      if (const int shown = DisplayShowing(x, y, p.width); shown >= 0) {
        display = shown;
        p.x = x;
        p.y = y;
      }
    }
    p.fullscreen = p.fullscreen || prefs.GetInt(F::kPrefFullscreen, 0) == 1;
  }
  // A damaged or hand-edited preference never makes a window too small to use or absurdly big.
  p.width = std::clamp(p.width, std::max(1, o.minWidth), 16384);
  p.height = std::clamp(p.height, std::max(1, o.minHeight), 16384);
  // A size asked for on the command line is kept as it stands.
  if (!o.restoreWindow) return p;
  p.centred = p.x == static_cast<int>(SDL_WINDOWPOS_CENTERED);
  return FitOnArea(p, UsableArea(display), kGuessedFrame, o.minWidth, o.minHeight);
}

WindowArea UsableAreaOf(SDL_Window* window) {
  const int display = SDL_GetWindowDisplayIndex(window);
  return UsableArea(display < 0 ? 0 : display);
}

}  // namespace platform
