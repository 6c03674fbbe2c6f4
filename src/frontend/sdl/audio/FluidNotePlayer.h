#pragma once
// The note player on the sound device: a FluidSynth General MIDI synthesizer whose output is
// added to SDL_mixer's mix as a post-mix effect, so a note sounds in the next mixing buffer.
// Note calls come from the game thread and the synthesis runs on the audio thread; FluidSynth
// locks its own state.
#include <memory>
#include <string>

#include "frontend/sdl/audio/SdlAudioDevice.h"
#include "platform/audio/NotePlayer.h"

namespace platform {

class FluidNotePlayer : public NotePlayer {
 public:
  // A player that is not Ready() when there is no sound font (empty path, warned by the lookup)
  // or it cannot be loaded (warned here).
  FluidNotePlayer(std::shared_ptr<SdlAudioDevice> device, const std::string& soundFontPath);
  ~FluidNotePlayer() override;
  FluidNotePlayer(const FluidNotePlayer&) = delete;
  FluidNotePlayer& operator=(const FluidNotePlayer&) = delete;

  bool Ready() const override { return synth_ != nullptr; }
  void NoteOn(int channel, int key, int velocity) override;
  void NoteOff(int channel, int key) override;
  void AllNotesOff() override;

  struct Synth;  // FluidSynth's objects and the mixing scratch, shared with the audio thread

 private:
  std::shared_ptr<SdlAudioDevice> device_;
  std::unique_ptr<Synth> synth_;
};

}  // namespace platform
