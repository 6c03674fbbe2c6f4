#pragma once
// Two ways to press tiles without touching the screen, both pressing a lane at a time through the
// play screen's own press (OnManager::PressLane), so they are judged as a finger would be:
// - LaneKeys: the player's four lane keys (D F J K unless changed on the settings panel) and the
//   arrow keys Left Down Up Right press lanes 0..3; a key held is a finger held, so holds work.
//   The keys show as letters under the lanes until a few seconds into the run. R or a held
//   Backspace restarts the run.
// - AutoPlay: when the play request asks for it, a bot presses each tile as its bottom reaches
//   the touch line and holds long tiles to their end.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Input.h"

namespace platform {
class Label;
class Time;
}

namespace Uni {

class OnManager;
class OnSNote;

class LaneKeys : public platform::Component {
 public:
  static constexpr int kFirstFinger = 100;  // letters 100..103, arrows 104..107

  static constexpr float kHintSeconds = 3;
  // R (unless it is a lane key), or Backspace held this long, starts the song again at once.
  static constexpr double kRestartHoldSeconds = 0.6;

  // The keys are read from `input`; `time` times the hints and the held Backspace.
  LaneKeys(const platform::Input& input, const platform::Time& time) : input_(input), time_(time) {}

  OnManager* gameplay = nullptr;
  // The letters under the lanes, lane 0 first.
  std::array<platform::Label*, 4> hints{};

  // The lane a key presses, or -1.
  static int LaneOf(platform::Key key);

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  void ShowHints();
  bool QuickRestart();
  const platform::Input& input_;
  const platform::Time& time_;
  std::array<platform::Key, 8> keys_{};
  double backspaceSince_ = -1;
  double startedAt_ = -1;
  bool down_[8] = {};
};

class AutoPlay : public platform::Component {
 public:
  static constexpr int kFirstFinger = 200;
  static constexpr int kFingers = 64;

  OnManager* gameplay = nullptr;
  // Forced on for tests and tools; otherwise the play request's flag decides.
  bool force = false;

  bool Active() const;
  // Presses made so far in this run.
  int pressCount() const { return pressCount_; }

  void LateUpdate() override;
  void OnDisable() override;

 private:
  struct Press {
    int finger;
    OnSNote* tile;
    float time;  // the tile's note time: pooled tiles come back as other notes
    bool landed = false;
  };
  int FreeFinger() const;
  void Release(Press& p);
  void ReleaseAll();

  std::vector<Press> presses_;
  int startFinger_ = -1;
  int startFrames_ = 0;
  int pressCount_ = 0;
  bool wasStarted_ = false;
};

}  // namespace Uni
