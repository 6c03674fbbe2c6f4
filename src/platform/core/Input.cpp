#include "platform/core/Input.h"

#include <algorithm>

namespace platform {

void Input::PushTouch(int fingerId, Vec2 p, TouchPhase phase, double time) {
  touchEvents_.push_back({fingerId, p, phase, time});
}

void Input::PushKey(Key key, bool down, double time) { keyEvents_.push_back({key, down, time}); }

void Input::PushText(std::string utf8) { pendingText_ += utf8; }

void Input::BeginFrame(double frameTime) {
  frameTime_ = frameTime;
  // Events pushed without a time happened, as far as anyone knows, at this frame; one held back
  // for the next frame keeps the time it got here.
  auto stamp = [frameTime](double t) { return t < 0 ? frameTime : t; };
  for (TouchEvent& e : touchEvents_) e.time = stamp(e.time);
  for (KeyEvent& e : keyEvents_) e.time = stamp(e.time);
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  // A touch that begins and ends between two frames still shows as Began in one frame and Ended in
  // the next, so quick taps are never lost.
  std::vector<TouchEvent> later;
  for (const TouchEvent& e : touchEvents_) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.fingerId; });
    if (e.phase == TouchPhase::Began) {
      if (it != touches_.end()) {
        later.push_back(e);
        continue;
      }
      touches_.push_back({e.fingerId, e.position, {}, TouchPhase::Began, e.time});
      continue;
    }
    if (it == touches_.end()) continue;  // no such finger down
    if (it->phase == TouchPhase::Began && e.phase != TouchPhase::Moved) {
      later.push_back(e);
      continue;
    }
    if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) {
      later.push_back(e);
      continue;
    }
    it->deltaPosition = it->deltaPosition + (e.position - it->position);
    it->position = e.position;
    if (e.phase == TouchPhase::Moved) {
      if (it->phase != TouchPhase::Began) {
        it->phase = TouchPhase::Moved;
        it->time = e.time;
      }
    } else {
      it->phase = e.phase;
      it->time = e.time;
    }
  }
  touchEvents_ = std::move(later);

  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(up_), std::end(up_), false);
  std::fill(std::begin(keyTime_), std::end(keyTime_), frameTime);
  std::vector<KeyEvent> laterKeys;
  for (const KeyEvent& e : keyEvents_) {
    size_t i = Index(e.key);
    // A press and release between two frames: down now, up in the next frame.
    if ((e.down && up_[i]) || (!e.down && down_[i])) {
      laterKeys.push_back(e);
      continue;
    }
    if (e.down && !held_[i]) {
      down_[i] = true;
      altAtDown_[i] = held_[Index(Key::Alt)];
      keyTime_[i] = e.time;
    }
    if (!e.down && held_[i]) {
      up_[i] = true;
      keyTime_[i] = e.time;
    }
    held_[i] = e.down;
  }
  keyEvents_ = std::move(laterKeys);
  wheel_ = pendingWheel_;
  pendingWheel_ = 0;
  text_ = std::move(pendingText_);
  pendingText_.clear();
}

void Input::Reset() { *this = Input(); }

}  // namespace platform
