#pragma once
// The tiles of the play field: the common base, the tap tile and the hold tile. A tile's node has
// its origin at the tile's bottom edge, centred on its lane; its parent is the play field.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class BoxCollider2D;
class Node;
class Sprite;
}  // namespace platform

namespace Uni {

class OnSNote : public platform::Component {
 public:
  float duration = 0;  // ms
  int touchId = -1;    // the finger holding the tile, -1 when none
  float height = 0;    // units
  float timeMs = 0;    // ms of hold time accumulated
  bool touched = false;
  float time = 0;      // the note's time in the song, ms
  int noteIndex = -1;  // the note's place in the song's note list

  // Set by the template: the hit box, sized to the tile by OnSetup.
  platform::BoxCollider2D* collider = nullptr;

  float Bottom() const;
  float Top() const { return Bottom() + height; }
  float Height() const { return height; }
  float Time() const { return time; }
  bool Touched() const { return touched; }
  int TouchId() const { return touchId; }
  bool Hold() const { return touchId >= 0; }
  bool NeedUpdate() const { return touchId >= 0; }

  virtual void OnTouchUpdate() = 0;
  // `position`: the finger's world point.
  virtual void OnTouchDown(platform::Vec2 position) = 0;
  virtual void OnTouchUp() = 0;
  virtual void OnSetup(float unitsPerMs) = 0;
  virtual int score() const = 0;

  void Setup(float time, float duration, float unitsPerMs);
  void TouchDown(int id, platform::Vec2 position);
  void TouchUp(int id);
  void UpdateActions(float deltaMs);

 protected:
  void SizeCollider();
};

// A tap tile: one beat or less.
class OnSimp : public OnSNote {
 public:
  static constexpr platform::Color PRESSED_COLOR{0, 0, 0, 0.15f};
  static constexpr float HEIGHT = 486;
  // The seam to the next tile is left at the top: the drawn bottom edge is the tile's own, so it
  // meets the touch line when its note is heard, as a hold tile's does.
  static constexpr float SEAM = 12;
  static constexpr float BODY_CENTRE = (HEIGHT - SEAM) / 2;

  platform::Sprite* noteBg = nullptr;   // the tile's shadow, left as it is when pressed
  platform::Sprite* noteBg2 = nullptr;  // the tile itself; its node's tint shows the press

  void OnTouchUpdate() override {}
  void OnTouchDown(platform::Vec2 position) override;
  void OnTouchUp() override {}
  void OnSetup(float unitsPerMs) override;
  int score() const override { return 1; }
};

// A hold tile: as tall as its duration at the scroll speed; its fill and head follow the finger.
class OnLong : public OnSNote {
 public:
  static constexpr float DOT_MARGIN = 120;
  static constexpr float kLineWidth = 3.2142856f;

  platform::Sprite* noteBg = nullptr;
  platform::Sprite* line = nullptr;
  platform::Node* noteHead = nullptr;
  platform::Sprite* noteTail = nullptr;  // its node's vertical scale is the fill's height
  platform::Node* blinkAnimation = nullptr;
  platform::Vec3 scale{};
  platform::Vec3 pos{};  // after set-up: the fill's resting position
  float sy = 1;          // the fill's vertical scale for a full tile

  void OnTouchUpdate() override;
  void OnTouchDown(platform::Vec2 position) override;
  void OnTouchUp() override;
  void OnSetup(float unitsPerMs) override;
  int score() const override;
};

}  // namespace Uni
