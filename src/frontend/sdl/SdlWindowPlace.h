#pragma once
// Where the window opens: as the last session left it (kept in the preferences), on a display
// that is still there, and never below the minimum size.
#include "frontend/sdl/SdlFrontend.h"

namespace platform {

class Preferences;

struct WindowPlace {
  int x = 0, y = 0;  // SDL window positions (SDL_WINDOWPOS_CENTERED when there is none to keep)
  int width = 0, height = 0;
  bool fullscreen = false;
};

// Needs SDL's video started: the remembered place is checked against the displays there are now.
WindowPlace PlaceWindow(const Preferences& prefs, const SdlFrontendOptions& options);

}  // namespace platform
