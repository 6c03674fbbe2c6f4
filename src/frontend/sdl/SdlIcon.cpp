#include "frontend/sdl/SdlIcon.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr float kUnits = 64;  // the side of the layout square

// Coverage of point (x, y) by a rounded rectangle, with a soft edge one output pixel wide
// (`pixel` is the size of one output pixel in layout units).
float RoundedCover(float x, float y, float left, float top, float right, float bottom, float radius, float pixel) {
  const float cx = std::clamp(x, left + radius, right - radius);
  const float cy = std::clamp(y, top + radius, bottom - radius);
  const float d = std::hypot(x - cx, y - cy) - radius;
  return std::clamp(0.5f - d / pixel, 0.f, 1.f);
}

// Coverage of a line `halfWidth` layout units either side of its centre, `distance` away.
float LineCover(float distance, float halfWidth, float pixel) {
  return std::clamp((halfWidth - std::abs(distance)) / pixel + 0.5f, 0.f, 1.f);
}

}  // namespace

SDL_Surface* MakeWindowIcon(int side) {
  if (side <= 0) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  const float pixel = kUnits / static_cast<float>(side);
  auto* px = static_cast<Uint8*>(s->pixels);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const float fx = (static_cast<float>(x) + 0.5f) * pixel, fy = (static_cast<float>(y) + 0.5f) * pixel;
      // Violet at the top to deep blue at the bottom, as the game's backdrop.
      const float t = fy / kUnits;
      float r = 0x3b + (0x0b - 0x3b) * t, g = 0x1f + (0x0f - 0x1f) * t, b = 0x6e + (0x26 - 0x6e) * t;
      // Lane dividers.
      if (fy > 8 && fy < 56)
        for (int k = 1; k < 4; ++k) {
          const float divider = LineCover(fx - 4 - 14.f * static_cast<float>(k), 1.f, pixel);
          r += (0x6a - r) * divider, g += (0x6a - g) * divider, b += (0x6a - b) * divider;
        }
      // A tile in the second lane and the touch line under it.
      const float tile = RoundedCover(fx, fy, 19, 14, 31, 40, 2.5f, pixel);
      r += (0xf4 - r) * tile, g += (0xf1 - g) * tile, b += (0xff - b) * tile;
      const float line = LineCover(fy - 46, 1.f, pixel) * (fx > 6 && fx < 58 ? 1.f : 0.f);
      r += (0x37 - r) * line, g += (0xd6 - g) * line, b += (0xff - b) * line;
      // A pink tile about to be hit in the fourth lane.
      const float hit = RoundedCover(fx, fy, 47, 30, 59, 52, 2.5f, pixel);
      r += (0xff - r) * hit, g += (0x4f - g) * hit, b += (0x8b - b) * hit;
      const float alpha = RoundedCover(fx, fy, 1, 1, 63, 63, 12, pixel);
      Uint8* p = px + y * s->pitch + x * 4;
      p[0] = static_cast<Uint8>(std::lround(r));
      p[1] = static_cast<Uint8>(std::lround(g));
      p[2] = static_cast<Uint8>(std::lround(b));
      p[3] = static_cast<Uint8>(std::lround(255 * alpha));
    }
  return s;
}

}  // namespace platform
