#pragma once
// Touches, keys, the back key and text typed, as game code reads them during a frame.
// Front ends push OS events at any time; the engine applies them at the start of the next frame.
// Every event carries the moment it happened, in seconds on the engine's real-time clock
// (Time::realtimeSinceStartup): the play screen judges a press at that moment, not at the frame
// that handles it. An event pushed without a time gets the time of the frame that applies it.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;       // screen pixels, origin at the bottom-left
  Vec2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
  // When the event that gave this touch its phase happened (real-time seconds).
  double time = 0;
};

enum class Key {
  Unknown, Escape, Return, Space, Backspace, Tab, Delete, Backquote,
  Left, Right, Up, Down, Home, End, PageUp, PageDown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Alt, Shift,  // either side
  Semicolon, Comma, Period, Slash, Quote, Minus, Equals, LeftBracket, RightBracket, Backslash,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  Count
};

class Input {
 public:
  // Event side, for front ends and scripted tests.
  static constexpr double kFrameTime = -1;  // "stamp it with the frame that applies it"
  void PushTouch(int fingerId, Vec2 screenPosition, TouchPhase phase, double time = kFrameTime);
  void PushKey(Key key, bool down, double time = kFrameTime);
  void PushText(std::string utf8);
  // Mouse wheel notches, positive away from the player (scroll up).
  void PushWheel(float notches) { pendingWheel_ += notches; }
  // Where the mouse pointer rests over the window (screen pixels, origin at the bottom-left), with
  // or without a button down; nullopt when it left the window.
  void PushPointer(std::optional<Vec2> screenPosition) { pointer_ = screenPosition; }

  // Frame side.
  // Engine: apply what was pushed since the last frame; `frameTime` is the real time the frame
  // stands for, given to events pushed without one.
  void BeginFrame(double frameTime = 0);
  double frameTime() const { return frameTime_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }
  const std::vector<Touch>& touches() const { return touches_; }
  bool GetKey(Key key) const { return held_[Index(key)]; }
  bool GetKeyDown(Key key) const { return down_[Index(key)]; }
  bool GetKeyUp(Key key) const { return up_[Index(key)]; }
  // The key went down in this frame while Alt was held, however soon Alt was let go after it.
  bool GetKeyDownWithAlt(Key key) const { return down_[Index(key)] && altAtDown_[Index(key)]; }
  // When the key went down or up in this frame (real-time seconds); the frame's time otherwise.
  double GetKeyTime(Key key) const { return keyTime_[Index(key)]; }
  // The device's back key; Escape on a desktop.
  bool backKeyDown() const { return GetKeyDown(Key::Escape); }
  // Text typed during this frame.
  const std::string& textThisFrame() const { return text_; }
  // Wheel notches turned during this frame.
  float wheelThisFrame() const { return wheel_; }
  // The mouse pointer over the window (hovering counts); nullopt without a mouse or outside.
  const std::optional<Vec2>& pointerPosition() const { return pointer_; }
  void Reset();

 private:
  static size_t Index(Key k) { return static_cast<size_t>(k); }
  struct TouchEvent {
    int fingerId;
    Vec2 position;
    TouchPhase phase;
    double time;
  };
  struct KeyEvent {
    Key key;
    bool down;
    double time;
  };
  std::vector<Touch> touches_;
  std::vector<TouchEvent> touchEvents_;
  std::vector<KeyEvent> keyEvents_;
  std::string pendingText_, text_;
  float pendingWheel_ = 0, wheel_ = 0;
  std::optional<Vec2> pointer_;
  bool held_[static_cast<size_t>(Key::Count)] = {};
  bool down_[static_cast<size_t>(Key::Count)] = {};
  bool up_[static_cast<size_t>(Key::Count)] = {};
  bool altAtDown_[static_cast<size_t>(Key::Count)] = {};
  double keyTime_[static_cast<size_t>(Key::Count)] = {};
  double frameTime_ = 0;
};

}  // namespace platform
