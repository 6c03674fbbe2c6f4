/*
 * Turns one SDL event at a time into calls on the engine's Input and returns window and
 * application changes as effects. Translate is the way in; touches and keys carry the time its
 * caller passes. The held mouse button and the map of held fingers last between calls, so a
 * contact's events must come in order: a move or release counts as touch only after its press.
 * CancelAll empties that state.
 */
#include "frontend/sdl/SdlInput.h"

#include <SDL_touch.h>

#include <algorithm>

namespace platform {

// The ranges map by offset, which needs Key to list those values in SDL's order without gaps:
// SDLK_c is SDLK_a + 2 and becomes Key::A + 2. Keypad 0 comes after keypad 9 in SDL's codes, hence
// its own case.
Key KeyFromSdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (key - SDLK_F1));
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<Key>(static_cast<int>(Key::Keypad1) + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_AC_BACK: return Key::Escape;  // a phone's back key
    case SDLK_RETURN: return Key::Return;
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_SPACE: return Key::Space;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_BACKQUOTE: return Key::Backquote;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_LALT:
    case SDLK_RALT: return Key::Alt;
    case SDLK_KP_0: return Key::Keypad0;
    case SDLK_SEMICOLON: return Key::Semicolon;
    case SDLK_COMMA: return Key::Comma;
    case SDLK_PERIOD: return Key::Period;
    case SDLK_SLASH: return Key::Slash;
    case SDLK_QUOTE: return Key::Quote;
    case SDLK_MINUS: return Key::Minus;
    case SDLK_EQUALS: return Key::Equals;
    case SDLK_LEFTBRACKET: return Key::LeftBracket;
    case SDLK_RIGHTBRACKET: return Key::RightBracket;
    case SDLK_BACKSLASH: return Key::Backslash;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    default: return Key::Unknown;
  }
}

namespace {

// The centre of the pixel the mouse is on, measured from the bottom-left.
Vec2 MousePoint(int x, int y, int windowHeight) {
  // SDL counts rows from the top: in a window 960 high, row 0 gives 959.5 and row 959 gives 0.5.
  return {static_cast<float>(x) + 0.5f, static_cast<float>(windowHeight - y) - 0.5f};
}

// SDL gives finger positions as fractions from the top-left: (0.5, 0.25) in a 540 x 960 window
// becomes (270, 720).
Vec2 TouchPoint(float x, float y, int windowWidth, int windowHeight) {
  return {x * static_cast<float>(windowWidth), (1 - y) * static_cast<float>(windowHeight)};
}

}  // namespace

// Gives the id of a held finger, or -1 for an unknown one unless `create` is set. A new finger
// takes the lowest unused id: with 1 and 3 held, it gets 2.
int SdlInputTranslator::FingerFor(SDL_FingerID id, bool create) {
  if (auto it = fingers_.find(id); it != fingers_.end()) return it->second.id;
  if (!create) return -1;
  int free = 1;
  // The map is ordered by SDL's id, not ours, so passes repeat until one finds no clash: with 2
  // stored before 1, the first ends at 2, the second at 3, and the third confirms 3.
  for (bool taken = true; taken;) {
    taken = false;
    for (auto& [sdlId, f] : fingers_)
      if (f.id == free) {
        taken = true;
        ++free;
      }
  }
  fingers_[id] = {free, {}};
  return free;
}

// With frameTime 5.0 and span 0.016, an event 10 ms old lands at 4.990 and one 50 ms old at 4.984.
double SdlInputTranslator::EventTime(uint32_t eventTicks, uint32_t nowTicks, double frameTime, double span) {
  // The difference as a signed count is right across the tick counter's wrap; an event that came
  // in while the queue was being read is "now".
  const double age = static_cast<double>(static_cast<int32_t>(nowTicks - eventTicks)) / 1000.0;
  // A negative span counts as 0, since std::clamp needs its upper bound no lower than its lower
  // one.
  return frameTime - std::clamp(age, 0.0, std::max(span, 0.0));
}

