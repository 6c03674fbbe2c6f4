#pragma once
// The note player on the sound device: a FluidSynth General MIDI synthesizer mixed into the
// device's output on its timeline of frames. A note is placed at the frame of the moment it was
// due plus the device's one fixed scheduling delay (long enough for a press to reach the sound
// thread from the frame that handles it at once), and the synthesizer is rendered up to that frame before the note starts,
// so notes keep their spacing whatever the mixing buffer. Note calls come from the game thread and
// the synthesis runs on the sound thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "frontend/sdl/audio/SdlAudioDevice.h"
#include "platform/audio/NotePlayer.h"

namespace platform {

class FluidNotePlayer : public NotePlayer {
 public:
  // A player that is not Ready() when there is no sound font (empty path, warned by the lookup)
  // or it cannot be loaded (warned here).
  // `frameMoment`: SDL's performance counter at the moment the game's running frame stands for,
  // which the notes' `dueSecondsAgo` count back from; 0 or none: the moment of the call.
  FluidNotePlayer(std::shared_ptr<SdlAudioDevice> device, const std::string& soundFontPath,
                  std::function<uint64_t()> frameMoment = {});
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
  std::function<uint64_t()> frameMoment_;
  std::unique_ptr<Synth> synth_;
};

}  // namespace platform
