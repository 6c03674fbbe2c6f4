#pragma once
// Tapped notes against what the sound device really hands out, shared by the tests of SDL's
// output and of our own PulseAudio stream.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/sdl/audio/FluidNotePlayer.h"
#include "frontend/sdl/audio/SdlAudioDevice.h"
#include "platform/audio/NotePlayer.h"

namespace audio_tape {

using namespace std::chrono_literals;
using platform::SdlAudioDevice;

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Everything the device hands out, by its frame on the device's timeline: an ear after the note
// player in the post-mix chain (the device has counted the buffer by then).
struct Tape {
  std::mutex mutex;
  std::vector<int16_t> left;  // the first channel of each frame
  uint64_t first = 0;         // the timeline frame of left[0]
  SdlAudioDevice* device = nullptr;

  static void Ear(int, void* stream, int len, void* self) {
    auto& t = *static_cast<Tape*>(self);
    const auto* samples = static_cast<const int16_t*>(stream);
    const int frames = len / 4;
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.left.empty()) t.first = t.device->LastHandover().frames - static_cast<uint64_t>(frames);
    for (int f = 0; f < frames; ++f) t.left.push_back(samples[2 * f]);
  }
  // The first frame at or after `from` louder than `level`, or -1.
  int64_t Onset(uint64_t from, int level = 300) {
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = from > first ? from - first : 0; i < left.size(); ++i)
      if (std::abs(static_cast<int>(left[i])) > level) return static_cast<int64_t>(first + i);
    return -1;
  }
  uint64_t End() {
    std::lock_guard<std::mutex> lock(mutex);
    return first + left.size();
  }
};

// Notes due now or a little before start at their own frame on the timeline (plus the device's
// scheduling delay), not at a buffer's start; one due long ago starts with the next buffer.
inline void ExpectTappedNotesAtTheirFrames(const std::shared_ptr<SdlAudioDevice>& device) {
  const std::string font = platform::FindSoundFont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI sound font installed";
  platform::FluidNotePlayer notes(device, font);
  ASSERT_TRUE(notes.Ready());
  Tape tape;
  tape.device = device.get();
  ASSERT_TRUE(Mix_RegisterEffect(MIX_CHANNEL_POST, Tape::Ear, nullptr, &tape));
  const double rate = device->Frequency();
  const double delay = device->ScheduleDelaySeconds() * rate;
  const auto frameNow = [&] { return device->FrameAt(SDL_GetPerformanceCounter()); };
  ASSERT_TRUE(WaitFor([&] { return tape.End() > 0; }));

  // Due now and 2 ms ago: still ahead on the timeline, so each starts at its own frame whatever the
  // buffer's phase. Due half a second ago: too late for its frame, it starts with the next buffer.
  for (const double ago : {0.0, 0.002, 0.0, 0.5, 0.001}) {
    const uint64_t from = tape.End();  // silence up to here
    const double before = frameNow();
    notes.NoteOn(0, 72, 127, ago);
    const double after = frameNow();
    ASSERT_TRUE(WaitFor([&] { return tape.Onset(from) >= 0; }, 1s)) << "ago " << ago;
    const auto onset = static_cast<double>(tape.Onset(from));
    if (ago * rate < delay) {
      // 2 ms either side: the timeline between hand-overs is carried on at the device's rate, and
      // the driver's hand-overs come a little early or late; the attack takes a few frames to get
      // loud. A note that waited for a buffer's start would be off by up to a whole buffer.
      EXPECT_GE(onset, before - ago * rate + delay - 88) << "ago " << ago;
      EXPECT_LE(onset, after - ago * rate + delay + 132) << "ago " << ago;
    } else {
      EXPECT_LE(onset, after + device->ChunkFrames() + 88) << "a late note starts in the next buffer";
    }
    notes.NoteOff(0, 72);
    // Silence again before the next note.
    ASSERT_TRUE(WaitFor([&] {
      const uint64_t end = tape.End();
      return end > static_cast<uint64_t>(onset) + 4410 && tape.Onset(end - 2205, 30) < 0;
    })) << "ago " << ago;
  }
  Mix_UnregisterEffect(MIX_CHANNEL_POST, Tape::Ear);
}

}  // namespace audio_tape
