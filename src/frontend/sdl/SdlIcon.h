#pragma once
// The window's icon, drawn here so it needs no file: a violet rounded square with four lanes and
// a tile about to be hit.
struct SDL_Surface;

namespace platform {

// A new `side` x `side` RGBA surface (the caller frees it), or null when SDL cannot make one. The
// picture is laid out on a 64-unit square and drawn at any size with one-pixel soft edges, so the
// installed icon files are the same picture as the window's.
SDL_Surface* MakeWindowIcon(int side = 64);

}  // namespace platform
