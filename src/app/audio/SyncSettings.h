#pragma once
// The player's audio sync settings, kept in the preferences:
// - "AudioOffsetMs": how much later than the music player reports the music is heard on this
//   machine (-300..300 ms in steps of 5, default 0); the play view and the judgement follow it.
// - "VisualOffsetMs": how much later than the game draws it the picture is seen on this display
//   (same range and steps); the play view is drawn that far ahead, the judgement stays on the music.
// - "ShowHitMarks": whether each hit shows its early/late mark under the field (default on).
namespace Vellora::KeyRush {

struct SyncSettings {
  static constexpr const char* kAudioOffsetKey = "AudioOffsetMs";
  static constexpr const char* kVisualOffsetKey = "VisualOffsetMs";
  static constexpr const char* kShowHitMarksKey = "ShowHitMarks";
  static constexpr int kMinOffsetMs = -300;
  static constexpr int kMaxOffsetMs = 300;
  static constexpr int kOffsetStepMs = 5;

  // A stored value out of range or off the step reads as the nearest allowed one.
  static int AudioOffsetMs();
  // Rounds to the step, clamps, stores and flushes; returns the value kept.
  static int SetAudioOffsetMs(int ms);
  static int Allowed(int ms);

  static int VisualOffsetMs();
  static int SetVisualOffsetMs(int ms);

  static bool ShowHitMarks();
  static void SetShowHitMarks(bool on);
};

}  // namespace Vellora::KeyRush
