#pragma once
// The MIDI note player: a General MIDI synthesizer the game sends note-ons and note-offs to, for
// the tune a player taps. The game's other sounds go through AudioOutput.
#include <string>

namespace platform {

class NotePlayer {
 public:
  virtual ~NotePlayer() = default;

  // False when it cannot sound anything (no sound font): the game then plays no tap sounds.
  virtual bool Ready() const = 0;
  // Channel 0..15, key and velocity 0..127; out-of-range values are clamped. `dueSecondsAgo`: how
  // long before the running frame's moment (the engine's real time) the note was due, such as a
  // press that came in before the frame that handles it; a player on a sound device places it on
  // its timeline at that moment plus one fixed scheduling delay, so every note waits the same.
  virtual void NoteOn(int channel, int key, int velocity, double dueSecondsAgo = 0) = 0;
  virtual void NoteOff(int channel, int key, double dueSecondsAgo = 0) = 0;
  // Every sounding note stops.
  virtual void AllNotesOff() = 0;
};

// The sound font to use: `setting` when it names a file, else the first General MIDI sound font
// Debian installs under /usr/share/sounds/sf2/. Empty when there is none.
std::string FindSoundFont(const std::string& setting = "");

// The preference holding the sound font's path; empty or absent: the Debian default.
inline constexpr const char* kSoundFontPreference = "SoundFontPath";

}  // namespace platform
