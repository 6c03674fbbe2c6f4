#pragma once
// The window's icon, drawn here so it needs no file: a violet rounded square with four lanes and
// a tile about to be hit.
struct SDL_Surface;

namespace platform {

// A new 64 x 64 RGBA surface (the caller frees it), or null when SDL cannot make one.
SDL_Surface* MakeWindowIcon();

}  // namespace platform
