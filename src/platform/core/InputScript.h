#pragma once
// Timed input read from a text file, fed to the engine through the same calls the devices use, so
// a script drives the game as a player would, in a window or headless. One event a line:
//
//   2.50 key down Space          keys by name (see KeyNames.h)
//   2.55 key up Space
//   3.10 touch down 0 540 1500   finger 0 at x 540, y 1500 of the 1080 x 1920 canvas, from the top-left
//   3.15 touch move 0 540 1400
//   3.20 touch up 0              (a position may follow; else where the finger last was)
//   4.00 wheel -1                mouse wheel notches, positive away from the player
//   6.00 focus lost              the window loses focus (the game pauses) / "focus gained"
//
// Times are seconds since start-up and must not go back; '#' starts a comment. Keys and touches
// carry their line's time as the moment they happened.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Input.h"
#include "platform/core/Math.h"

namespace platform {

class Engine;

struct InputScriptEvent {
  enum class Kind { Key, Touch, Wheel, Focus, Text, Pointer };
  double time = 0;
  Kind kind = Kind::Key;
  Key key = Key::Unknown;
  bool down = false;  // key down, or focus gained
  int finger = 0;
  TouchPhase phase = TouchPhase::Began;
  std::optional<Vec2> canvas;  // from the top-left of the canvas
  float wheel = 0;
  std::string text;  // typed text
};

class InputScript {
 public:
  // Null with "line N: why" in `error` when a line cannot be read.
  static std::optional<InputScript> Parse(const std::string& text, std::string* error = nullptr);
  static std::optional<InputScript> Load(const std::filesystem::path& path, std::string* error = nullptr);

  // Hands every event due by `until` (seconds since start-up) to the engine's input. Front ends
  // call it before each frame with the time that frame will have reached. True when it fed any.
  bool FeedUntil(Engine& engine, double until);

  const std::vector<InputScriptEvent>& events() const { return events_; }
  bool done() const { return next_ >= events_.size(); }
  // The time of the next event still to feed, if any.
  std::optional<double> nextTime() const {
    return done() ? std::nullopt : std::optional<double>(events_[next_].time);
  }
  // The time of the last event (0 for an empty script).
  double endTime() const { return events_.empty() ? 0 : events_.back().time; }

 private:
  std::vector<InputScriptEvent> events_;
  size_t next_ = 0;
  std::map<int, Vec2> fingers_;  // screen positions of fingers down
};

}  // namespace platform
