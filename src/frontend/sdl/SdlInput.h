#pragma once
// SDL events -> engine input. The left mouse button is finger 0; SDL touch fingers get the small
// ids 1, 2, ... for as long as they are down. Screen positions are window pixels with the origin
// at the bottom-left. Window and application events come back as effects for the front end.
#include <SDL_events.h>

#include <cstdint>
#include <map>
#include <optional>

#include <string>
#include <vector>

#include "platform/core/Input.h"

namespace platform {

struct SdlEventEffects {
  bool quit = false;
  std::optional<bool> paused;   // application pause (true) or resume (false)
  std::optional<int> newWidth;  // the window changed size
  std::optional<int> newHeight;
  bool windowChanged = false;  // moved or resized: worth remembering
  std::vector<std::string> droppedFiles;  // paths of files dropped on the window
};

Key KeyFromSdl(SDL_Keycode key);

class SdlInputTranslator {
 public:
  static constexpr int kMouseFinger = 0;

  // `windowWidth` and `windowHeight` are the window's size in the units of its mouse events;
  // `time` is when the event happened on the engine's real-time clock (see EventTime).
  SdlEventEffects Translate(const SDL_Event& event, int windowWidth, int windowHeight, Input& input,
                            double time = Input::kFrameTime);

  // An event's moment on the engine's real-time clock: the frame about to run stands for
  // `frameTime` and for SDL's tick count `nowTicks`; an event's age is kept within the `span` of
  // that frame, since SDL's ticks are whole milliseconds and an event cannot be older than the
  // frame that collects it.
  static double EventTime(uint32_t eventTicks, uint32_t nowTicks, double frameTime, double span);

  bool mouseDown() const { return mouseDown_; }
  int fingersDown() const { return static_cast<int>(fingers_.size()); }

 private:
  // Ends every contact, as when the window loses focus in the middle of a press.
  void CancelAll(Input& input, double time);
  int FingerFor(SDL_FingerID id, bool create);

  bool mouseDown_ = false;
  Vec2 mousePosition_;
  struct Finger {
    int id;
    Vec2 position;
  };
  std::map<SDL_FingerID, Finger> fingers_;
};

}  // namespace platform
