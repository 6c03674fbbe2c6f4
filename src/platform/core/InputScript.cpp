/*
 * Turns script text into a list of events in time order and plays them into the engine. Parse cuts
 * each line into words, reads the time itself and leaves the rest to ReadEvent; the first line
 * that fails abandons the whole script. FeedUntil then walks the list with next_, which only moves
 * forward, so an event is handed over once however often it is called. It also remembers where
 * each finger is between calls, because a lift may come without a position.
 */
#include "platform/core/InputScript.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/KeyNames.h"
#include "platform/core/Screen.h"

namespace platform {
namespace {

// The whole word has to be a number: "1.5" passes, while "12px" leaves characters over and is
// refused. from_chars ignores the locale, so the decimal point is the same on every machine.
std::optional<double> Number(const std::string& word) {
  double v = 0;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, v);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

// One line's words after its time; an empty string, or why it cannot be read.
std::string ReadEvent(const std::vector<std::string>& w, InputScriptEvent& e) {
  if (w.empty()) return "no event after the time";
  const std::string& what = w[0];
  if (what == "key") {
    if (w.size() != 3 || (w[1] != "down" && w[1] != "up")) return "expected 'key down|up NAME'";
    auto key = KeyFromName(w[2]);
    if (!key) return "no key named '" + w[2] + "'";
    e.kind = InputScriptEvent::Kind::Key;
    e.key = *key;
    e.down = w[1] == "down";
    return "";
  }
  if (what == "touch") {
    if (w.size() < 3) return "expected 'touch down|move|up FINGER [X Y]'";
    if (w[1] == "down") e.phase = TouchPhase::Began;
    else if (w[1] == "move") e.phase = TouchPhase::Moved;
    else if (w[1] == "up") e.phase = TouchPhase::Ended;
    else return "expected 'touch down|move|up FINGER [X Y]'";
    auto finger = Number(w[2]);
    // Casting to int and comparing back refuses fractions: 1.5 becomes 1, which differs.
    if (!finger || *finger < 0 || *finger != static_cast<int>(*finger)) return "bad finger '" + w[2] + "'";
    e.kind = InputScriptEvent::Kind::Touch;
    e.finger = static_cast<int>(*finger);
    // Counting the words "touch", action and finger, five means a position follows and three means
    // none; four would be half a position.
    if (w.size() == 5) {
      auto x = Number(w[3]), y = Number(w[4]);
      if (!x || !y) return "bad position '" + w[3] + " " + w[4] + "'";
      e.canvas = Vec2{static_cast<float>(*x), static_cast<float>(*y)};
    } else if (w.size() != 3) {
      return "a position is two numbers";
    }
    // Only a lift may leave the position out, since FeedUntil can fall back on the finger's last
    // place.
    if (e.phase != TouchPhase::Ended && !e.canvas) return "touch " + w[1] + " needs a position";
    return "";
  }
  if (what == "wheel") {
    auto n = w.size() == 2 ? Number(w[1]) : std::nullopt;
    if (!n) return "expected 'wheel NOTCHES'";
    e.kind = InputScriptEvent::Kind::Wheel;
    e.wheel = static_cast<float>(*n);
    return "";
  }
  if (what == "focus") {
    if (w.size() != 2 || (w[1] != "lost" && w[1] != "gained")) return "expected 'focus lost|gained'";
    e.kind = InputScriptEvent::Kind::Focus;
    e.down = w[1] == "gained";
    return "";
  }
  if (what == "text") {
    if (w.size() < 2) return "expected 'text WORDS'";
    e.kind = InputScriptEvent::Kind::Text;
    // The words are joined again with single spaces, so a run of spaces in the script is typed as
    // one.
    for (size_t i = 1; i < w.size(); ++i) e.text += (i > 1 ? " " : "") + w[i];
    return "";
  }
  if (what == "pointer") {
    // The word count is checked before each Number call, so w[1] and w[2] are not read when they
    // are missing.
    auto x = w.size() == 3 ? Number(w[1]) : std::nullopt, y = w.size() == 3 ? Number(w[2]) : std::nullopt;
    if (!x || !y) return "expected 'pointer X Y'";
    e.kind = InputScriptEvent::Kind::Pointer;
    e.canvas = Vec2{static_cast<float>(*x), static_cast<float>(*y)};
    return "";
  }
  return "unknown event '" + what + "'";
}

}  // namespace

std::optional<InputScript> InputScript::Parse(const std::string& text, std::string* error) {
  InputScript script;
  std::istringstream lines(text);
  std::string line;
  double last = 0;
  // Blank and comment lines count too, so the number in an error matches the line in the file.
  for (int number = 1; std::getline(lines, line); ++number) {
    // The cut is made at the first '#' anywhere, even inside a text event, so a script cannot type
    // that character.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) continue;
    auto fail = [&](const std::string& why) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    InputScriptEvent e;
    auto time = Number(words[0]);
    if (!time || *time < 0) return fail("expected a time in seconds, not '" + words[0] + "'");
    // Equal times are allowed and keep their order in the file. FeedUntil stops at the first event
    // that is not due, so it relies on times never falling.
    if (*time < last) return fail("the time goes back");
    e.time = last = *time;
    words.erase(words.begin());
    if (std::string why = ReadEvent(words, e); !why.empty()) return fail(why);
    script.events_.push_back(e);
  }
  return script;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path.string();
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  auto script = Parse(text.str(), &why);
  if (!script && error) *error = path.string() + ": " + why;
  return script;
}

bool InputScript::FeedUntil(Engine& engine, double until) {
  Input& input = engine.input();
  const size_t first = next_;
  // The bound is inclusive: an event at 2.50 is fed when `until` is 2.50.
  for (; next_ < events_.size() && events_[next_].time <= until; ++next_) {
    const InputScriptEvent& e = events_[next_];
    switch (e.kind) {
      case InputScriptEvent::Kind::Key:
        input.PushKey(e.key, e.down, e.time);
        break;
      case InputScriptEvent::Kind::Touch: {
        Vec2 at = fingers_.count(e.finger) ? fingers_[e.finger] : Vec2{};
        // Scripts measure y from the top and the screen conversion from the bottom, so y is
        // flipped: 1500 on a canvas 1920 high becomes 420. Converting here rather than in Parse
        // uses the screen as it is when the event is fed.
        if (e.canvas) at = engine.screen().CanvasToScreen({e.canvas->x, Screen::kCanvasHeight - e.canvas->y});
        if (e.phase == TouchPhase::Ended)
          fingers_.erase(e.finger);
        else
          fingers_[e.finger] = at;
        input.PushTouch(e.finger, at, e.phase, e.time);
        break;
      }
      case InputScriptEvent::Kind::Wheel:
        input.PushWheel(e.wheel);
        break;
      case InputScriptEvent::Kind::Focus:
        // Focus goes straight to the engine and acts at once, whereas keys and touches fed in the
        // same call wait for the input's next BeginFrame.
        engine.SetApplicationPaused(!e.down);
        break;
      case InputScriptEvent::Kind::Text:
        input.PushText(e.text);
        break;
      case InputScriptEvent::Kind::Pointer:
        // ReadEvent accepts no pointer event without both coordinates, so `canvas` is set here.
        input.PushPointer(engine.screen().CanvasToScreen({e.canvas->x, Screen::kCanvasHeight - e.canvas->y}));
        break;
    }
  }
  return next_ != first;
}

}  // namespace platform
