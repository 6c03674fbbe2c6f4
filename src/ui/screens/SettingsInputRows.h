#pragma once
// Settings for a desktop player: volume sliders (0..100) beside the music and sound switches, and
// the row that chooses the four lane keys (press a lane's button, then a key; Reset).
#include <array>

#include "app/input/LaneKeyMap.h"
#include "platform/core/Component.h"
#include "platform/core/Input.h"

namespace platform {
class Label;
class Node;
class Slider;
class Sprite;
}  // namespace platform

namespace Vellora::KeyRush {

enum class VolumeKind { Music, Effects };

// A slider under the row's caption (which moves up a little), its value beside it.
platform::Slider& AddVolumeSlider(platform::Node& row, VolumeKind kind);

class LaneKeysRow : public platform::Component {
 public:
  // Long enough to read why a key was refused.
  static constexpr float kRefusedSeconds = 2.5f;

  std::array<platform::Label*, 4> keyLabels{};
  std::array<platform::Sprite*, 4> keyFaces{};
  // The row's caption: it says why a key was refused while the refusal shows.
  platform::Label* caption = nullptr;

  // The lane's button: the next key pressed becomes its key; Escape leaves it as it was.
  void Choose(int lane);
  void Reset();
  // The buttons show the keys as they are stored.
  void Refresh();
  int choosing() const { return lane_; }
  // The last key refused, and why.
  LaneKeyMap::Refusal lastRefusal() const { return refusal_; }

  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void SayWhyRefused(platform::Key key);

  int lane_ = -1;
  bool ending_ = false;
  bool showingWhy_ = false;
  float captionSize_ = 0;
  LaneKeyMap::Refusal refusal_ = LaneKeyMap::Refusal::None;
  float refusedFor_ = 0;
};

// Fills a settings row with the four lane buttons and Reset.
void BuildLaneKeysRow(platform::Node& row);

}  // namespace Vellora::KeyRush
