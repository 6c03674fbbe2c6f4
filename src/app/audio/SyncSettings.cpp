/*
 * Reads and writes the sync preferences, passing offsets through the same rounding and clamping
 * both ways, so callers get an allowed value whatever is stored.
 */
#include "app/audio/SyncSettings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/storage/Preferences.h"

namespace Vellora::KeyRush {
namespace {
platform::Preferences& Prefs() { return platform::Engine::Current().preferences(); }

int StoreOffset(const char* key, int ms) {
  const int kept = SyncSettings::Allowed(ms);
  Prefs().SetInt(key, kept);
  Prefs().Save();
  return kept;
}
}  // namespace

int SyncSettings::Allowed(int ms) {
  // Dividing as double keeps the fraction for lround: 8 gives 1.6, then 2, then 10, where integer
  // division would give 5.
  const int stepped = static_cast<int>(std::lround(static_cast<double>(ms) / kOffsetStepMs)) * kOffsetStepMs;
  // Both limits are multiples of the step, so clamping last cannot leave the grid: 304 rounds to
  // 305, then becomes 300.
  return std::clamp(stepped, kMinOffsetMs, kMaxOffsetMs);
}

int SyncSettings::AudioOffsetMs() { return Allowed(Prefs().GetInt(kAudioOffsetKey, 0)); }

int SyncSettings::SetAudioOffsetMs(int ms) { return StoreOffset(kAudioOffsetKey, ms); }

int SyncSettings::VisualOffsetMs() { return Allowed(Prefs().GetInt(kVisualOffsetKey, 0)); }

int SyncSettings::SetVisualOffsetMs(int ms) { return StoreOffset(kVisualOffsetKey, ms); }

bool SyncSettings::ShowHitMarks() { return Prefs().GetInt(kShowHitMarksKey, 1) != 0; }

void SyncSettings::SetShowHitMarks(bool on) {
  Prefs().SetInt(kShowHitMarksKey, on ? 1 : 0);
  Prefs().Save();
}

}  // namespace Vellora::KeyRush
