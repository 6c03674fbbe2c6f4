#pragma once
// Screenshots: the pixels of a render target as a PNG file.
#include <string>

struct SDL_Renderer;

namespace platform {

// Reads the renderer's current target and writes it to `path` through a temporary file in the same
// folder, so a half-written screenshot never replaces a whole one. False, with a log line, on failure.
bool SaveRenderTargetPng(SDL_Renderer* renderer, const std::string& path);

}  // namespace platform
