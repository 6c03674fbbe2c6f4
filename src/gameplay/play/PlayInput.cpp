#include "gameplay/play/PlayInput.h"

#include <algorithm>
#include <cmath>

#include "app/data/GameManager.h"
#include "app/input/LaneKeyMap.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/play/OnSNote.h"
#include "platform/core/Input.h"
#include "platform/core/KeyNames.h"
#include "platform/core/Node.h"
#include "platform/core/Time.h"
#include "platform/render/Label.h"
#include "platform/scene/Camera.h"
#include "ui/stack/SSSceneManager.h"

namespace Uni {
namespace {

using platform::Key;

// The player's four, then the arrows.
std::array<Key, 8> LaneKeySet() {
  const std::array<Key, 4> chosen = Vellora::KeyRush::LaneKeyMap::Keys();
  return {chosen[0], chosen[1], chosen[2], chosen[3], Key::Left, Key::Down, Key::Up, Key::Right};
}

}  // namespace

// ---- keys ----

int LaneKeys::LaneOf(Key key) {
  const std::array<Key, 8> keys = LaneKeySet();
  for (int i = 0; i < 8; ++i)
    if (keys[static_cast<size_t>(i)] == key) return i % 4;
  return -1;
}

// The keys may have changed on the settings panel while the screen was away.
void LaneKeys::OnEnable() {
  keys_ = LaneKeySet();
  startedAt_ = -1;
}

void LaneKeys::ShowHints() {
  const double now = time_.time();
  if (!gameplay->state().started)
    startedAt_ = -1;
  else if (startedAt_ < 0)
    startedAt_ = now;
  const bool show = gameplay->state().isInit && (startedAt_ < 0 || now - startedAt_ < kHintSeconds);
  for (int lane = 0; lane < 4; ++lane) {
    platform::Label* hint = hints[static_cast<size_t>(lane)];
    if (!hint || hint->node().activeSelf() == show) continue;
    hint->SetText(platform::KeySymbol(keys_[static_cast<size_t>(lane)]));
    hint->node().SetActive(show);
  }
}

bool LaneKeys::QuickRestart() {
  const double now = time_.realtimeSinceStartup();
  if (input_.GetKeyDown(Key::Backspace)) backspaceSince_ = now;
  if (!input_.GetKey(Key::Backspace)) backspaceSince_ = -1;
  const bool r = input_.GetKeyDown(Key::R) && std::find(keys_.begin(), keys_.end(), Key::R) == keys_.end();
  const bool held = backspaceSince_ >= 0 && now - backspaceSince_ >= kRestartHoldSeconds;
  if (!r && !held) return false;
  // From the run itself only, as the pause keys.
  if (!gameplay->CanPause() || !Vellora::KeyRush::SSSceneManager::HasInstance() ||
      !Vellora::KeyRush::SSSceneManager::Instance().PopUpStack().empty())
    return false;
  backspaceSince_ = -1;
  gameplay->RestartRun();
  return true;
}

void LaneKeys::Update() {
  if (!gameplay) return;
  ShowHints();
  if (QuickRestart()) return;
  // Space and P pause, from the run itself only: over a popup they belong to the popup.
  // Watching a replay, they hold it and let it go on, without the popup.
  if ((input_.GetKeyDown(Key::Space) || input_.GetKeyDown(Key::P)) && Vellora::KeyRush::SSSceneManager::HasInstance() &&
      Vellora::KeyRush::SSSceneManager::Instance().PopUpStack().empty()) {
    if (gameplay->Watching())
      gameplay->ToggleWatchPause();
    else if (gameplay->CanPause())
      gameplay->PauseRun();
  }
  // Watching, the arrows skip through the replay.
  if (gameplay->Watching() && Vellora::KeyRush::SSSceneManager::HasInstance() &&
      Vellora::KeyRush::SSSceneManager::Instance().PopUpStack().empty()) {
    if (input_.GetKeyDown(Key::Right)) gameplay->SkipWatched(Uni::OnManager::kWatchSkipSeconds);
    if (input_.GetKeyDown(Key::Left)) gameplay->SkipWatched(-Uni::OnManager::kWatchSkipSeconds);
  }
  for (int i = 0; i < 8; ++i) {
    const Key key = keys_[static_cast<size_t>(i)];
    // Pressed at the key's own moment: judged where the row stood then.
    if (input_.GetKeyDown(key) && !down_[i] && gameplay->AcceptsLaneTouches()) {
      gameplay->PressLane(kFirstFinger + i, i % 4, input_.GetKeyTime(key));
      down_[i] = true;
    }
    if (input_.GetKeyUp(key) && down_[i]) {
      gameplay->LiftLane(kFirstFinger + i, input_.GetKeyTime(key));
      down_[i] = false;
    }
  }
}

void LaneKeys::OnDisable() {
  for (int i = 0; i < 8; ++i)
    if (down_[i]) {
      if (gameplay) gameplay->LiftLane(kFirstFinger + i);
      down_[i] = false;
    }
}

// ---- bot ----

bool AutoPlay::Active() const {
  using Vellora::KeyRush::GameManager;
  return force || (GameManager::HasInstance() && GameManager::Instance().SessionData().autoplay);
}

int AutoPlay::FreeFinger() const {
  for (int f = kFirstFinger; f < kFirstFinger + kFingers; ++f) {
    bool used = f == startFinger_;
    for (const Press& p : presses_) used = used || p.finger == f;
    if (!used) return f;
  }
  return -1;
}

void AutoPlay::Release(Press& p) {
  gameplay->LiftLane(p.finger);
}

void AutoPlay::ReleaseAll() {
  for (Press& p : presses_) Release(p);
  presses_.clear();
}

void AutoPlay::OnDisable() {
  if (gameplay) ReleaseAll();
}

void AutoPlay::LateUpdate() {
  OnManager* m = gameplay;
  if (!m) return;
  // Switched off mid-run: its fingers come off the tiles they hold.
  if (!Active()) {
    ReleaseAll();
    return;
  }
  if (!m->state().isInit) return;

  if (!m->state().started) {
    if (wasStarted_) {
      ReleaseAll();
      wasStarted_ = false;
      pressCount_ = 0;
    }
    if (startFinger_ >= 0 && ++startFrames_ >= 2) {
      m->LiftLane(startFinger_);
      startFinger_ = -1;
    }
    if (startFinger_ < 0 && m->state().loadedData && m->startNote && m->startNote->activeInHierarchy()) {
      startFinger_ = kFirstFinger + kFingers;
      startFrames_ = 0;
      m->PressLane(startFinger_, OnManager::LaneAt(m->startNote->localPosition().x));
    }
    return;
  }
  if (!wasStarted_) {
    wasStarted_ = true;
    if (startFinger_ >= 0) m->LiftLane(startFinger_);
    startFinger_ = -1;
  }

  // Lifts: a tap on the frame after it landed, a hold once it has been held for its whole length.
  for (auto it = presses_.begin(); it != presses_.end();) {
    Press& p = *it;
    const bool ours = p.tile->time == p.time && p.tile->touchId == p.finger;
    bool lift;
    if (!p.landed) {
      p.landed = true;
      lift = !ours || !dynamic_cast<OnLong*>(p.tile);
    } else {
      lift = !ours || p.tile->timeMs >= p.tile->duration;
    }
    if (lift) {
      Release(p);
      it = presses_.erase(it);
    } else {
      ++it;
    }
  }

  if (!m->AcceptsLaneTouches()) return;
  const float line = m->TouchLineY();
  for (OnSNote* tile : m->state().notes) {
    if (tile->touched) continue;
    bool pending = false;
    for (const Press& p : presses_) pending = pending || (p.tile == tile && p.time == tile->time);
    if (pending) continue;
    if (tile->Bottom() > line) break;
    const int finger = FreeFinger();
    if (finger < 0) break;
    // Pressed at the moment its bottom met the touch line: the press is judged at its own time, so
    // it lands on time whatever the frames.
    m->PressLane(finger, OnManager::LaneAt(tile->node().localPosition().x), m->state().runClock.RealTimeAt(tile->time));
    Press p{finger, tile, tile->time};
    presses_.push_back(p);
    ++pressCount_;
  }
}

}  // namespace Uni
