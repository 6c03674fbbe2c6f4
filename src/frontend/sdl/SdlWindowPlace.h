#pragma once
// Where the window opens: as the last session left it (kept in the preferences), on a display
// that is still there, never below the minimum size, and with its frame (title bar included)
// wholly inside the display's usable area.
#include "frontend/sdl/SdlFrontend.h"

namespace platform {

class Preferences;

struct WindowPlace {
  int x = 0, y = 0;  // SDL window positions (SDL_WINDOWPOS_CENTERED when there is none to keep)
  int width = 0, height = 0;
  bool fullscreen = false;
  bool centred = false;  // no remembered place: the window goes in the middle of the display
};

struct WindowArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// What the window manager adds around the window's drawing area.
struct WindowFrame {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// A frame the window manager has not told yet: a usual title bar and thin edges.
inline constexpr WindowFrame kGuessedFrame{32, 4, 4, 4};

// The place moved and, if need be, shrunk (keeping its shape, never below the minimum) so that the
// window and its frame lie inside `area`. A centred place is centred on `area`.
WindowPlace FitOnArea(WindowPlace place, const WindowArea& area, const WindowFrame& frame, int minWidth,
                      int minHeight);

// Needs SDL's video started: the remembered place is checked against the displays there are now.
WindowPlace PlaceWindow(const Preferences& prefs, const SdlFrontendOptions& options);

// The usable area (without task bars) of the display that shows most of the window.
WindowArea UsableAreaOf(SDL_Window* window);

}  // namespace platform
