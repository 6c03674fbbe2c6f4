#pragma once
// Screenshots: the pixels of a render target as a PNG file.
#include <string>

struct SDL_Renderer;

namespace platform {

class Storage;

// Reads the renderer's current target, encodes it in memory and writes it to `path` (a relative
// one from the current folder) through the storage's atomic writer, so a half-written screenshot
// never replaces a whole one. False, with a log line, on failure.
bool SaveRenderTargetPng(SDL_Renderer* renderer, const Storage& storage, const std::string& path);

}  // namespace platform
