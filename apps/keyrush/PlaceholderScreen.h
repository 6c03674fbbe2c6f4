#pragma once
// The screen shown until the real start-up screens exist: four lanes with black tiles scrolling
// down, a touch line, and a lane that flashes when it is tapped (mouse, touch, D F J K or arrows).
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class Camera;
class Node;
class ParticleEffect;
class Scene;
class Sprite;
}  // namespace platform

namespace Vellora::KeyRush {

inline constexpr const char* kPlaceholderScreen = "Placeholder";

// Lane geometry in world units: four lanes 270 wide, centred on x = 270k - 405.
inline constexpr int kLaneCount = 4;
inline constexpr float kLaneWidth = 270;
inline constexpr float kTapTileHeight = 486;
inline constexpr float kTouchLineY = -560;
inline constexpr float LaneCenterX(int lane) { return kLaneWidth * static_cast<float>(lane) - 405; }
// The lane under a world x, or -1 beside the lanes.
int LaneAt(float worldX);

class PlaceholderController : public platform::Component {
 public:
  static constexpr float kScrollSpeed = 900;   // world units per second
  static constexpr float kFlashSeconds = 0.3f;

  struct Parts {
    platform::Camera* camera = nullptr;
    std::array<platform::Sprite*, kLaneCount> flashes{};
    std::array<platform::ParticleEffect*, kLaneCount> sparks{};
    std::vector<platform::Node*> tiles;
  };
  explicit PlaceholderController(Parts parts) : parts_(std::move(parts)) {}

  void Start() override;
  void Update() override;

  // Flashes a lane as if it had been tapped.
  void Tap(int lane);
  int taps() const { return taps_; }
  int tilesPassed() const { return tilesPassed_; }
  int tileLane(size_t tile) const { return tileLanes_.at(tile); }
  const Parts& parts() const { return parts_; }

 private:
  void PlaceTile(size_t tile, float y);

  Parts parts_;
  std::vector<int> tileLanes_;
  std::array<float, kLaneCount> flashLeft_{};
  int lastLane_ = -1;
  int taps_ = 0;
  int tilesPassed_ = 0;
};

// Registers the builder under kPlaceholderScreen.
void RegisterPlaceholderScreen(platform::Scene& scene);

}  // namespace Vellora::KeyRush
