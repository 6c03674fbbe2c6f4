/*
 * Carries a tile from set-up through press, hold and release. The base class tracks which finger
 * owns the tile and hands each step to the tap or hold version. A hold tile's timeMs is seeded by
 * the press and grown by UpdateActions; its fill, head and score all come from timeMs / duration.
 */
#include "gameplay/play/OnSNote.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Node.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Physics2D.h"

namespace Uni {

float OnSNote::Bottom() const { return node().localPosition().y; }

void OnSNote::Setup(float t, float d, float unitsPerMs) {
  time = t;
  duration = d;
  timeMs = 0;
  touched = false;
  touchId = -1;
  OnSetup(unitsPerMs);
}

// A second finger is ignored while the first holds on. Releasing does not clear touched; Setup
// does.
void OnSNote::TouchDown(int id, platform::Vec2 position) {
  if (Hold()) return;
  touched = true;
  touchId = id;
  OnTouchDown(position);
}

void OnSNote::TouchUp(int id) {
  if (touchId != id) return;
  touchId = -1;
  OnTouchUp();
}

void OnSNote::UpdateActions(float deltaMs) {
  if (!Hold()) return;
  timeMs += deltaMs;
  OnTouchUpdate();
}

void OnSNote::SizeCollider() {
  // Hit where drawn: the whole lane width, from the bottom edge to the top.
  if (!collider) return;
  collider->SetSize({270, height});
  collider->SetOffset({0, height / 2});
}

// ---- tap tile ----

void OnSimp::OnSetup(float) {
  height = HEIGHT;
  if (noteBg2) noteBg2->node().SetColor({1, 1, 1, 1});
  if (noteBg) {
    platform::Vec3 p = noteBg->node().localPosition();
    noteBg->node().SetLocalPosition({p.x, BODY_CENTRE, p.z});
  }
  // The hit box takes the full HEIGHT, so the seam at the top can still be pressed.
  SizeCollider();
}

void OnSimp::OnTouchDown(platform::Vec2) {
  if (noteBg2) noteBg2->node().SetColor(PRESSED_COLOR);
}

// ---- hold tile ----

void OnLong::OnSetup(float unitsPerMs) {
  height = duration * unitsPerMs;
  if (noteHead) noteHead->SetActive(false);
  if (noteTail) noteTail->node().SetActive(false);
  if (blinkAnimation) blinkAnimation->SetActive(false);
  if (noteBg) {
    platform::Vec2 size = noteBg->size();
    noteBg->SetSize({size.x, height});
    platform::Vec3 p = noteBg->node().localPosition();
    noteBg->node().SetLocalPosition({p.x, height / 2, p.z});
  }
  if (noteTail) {
    platform::Node& tail = noteTail->node();
    // The fill's sprite is one unit tall: its vertical scale is its height.
    sy = height / std::max(noteTail->size().y, 1e-6f);
    pos = tail.localPosition();
    pos.y = 0;
    tail.SetLocalScale({tail.localScale().x, 0});
    tail.SetLocalPosition(pos);
  }
  if (line) {
    // The line runs from 120 up to the top: a height of 600 gives a length of 480 centred at 360.
    const float h = std::max(height - DOT_MARGIN, 0.f);
    line->SetSize({kLineWidth, h});
    platform::Vec3 p = line->node().localPosition();
    line->node().SetLocalPosition({p.x, DOT_MARGIN + h / 2, p.z});
  }
  SizeCollider();
}

// With a height of 1944, a duration of 1000 and a finger 972 above the bottom, timeMs starts at
// 250, and OnTouchUpdate then puts the head at 972, level with the finger.
void OnLong::OnTouchDown(platform::Vec2 position) {
  float bottom = node().position().y;
  if (noteBg) {
    platform::Node& bg = noteBg->node();
    bottom = bg.position().y - noteBg->size().y * std::fabs(bg.lossyScale().y) * noteBg->pivot().y;
  }
  // A finger landing high on the tile is credited with the part below it, less one tile height.
  timeMs = duration * std::max(0.f, (position.y - bottom - 486) / height);
  // These are shown before OnTouchUpdate, which hides the head and blink again if the press
  // already lands near the end.
  if (noteTail) noteTail->node().SetActive(true);
  if (noteHead) noteHead->SetActive(true);
  if (blinkAnimation) blinkAnimation->SetActive(true);
  OnTouchUpdate();
}

void OnLong::OnTouchUpdate() {
  const float p = timeMs / duration;
  float fill = p + 366 / height;
  // The fill leads p by 366 units, so this holds once p * height passes height - 486: beyond p =
  // 0.75 for a height of 1944.
  if (fill > (height - DOT_MARGIN) / height) {
    if (noteHead) noteHead->SetActive(false);
    if (blinkAnimation) blinkAnimation->SetActive(false);
    fill = 1;
  } else if (noteHead) {
    noteHead->SetLocalPosition({pos.x, height * std::min(1.f, p + 486 / height), pos.z});
  }
  if (noteTail) {
    platform::Node& tail = noteTail->node();
    scale = {tail.localScale().x, fill * sy, 1};
    tail.SetLocalScale({scale.x, scale.y});
    tail.SetLocalPosition({pos.x, fill * height / 2, pos.z});
  }
}

void OnLong::OnTouchUp() {
  if (blinkAnimation) blinkAnimation->SetActive(false);
}

int OnLong::score() const {
  // Each 486 units begun is a point, plus one for the press: a height of 1944 at p = 0.3 gives
  // 1069.2 / 486 = 2.2, so 3.
  return static_cast<int>(std::ceil(height * (timeMs / duration + 486 / height) / 486));
}

}  // namespace Uni
