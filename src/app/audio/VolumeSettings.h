#pragma once
// The player's volumes, 0..100 (default 100), kept in the preferences and applied at once:
// - "MusicVolume": the song in play and the menu music;
// - "EffectsVolume": the button ticks, chimes and fanfares of the two effect channels.
// The on/off switches stay as they are: off is off whatever the volume.
namespace Vellora::KeyRush {

struct VolumeSettings {
  static constexpr const char* kMusicKey = "MusicVolume";
  static constexpr const char* kEffectsKey = "EffectsVolume";
  static constexpr int kMax = 100;

  // A stored value out of range reads as the nearest allowed one.
  static int Music();
  static int Effects();
  // Clamp, store and apply; return the value kept. Without `flush` the preferences are written
  // later (a slider being dragged flushes when it is let go).
  static int SetMusic(int volume, bool flush = true);
  static int SetEffects(int volume, bool flush = true);
  // As loudness factors, 0..1.
  static float MusicScale() { return static_cast<float>(Music()) / kMax; }
  static float EffectsScale() { return static_cast<float>(Effects()) / kMax; }
  // Hands the music volume to the song player and the menu music (at start-up and on change).
  static void Apply();
};

}  // namespace Vellora::KeyRush
