/*
 * Plays MIDI notes through the game's own sound output. The constructor builds a synthesizer,
 * loads the sound font and hooks MixSynth into the post-mix stage, where the audio thread pulls
 * sound from it for each buffer. A setup step that fails leaves synth_ null, and the note methods
 * then do nothing. The hook holds a bare pointer to the Synth, so it must be removed before that
 * object is freed.
 */
#include "frontend/sdl/audio/FluidNotePlayer.h"

#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/audio/RecordingNotePlayer.h"
#include "platform/core/Log.h"

namespace platform {

struct FluidNotePlayer::Synth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  Uint16 format = AUDIO_S16SYS;
  int channels = 2;
  std::vector<float> left, right;

  // The synth goes first because it still refers to the settings it was created from.
  ~Synth() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

namespace {

// Adds the synthesizer's next `len` bytes of sound onto the mixed stream.
void MixSynth(int /*channel*/, void* stream, int len, void* udata) {
  auto& s = *static_cast<FluidNotePlayer::Synth*>(udata);
  const int sampleBytes = s.format == AUDIO_F32SYS ? 4 : 2;
  // 4096 bytes of 16-bit stereo are 4096 / (2 * 2) = 1024 frames.
  const int frames = len / (sampleBytes * s.channels);
  if (frames <= 0) return;
  s.left.assign(static_cast<size_t>(frames), 0.f);
  s.right.assign(static_cast<size_t>(frames), 0.f);
  fluid_synth_write_float(s.synth, frames, s.left.data(), 0, 1, s.right.data(), 0, 1);
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < s.channels; ++c) {
      // Even output channels take the left signal and odd ones the right, so a mono device gets
      // the left only.
      const float v = c % 2 == 0 ? s.left[static_cast<size_t>(f)] : s.right[static_cast<size_t>(f)];
      const size_t at = static_cast<size_t>(f * s.channels + c);
      if (s.format == AUDIO_F32SYS) {
        float* out = static_cast<float*>(stream);
        out[at] = std::clamp(out[at] + v, -1.f, 1.f);
      } else {
        int16_t* out = static_cast<int16_t*>(stream);
        // Saturates instead of wrapping: 20000 in the mix plus a sample of 0.5 gives 36383.5,
        // which is stored as 32767.
        out[at] = static_cast<int16_t>(std::clamp(static_cast<float>(out[at]) + v * 32767.f, -32768.f, 32767.f));
      }
    }
  }
}

}  // namespace

FluidNotePlayer::FluidNotePlayer(std::shared_ptr<SdlAudioDevice> device, const std::string& soundFontPath)
    : device_(std::move(device)) {
  // The sound font lookup has said once that there is none.
  if (soundFontPath.empty()) return;
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&frequency, &format, &channels) || (format != AUDIO_S16SYS && format != AUDIO_F32SYS)) {
    Log::Warning("The sound device's format does not take the note player; no tap sounds");
    return;
  }
  auto s = std::make_unique<Synth>();
  s->format = format;
  s->channels = channels;
  s->settings = new_fluid_settings();
  fluid_settings_setnum(s->settings, "synth.sample-rate", frequency);
  fluid_settings_setnum(s->settings, "synth.gain", 0.6);
  s->synth = new_fluid_synth(s->settings);
  if (!s->synth || fluid_synth_sfload(s->synth, soundFontPath.c_str(), 1) == FLUID_FAILED) {
    Log::Warning("Cannot load the sound font " + soundFontPath + "; imported songs play without tap sounds");
    return;
  }
  // From here on the audio thread may use the Synth; moving the unique_ptr below does not change
  // its address.
  if (!Mix_RegisterEffect(MIX_CHANNEL_POST, MixSynth, nullptr, s.get())) {
    Log::Warning(std::string("Cannot add the note player to the mix: ") + Mix_GetError());
    return;
  }
  synth_ = std::move(s);
}

FluidNotePlayer::~FluidNotePlayer() {
  if (!synth_) return;
  // Takes the audio thread's lock, so no mixing buffer is using the synth once it returns.
  Mix_UnregisterEffect(MIX_CHANNEL_POST, MixSynth);
}

void FluidNotePlayer::NoteOn(int channel, int key, int velocity) {
  if (synth_) fluid_synth_noteon(synth_->synth, MidiChannel(channel), MidiByte(key), MidiByte(velocity));
}

void FluidNotePlayer::NoteOff(int channel, int key) {
  if (synth_) fluid_synth_noteoff(synth_->synth, MidiChannel(channel), MidiByte(key));
}

void FluidNotePlayer::AllNotesOff() {
  if (!synth_) return;
  // Releases the notes on the 16 MIDI channels, so they fade by their own envelopes instead of
  // being cut.
  for (int channel = 0; channel < 16; ++channel) fluid_synth_all_notes_off(synth_->synth, channel);
}

}  // namespace platform
