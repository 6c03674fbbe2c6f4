/*
 * Runs a judgement effect from one clock, t_: Play resets it, Update advances it, and Apply
 * derives scale and alpha from it. Effects without a label skip Apply and last as long as their
 * sparks.
 */
#include "gameplay/play/PlayEffects.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/ParticleEffect.h"

namespace Uni {
namespace {

constexpr float kGrow = 0.1f, kSettle = 0.18f, kHold = 0.4f;

}  // namespace

void JudgementFx::Play() {
  node().SetActive(true);
  t_ = 0;
  playing_ = true;
  if (auto* sparks = node().GetComponent<platform::ParticleEffect>()) sparks->Play();
  // Sets the starting scale and full alpha now, clearing what an earlier fade left.
  Apply();
}

void JudgementFx::Stop() {
  playing_ = false;
  if (auto* sparks = node().GetComponent<platform::ParticleEffect>()) sparks->Stop(true);
}

void JudgementFx::Update() {
  if (!playing_) return;
  t_ += platform::Engine::Current().time().deltaTime();
  Apply();
  auto* sparks = node().GetComponent<platform::ParticleEffect>();
  const bool hasWord = node().GetComponent<platform::Label>() != nullptr;
  if ((hasWord && t_ >= life) || (!hasWord && !(sparks && sparks->isAlive()))) playing_ = false;
}

void JudgementFx::Apply() {
  if (!node().GetComponent<platform::Label>()) return;
  // Pop past full size, settle, hold, fade.
  float s = 1;
  if (t_ < kGrow)
    s = 0.6f + (1.15f - 0.6f) * (t_ / kGrow);
  else if (t_ < kSettle)
    s = 1.15f - 0.15f * ((t_ - kGrow) / (kSettle - kGrow));
  node().SetLocalScale({s, s});
  float a = 1;
  // With life 0.7, alpha at 0.55 s is 1 - 0.15 / 0.3 = 0.5. The 0.01 floor avoids dividing by zero
  // when life is kHold or less.
  if (t_ > kHold) a = std::clamp(1 - (t_ - kHold) / std::max(life - kHold, 0.01f), 0.f, 1.f);
  node().SetAlpha(a);
}

}  // namespace Uni
