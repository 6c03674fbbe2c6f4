/*
 * Moves and ages particles in a flat list that Emit fills and Update thins out. Play emits the
 * burst and arms the steady rate; from then on each Update moves the live particles, drops the
 * expired ones and emits what the rate owes. Colour and size are not stored but worked out from
 * age whenever ColorOf or SizeOf is asked.
 */
#include "platform/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"

namespace platform {

void ParticleEffect::Play() {
  Emit(settings_.burstCount);
  // With a rate of 0 the effect is not playing after the burst, yet isAlive stays true until the
  // last particle expires.
  playing_ = settings_.rate > 0;
  playedFor_ = 0;
  pending_ = 0;
}

void ParticleEffect::Stop(bool clear) {
  playing_ = false;
  pending_ = 0;
  if (clear) particles_.clear();
}

void ParticleEffect::Emit(int count) {
  Engine& engine = Engine::Current();
  Vec2 origin = node().position().xy();
  // Negative when maxParticles was lowered below the live count; the loop then emits nothing.
  count = std::min(count, settings_.maxParticles - static_cast<int>(particles_.size()));
  for (int i = 0; i < count; ++i) {
    float angle = engine.random().Range(settings_.angleMin, settings_.angleMax) * std::numbers::pi_v<float> / 180;
    float speed = engine.random().Range(settings_.startSpeedMin, settings_.startSpeedMax);
    Particle p;
    p.position = origin;
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    // Kept above zero because ColorOf and SizeOf divide by it.
    p.lifetime = settings_.lifetime > 0 ? settings_.lifetime : 0.001f;
    particles_.push_back(p);
  }
}

void ParticleEffect::Update() {
  float dt = Engine::Current().time().deltaTime();
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = p.velocity + settings_.gravity * dt;
    p.position = p.position + p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (!playing_) return;
  playedFor_ += dt;
  pending_ += settings_.rate * dt;
  // At rate 30 and dt 0.02 each frame owes 0.6: the first emits none, the second reaches 1.2,
  // emits one and carries 0.2 over.
  int whole = static_cast<int>(pending_);
  pending_ -= static_cast<float>(whole);
  Emit(whole);
  if (settings_.duration > 0 && playedFor_ >= settings_.duration) playing_ = false;
}

Color ParticleEffect::ColorOf(const Particle& p) const {
  float t = Clamp01(p.age / p.lifetime);
  const Color& a = settings_.startColor;
  const Color& b = settings_.endColor;
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

float ParticleEffect::SizeOf(const Particle& p) const {
  return Lerp(settings_.startSize, settings_.endSize, Clamp01(p.age / p.lifetime));
}

}  // namespace platform
