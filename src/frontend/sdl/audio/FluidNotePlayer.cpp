/*
 * Places each note call on the device's frame timeline and renders it into the sound output. Queue
 * works out the frame and stores the note under a mutex; Synth::Mix, installed by the constructor
 * as the device's timed mixer, takes the notes that fall in the coming buffer, renders up to each
 * one, applies it and adds the result to the stream. Without a loaded sound font synth_ stays null
 * and the note calls return at once.
 */
#include "frontend/sdl/audio/FluidNotePlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/RecordingNotePlayer.h"
#include "platform/core/Log.h"

namespace platform {

struct FluidNotePlayer::Synth {
  struct Note {
    double frame = 0;  // on the device's hand-over timeline
    bool on = true;
    int channel = 0, key = 0, velocity = 0;
  };

  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  Uint16 format = AUDIO_S16SYS;
  int channels = 2;
  std::vector<float> left, right;
  std::mutex queueMutex;
  std::vector<Note> queue;  // in the order they were sent
  std::vector<Note> due;    // the sound thread's scratch

  ~Synth() {
    // The synth goes before its settings, which FluidSynth needs to outlive it.
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }

  void Render(int from, int count) {
    if (count > 0)
      fluid_synth_write_float(synth, count, left.data() + from, 0, 1, right.data() + from, 0, 1);
  }

  void Apply(const Note& n) {
    if (n.on)
      fluid_synth_noteon(synth, n.channel, n.key, n.velocity);
    else
      fluid_synth_noteoff(synth, n.channel, n.key);
  }

  // Adds the next buffer of the synthesizer onto the mixed stream, each note from its own frame
  // (a note already late starts with the buffer).
  void Mix(void* stream, int len, uint64_t firstFrame) {
    const int sampleBytes = format == AUDIO_F32SYS ? 4 : 2;
    const int frames = len / (sampleBytes * channels);
    if (frames <= 0) return;
    const double end = static_cast<double>(firstFrame) + frames;
    due.clear();
    {
      // Held only to move the notes out, so a note call does not wait for the rendering.
      std::lock_guard<std::mutex> lock(queueMutex);
      // `end` itself belongs to the next buffer: with firstFrame 1000 and 512 frames, a note at
      // 1511.5 is taken and one at 1512 stays queued.
      auto later = std::stable_partition(queue.begin(), queue.end(), [&](const Note& n) { return n.frame < end; });
      due.assign(queue.begin(), later);
      queue.erase(queue.begin(), later);
    }
    // Stable, so a note off and a note on for the same frame are applied in the order they were
    // sent.
    std::stable_sort(due.begin(), due.end(), [](const Note& a, const Note& b) { return a.frame < b.frame; });
    left.assign(static_cast<size_t>(frames), 0.f);
    right.assign(static_cast<size_t>(frames), 0.f);
    int at = 0;
    for (const Note& n : due) {
      // Frame 1100.7 in a buffer from 1000 gives offset 100. The lower bound is what has been
      // rendered so far, so a late note cannot step back over finished frames.
      const int offset =
          std::clamp(static_cast<int>(std::floor(n.frame - static_cast<double>(firstFrame))), at, frames);
      Render(at, offset - at);
      at = offset;
      Apply(n);
    }
    Render(at, frames - at);
    for (int f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) {
        // Even channels take the left side and odd ones the right; a mono device gets the left
        // alone.
        const float v = c % 2 == 0 ? left[static_cast<size_t>(f)] : right[static_cast<size_t>(f)];
        const size_t i = static_cast<size_t>(f * channels + c);
        if (format == AUDIO_F32SYS) {
          float* out = static_cast<float*>(stream);
          out[i] = std::clamp(out[i] + v, -1.f, 1.f);
        } else {
          int16_t* out = static_cast<int16_t*>(stream);
          // Clamped before the cast, since the sum can leave the 16-bit range: 30000 with a sample
          // of 0.5 comes to 46383.5 and is held at 32767.
          out[i] = static_cast<int16_t>(std::clamp(static_cast<float>(out[i]) + v * 32767.f, -32768.f, 32767.f));
        }
      }
    }
  }
};

FluidNotePlayer::FluidNotePlayer(std::shared_ptr<SdlAudioDevice> device, const std::string& soundFontPath,
                                 std::function<uint64_t()> frameMoment)
    : device_(std::move(device)), frameMoment_(std::move(frameMoment)) {
  // The sound font lookup has said once that there is none.
  if (soundFontPath.empty() || !device_) return;
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  // Mix tells just these two formats apart, and its frame count and pointer casts rest on that.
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
  // The object stays where it is when ownership moves to synth_, so the mixer can keep this
  // pointer.
  Synth* synth = s.get();
  device_->SetTimedMixer([synth](void* stream, int bytes, uint64_t firstFrame) { synth->Mix(stream, bytes, firstFrame); });
  synth_ = std::move(s);
}

FluidNotePlayer::~FluidNotePlayer() {
  // Takes the sound thread's lock, so no mixing buffer is using the synth once it returns.
  if (synth_) device_->SetTimedMixer({});
}

void FluidNotePlayer::Queue(bool on, int channel, int key, int velocity, double dueSecondsAgo) {
  if (!synth_) return;
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const double ago = std::max(0.0, dueSecondsAgo);
  // Counted back from the frame's moment, as the game counts it, not from however far into the
  // frame this call comes.
  const uint64_t frame = frameMoment_ ? frameMoment_() : 0;
  const uint64_t now = frame != 0 ? frame : SDL_GetPerformanceCounter();
  // The subtraction stops at zero, as unsigned ticks would wrap round.
  const uint64_t dueAt = now - std::min(now, static_cast<uint64_t>(std::llround(ago * frequency)));
  // The delay is turned into frames: 0.02 s at 48000 Hz adds 960.
  const double at = device_->FrameAt(dueAt) + device_->ScheduleDelaySeconds() * device_->Frequency();
  std::lock_guard<std::mutex> lock(synth_->queueMutex);
  synth_->queue.push_back({at, on, MidiChannel(channel), MidiByte(key), MidiByte(velocity)});
}

void FluidNotePlayer::NoteOn(int channel, int key, int velocity, double dueSecondsAgo) {
  Queue(true, channel, key, velocity, dueSecondsAgo);
}

void FluidNotePlayer::NoteOff(int channel, int key, double dueSecondsAgo) {
  Queue(false, channel, key, 0, dueSecondsAgo);
}

void FluidNotePlayer::AllNotesOff() {
  if (!synth_) return;
  {
    std::lock_guard<std::mutex> lock(synth_->queueMutex);
    // Waiting notes go first, or a queued note on would still start in a later buffer.
    synth_->queue.clear();
  }
  for (int channel = 0; channel < 16; ++channel) fluid_synth_all_notes_off(synth_->synth, channel);
}

}  // namespace platform
