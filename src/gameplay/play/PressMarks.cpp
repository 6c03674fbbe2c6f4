/*
 * Draws fading rings from a fixed pool. Build makes them hidden, Show takes them in turn, and
 * Update ages the active ones until they hide. One index ties a node in rings_ to its age in
 * ages_.
 */
#include "gameplay/play/PressMarks.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/render/Sprite.h"

namespace Uni {

// Meant to run once: another call would add a second set of children and drop the pointers to the
// first.
void PressMarks::Build(int layer) {
  for (int i = 0; i < kRings; ++i) {
    platform::Node& ring = node().AddChild("PressMark" + std::to_string(i));
    ring.SetLayer(layer);
    // In front of the tiles (their z runs from 0 down to -1).
    ring.AddComponent<platform::Sprite>(platform::Vec2{kSize, kSize}, platform::Color::Rgb(0xff4fa3, 0.55f), kSize / 2);
    platform::Node& hole = ring.AddChild("Hole");
    hole.SetLayer(layer);
    hole.SetLocalPosition({0, 0, -0.01f});
    // The smaller disc leaves an 18-unit rim: 150 - 36 = 114 across.
    hole.AddComponent<platform::Sprite>(platform::Vec2{kSize - 36, kSize - 36}, platform::Color::Rgb(0xffffff, 0.5f),
                                        (kSize - 36) / 2);
    ring.SetActive(false);
    rings_[static_cast<size_t>(i)] = &ring;
    ages_[static_cast<size_t>(i)] = kFadeSeconds;
  }
}

void PressMarks::Show(platform::Vec2 at) {
  platform::Node* ring = rings_[static_cast<size_t>(next_)];
  if (!ring) return;
  ring->SetLocalPosition({at.x, at.y, -2});
  ring->SetAlpha(1);
  ring->SetActive(true);
  ages_[static_cast<size_t>(next_)] = 0;
  // A ninth press within the fade time takes over the oldest ring.
  next_ = (next_ + 1) % kRings;
}

void PressMarks::Clear() {
  for (int i = 0; i < kRings; ++i) {
    ages_[static_cast<size_t>(i)] = kFadeSeconds;
    if (rings_[static_cast<size_t>(i)]) rings_[static_cast<size_t>(i)]->SetActive(false);
  }
}

int PressMarks::Shown() const {
  int n = 0;
  for (const platform::Node* ring : rings_) n += ring && ring->activeSelf();
  return n;
}

void PressMarks::Update() {
  // Unscaled time lets the fade run on whatever the game's time scale.
  const float dt = static_cast<float>(platform::Engine::Current().time().unscaledDeltaTime());
  for (int i = 0; i < kRings; ++i) {
    platform::Node* ring = rings_[static_cast<size_t>(i)];
    if (!ring || !ring->activeSelf()) continue;
    float& age = ages_[static_cast<size_t>(i)];
    age += dt;
    if (age >= kFadeSeconds) {
      ring->SetActive(false);
      continue;
    }
    // At 0.1 s the alpha is 0.75; the check above keeps it from reaching zero or less.
    ring->SetAlpha(1 - age / kFadeSeconds);
  }
}

}  // namespace Uni
