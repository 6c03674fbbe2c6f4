#pragma once
// A small particle emitter: a burst when played and/or a steady rate, each particle flying from the
// node's position, pulled by gravity, fading from its start colour and size to the end ones.
// Particles live in world space, so moving the node leaves the ones already emitted behind.
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Drawable.h"

namespace platform {

struct ParticleSettings {
  int burstCount = 20;        // emitted at once on Play
  float rate = 0;             // particles per second while playing
  float duration = 0;         // seconds of rate emission; 0 emits until Stop
  float lifetime = 0.6f;      // seconds
  float startSpeedMin = 200;  // world units per second
  float startSpeedMax = 500;
  float angleMin = 0;         // direction of flight in degrees, 0 = right, 90 = up
  float angleMax = 360;
  Vec2 gravity{0, -900};      // world units per second squared
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};
  float startSize = 24;       // world units
  float endSize = 6;
  int maxParticles = 256;
};

struct Particle {
  Vec2 position;  // world
  Vec2 velocity;
  float age = 0;
  float lifetime = 1;
};

class ParticleEffect : public Drawable {
 public:
  ParticleEffect() : Drawable(Kind::Particles, 20) {}
  explicit ParticleEffect(ParticleSettings settings) : Drawable(Kind::Particles, 20), settings_(settings) {}

  ParticleSettings& settings() { return settings_; }
  const ParticleSettings& settings() const { return settings_; }
  void SetSettings(const ParticleSettings& s) { settings_ = s; }

  // Emits the burst and starts rate emission; particles already flying carry on.
  void Play();
  // Stops emitting; live particles finish their lives unless `clear`.
  void Stop(bool clear = false);
  bool isPlaying() const { return playing_; }
  // Playing or with particles still alive.
  bool isAlive() const { return playing_ || !particles_.empty(); }

  const std::vector<Particle>& particles() const { return particles_; }
  // Colour and size of a particle at its age.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  void Update() override;
  void OnDisable() override { Stop(true); }

 private:
  void Emit(int count);

  ParticleSettings settings_;
  std::vector<Particle> particles_;
  bool playing_ = false;
  float playedFor_ = 0;
  float pending_ = 0;  // fractional particles owed by the rate
};

}  // namespace platform
