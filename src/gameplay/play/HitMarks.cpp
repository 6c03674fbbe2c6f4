/*
 * Marks each hit with a tick and a text, placed and coloured by how early or late the press was.
 * Build creates a fixed set of ticks and one label, and has to come before Show, which does
 * nothing without the label. Show reuses the ticks in a ring and restarts the ages, and Update
 * advances those ages each frame until the marks are hidden.
 */
#include "gameplay/play/HitMarks.h"

#include "app/data/Localization.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"

namespace Uni {
namespace {
const platform::Color kBar = platform::Color::Rgb(0x9a93c9, 0.55f);
const platform::Color kCentre = platform::Color::Rgb(0x5b5592, 0.9f);
const platform::Color kEarly = platform::Color::Rgb(0x1f9fd6);
const platform::Color kLate = platform::Color::Rgb(0xf25c54);
const platform::Color kOnTime = platform::Color::Rgb(0x2fb36d);

platform::Color TickColor(double offsetMs) {
  // Judged on the unrounded offset: 9.6 ms counts as on time though its text reads +10, while
  // exactly 10 is late and -10 early.
  if (std::abs(offsetMs) < 10) return kOnTime;
  return offsetMs < 0 ? kEarly : kLate;
}
}  // namespace

float HitMarks::TickX(double offsetMs) {
  // 50 ms gives 0.5, so 150 units; 250 ms is clamped to 1 and stays at the bar's end, 300.
  const double share = std::clamp(offsetMs / kRangeMs, -1.0, 1.0);
  return static_cast<float>(share) * kHalfWidth;
}

std::string HitMarks::OffsetText(double offsetMs) {
  const long ms = std::lround(offsetMs);
  // The sign follows the rounded value, so 0.4 ms reads 0 without a plus; to_string supplies the
  // minus.
  return (ms > 0 ? "+" : "") + std::to_string(ms) + " " + Vellora::Utils::Localization::Instance().Get("unit_ms");
}

void HitMarks::Build(bool shown) {
  platform::Node& n = node();
  auto box = [&](const char* name, platform::Vec2 size, platform::Color color, float z) -> platform::Sprite& {
    platform::Node& child = n.AddChild(name);
    child.SetLocalPosition({0, 0, z});
    return child.AddComponent<platform::Sprite>(size, color, size.y / 2);
  };
  box("Bar", {2 * kHalfWidth, 6}, kBar, 1);
  box("Centre", {4, 34}, kCentre, 0.5f);
  for (int i = 0; i < kTicks; ++i) {
    ticks_[static_cast<size_t>(i)] = &box("Tick", {8, 40}, kOnTime, 0);
    ticks_[static_cast<size_t>(i)]->node().SetActive(false);
    // A full age marks the slot as idle, so Update skips it until Show sets it to zero.
    ages_[static_cast<size_t>(i)] = kFadeSeconds;
  }
  platform::Node& text = n.AddChild("Offset");
  text.SetLocalPosition({0, 46, 0});
  label_ = &text.AddComponent<platform::Label>("", 34, kCentre);
  text.SetActive(false);
  n.SetActive(shown);
}

void HitMarks::Show(double offsetMs) {
  if (!label_) return;
  platform::Sprite* tick = ticks_[static_cast<size_t>(next_)];
  ages_[static_cast<size_t>(next_)] = 0;
  // A seventh hit within the fade time takes over the oldest tick.
  next_ = (next_ + 1) % kTicks;
  platform::Vec3 p = tick->node().localPosition();
  tick->node().SetLocalPosition({TickX(offsetMs), p.y, p.z});
  tick->SetColor(TickColor(offsetMs));
  tick->node().SetAlpha(1);
  tick->node().SetActive(true);
  label_->SetText(OffsetText(offsetMs));
  label_->SetColor(TickColor(offsetMs));
  label_->node().SetAlpha(1);
  label_->node().SetActive(true);
  labelAge_ = 0;
}

void HitMarks::Update() {
  // Unscaled time keeps the fade at its real length whatever the time scale.
  const float dt = platform::Engine::Current().time().unscaledDeltaTime();
  for (int i = 0; i < kTicks; ++i) {
    float& age = ages_[static_cast<size_t>(i)];
    if (age >= kFadeSeconds) continue;
    age += dt;
    platform::Node& tick = ticks_[static_cast<size_t>(i)]->node();
    if (age >= kFadeSeconds)
      tick.SetActive(false);
    else
      tick.SetAlpha(1 - age / kFadeSeconds);
  }
  if (label_ && labelAge_ < kFadeSeconds) {
    // Unlike the ticks, the label keeps its full alpha and then disappears at once.
    labelAge_ += dt;
    if (labelAge_ >= kFadeSeconds) label_->node().SetActive(false);
  }
}

}  // namespace Uni
