/*
 * Keeps the music and effects volumes in the preferences, clamped on both write and read. Music
 * changes are pushed to the players at once, while effects are scaled when a sound starts.
 */
#include "app/audio/VolumeSettings.h"

#include <algorithm>

#include "app/audio/AudioBackground.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Engine.h"
#include "platform/storage/Preferences.h"

namespace Vellora::KeyRush {
namespace {

platform::Preferences& Prefs() { return platform::Engine::Current().preferences(); }
int Allowed(int v) { return std::clamp(v, 0, VolumeSettings::kMax); }

int Store(const char* key, int volume, bool flush) {
  const int kept = Allowed(volume);
  Prefs().SetInt(key, kept);
  // Without a flush the new value can already be read back from the preferences; only the Save is
  // put off.
  if (flush) Prefs().Save();
  return kept;
}

}  // namespace

int VolumeSettings::Music() { return Allowed(Prefs().GetInt(kMusicKey, kMax)); }
int VolumeSettings::Effects() { return Allowed(Prefs().GetInt(kEffectsKey, kMax)); }

int VolumeSettings::SetMusic(int volume, bool flush) {
  const int kept = Store(kMusicKey, volume, flush);
  // Must follow Store, because Apply reads the volume back through MusicScale.
  Apply();
  return kept;
}

int VolumeSettings::SetEffects(int volume, bool flush) { return Store(kEffectsKey, volume, flush); }

void VolumeSettings::Apply() {
  platform::Engine::Current().musicPlayer().SetVolume(MusicScale());
  // The menu music may not exist yet, so it is told only if there is an instance.
  if (Utils::AudioBackground::HasInstance()) Utils::AudioBackground::Instance().ApplyVolume();
}

}  // namespace Vellora::KeyRush
