#pragma once
// The note player on the sound device: a FluidSynth General MIDI synthesizer mixed into the
// device's output on its timeline of frames. A note is placed at the frame of the moment it was
// due plus one fixed scheduling delay (long enough for a press to reach the sound thread from the
// frame that handles it), and the synthesizer is rendered up to that frame before the note starts,
// so notes keep their spacing whatever the mixing buffer. Note calls come from the game thread and
// the synthesis runs on the sound thread.
#include <memory>
#include <string>

#include "frontend/sdl/audio/SdlAudioDevice.h"
#include "platform/audio/NotePlayer.h"

namespace platform {

class FluidNotePlayer : public NotePlayer {
 public:
  // From the moment a note was due to its place on the device's timeline.
  static constexpr double kScheduleDelaySeconds = 0.020;

  // A player that is not Ready() when there is no sound font (empty path, warned by the lookup)
  // or it cannot be loaded (warned here).
  FluidNotePlayer(std::shared_ptr<SdlAudioDevice> device, const std::string& soundFontPath);
  ~FluidNotePlayer() override;
  FluidNotePlayer(const FluidNotePlayer&) = delete;
  FluidNotePlayer& operator=(const FluidNotePlayer&) = delete;

  bool Ready() const override { return synth_ != nullptr; }
  void NoteOn(int channel, int key, int velocity, double dueSecondsAgo = 0) override;
  void NoteOff(int channel, int key, double dueSecondsAgo = 0) override;
  void AllNotesOff() override;

  struct Synth;  // FluidSynth's objects, the queued notes and the mixing scratch

 private:
  void Queue(bool on, int channel, int key, int velocity, double dueSecondsAgo);

  std::shared_ptr<SdlAudioDevice> device_;
  std::unique_ptr<Synth> synth_;
};

}  // namespace platform
