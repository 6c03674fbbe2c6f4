#pragma once
// The graphics quality level the developer console switches: six named levels. The desktop
// renderer draws every level alike; the level is kept for the commands that ask for it.
#include <array>
#include <cstdint>
#include <string>

#include "platform/core/Engine.h"

namespace Vellora::Utils {

class QualitySettings {
 public:
  static constexpr std::array<const char*, 6> kNames{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
  static constexpr int32_t kDefaultLevel = 5;

  static QualitySettings& Instance() { return platform::Engine::Current().Service<QualitySettings>(); }

  int32_t GetQualityLevel() const { return level_; }
  // Levels outside the list are brought to the nearest one.
  void SetQualityLevel(int32_t level);
  const char* Name() const { return kNames[static_cast<size_t>(level_)]; }

 private:
  int32_t level_ = kDefaultLevel;
};

}  // namespace Vellora::Utils
