/*
 * Reads the render target into an RGBA surface, makes it opaque and saves it under a temporary
 * name that is then renamed to the final path. Each failure is logged and returns false.
 */
#include "frontend/sdl/SdlPng.h"

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"

namespace platform {

bool SaveRenderTargetPng(SDL_Renderer* renderer, const std::string& path) {
  int w = 0, h = 0;
  if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
    Log::Error("Screenshot failed, no render target: " + path);
    return false;
  }
  // RGBA32 means the byte order R, G, B, A on any machine, which is why alpha sits at offset 3
  // below.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    Log::Error(std::string("Screenshot failed: ") + SDL_GetError());
    return false;
  }
  bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) == 0;
  if (ok) {
    // Screens are opaque, whatever alpha the back buffer kept.
    auto* bytes = static_cast<Uint8*>(surface->pixels);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bytes[y * surface->pitch + x * 4 + 3] = 255;
    // The process id keeps two running instances from writing to the same temporary file.
    std::string temp = path + ".tmp-" + std::to_string(getpid());
    ok = IMG_SavePNG(surface, temp.c_str()) == 0;
    std::error_code ec;
    if (ok) {
      std::filesystem::rename(temp, path, ec);
      ok = !ec;
    }
    if (!ok) {
      // Errors go into ec instead of being thrown, so the surface is still freed below.
      std::filesystem::remove(temp, ec);
      Log::Error("Screenshot failed, cannot write " + path);
    }
  } else {
    Log::Error(std::string("Screenshot failed: ") + SDL_GetError());
  }
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace platform