// Each contact is cancelled at its last stored position. With the state cleared, a second call
// sends nothing, as when a window is minimised after losing focus.
void SdlInputTranslator::CancelAll(Input& input, double time) {
  if (mouseDown_) input.PushTouch(kMouseFinger, mousePosition_, TouchPhase::Canceled, time);
  mouseDown_ = false;
  for (auto& [sdlId, f] : fingers_) input.PushTouch(f.id, f.position, TouchPhase::Canceled, time);
  fingers_.clear();
}

SdlEventEffects SdlInputTranslator::Translate(const SDL_Event& e, int windowWidth, int windowHeight, Input& input,
                                              double time) {
  // `paused` stays empty unless the event speaks of it, so an ordinary event neither pauses nor
  // resumes.
  SdlEventEffects out;
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      out.quit = true;
      break;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches arrive as finger events too; the mouse copies SDL makes of them would double them.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      Vec2 p = MousePoint(e.button.x, e.button.y, windowHeight);
      if (e.type == SDL_MOUSEBUTTONDOWN && !mouseDown_) {
        mouseDown_ = true;
        mousePosition_ = p;
        input.PushTouch(kMouseFinger, p, TouchPhase::Began, time);
      } else if (e.type == SDL_MOUSEBUTTONUP && mouseDown_) {
        mouseDown_ = false;
        input.PushTouch(kMouseFinger, p, TouchPhase::Ended, time);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      // The pointer is reported with the button up too; only a held button makes the motion a
      // touch.
      input.PushPointer(MousePoint(e.motion.x, e.motion.y, windowHeight));
      if (!mouseDown_) break;
      mousePosition_ = MousePoint(e.motion.x, e.motion.y, windowHeight);
      input.PushTouch(kMouseFinger, mousePosition_, TouchPhase::Moved, time);
      break;

    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // made up from the mouse, already a finger 0
      Vec2 p = TouchPoint(e.tfinger.x, e.tfinger.y, windowWidth, windowHeight);
      if (e.type == SDL_FINGERDOWN) {
        // A repeated press of a held finger is ignored, so each contact begins once.
        if (FingerFor(e.tfinger.fingerId, false) >= 0) break;
        int id = FingerFor(e.tfinger.fingerId, true);
        fingers_[e.tfinger.fingerId].position = p;
        input.PushTouch(id, p, TouchPhase::Began, time);
        break;
      }
      int id = FingerFor(e.tfinger.fingerId, false);
      // No press is on record, for instance because CancelAll ended the contact first.
      if (id < 0) break;
      if (e.type == SDL_FINGERMOTION) {
        fingers_[e.tfinger.fingerId].position = p;
        input.PushTouch(id, p, TouchPhase::Moved, time);
      } else {
        // Frees the id for the next finger; `id` was copied out beforehand.
        fingers_.erase(e.tfinger.fingerId);
        input.PushTouch(id, p, TouchPhase::Ended, time);
      }
      break;
    }

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      Key k = KeyFromSdl(e.key.keysym.sym);
      if (k != Key::Unknown) input.PushKey(k, e.type == SDL_KEYDOWN, time);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      float notches = static_cast<float>(e.wheel.y);
      // A flipped wheel reports its sign reversed, so 2 becomes -2 here.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches != 0) input.PushWheel(notches);
      break;
    }
    case SDL_DROPFILE:
      if (e.drop.file) {
        // The path is copied first because SDL leaves freeing the string to whoever receives the
        // event.
        out.droppedFiles.emplace_back(e.drop.file);
        SDL_free(e.drop.file);
      }
      break;

    case SDL_TEXTINPUT:
      input.PushText(e.text.text);
      break;

    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_LEAVE:
          input.PushPointer(std::nullopt);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          CancelAll(input, time);
          out.paused = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.paused = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.newWidth = e.window.data1;
          out.newHeight = e.window.data2;
          out.windowChanged = true;
          break;
        case SDL_WINDOWEVENT_MOVED:
          out.windowChanged = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          // Minimised without losing focus first (some desktops): the game pauses all the same.
          CancelAll(input, time);
          out.paused = true;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          out.quit = true;
          break;
        default:
          break;
      }
      break;

    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      CancelAll(input, time);
      out.paused = true;
      break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      out.paused = false;
      break;
    default:
      break;
  }
  return out;
}

}  // namespace platform
