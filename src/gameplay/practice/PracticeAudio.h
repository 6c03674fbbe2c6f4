#pragma once
// The music of a practice run at its speed, rendered once into the data folder's practice/ (one
// Ogg Vorbis file per song, speed and kind) and taken from there next time: a song made from a
// MIDI file is played by the synthesizer at that tempo; a recording is stretched in time with the
// pitch kept. The window renders on a worker thread while the loading screen
// shows the progress; headless runs render in place, so they repeat frame for frame.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace Uni {

class PracticeAudio {
 public:
  static constexpr const char* kFolder = "practice";

  ~PracticeAudio();

  // Where the rendering of `storeID` at `speedPercent` is kept (`fromMidi`: the synthesizer's).
  static std::filesystem::path CachePath(const std::string& storeID, int speedPercent, bool fromMidi = false);

  // Starts the rendering of `source` at `speed` into `target` (nothing to do when it is there).
  // A MIDI `source` (.mid) is played with the General MIDI `soundFont`, with `withoutTune` less the
  // tune an import picked from it (as its backing is). `inPlace`: render now, before returning.
  void Start(const std::filesystem::path& source, const std::filesystem::path& target, double speed, bool inPlace,
             const std::string& soundFont = {}, bool withoutTune = false);
  // Share done, 0 to 1.
  float progress() const { return progress_.load(); }
  bool done() const { return done_.load(); }
  // Once done: the rendering, or nullopt with `error()` saying why.
  std::optional<std::filesystem::path> result() const;
  const std::string& error() const { return error_; }
  // Stops a rendering under way (its result is dropped).
  void Cancel();

  // The whole job, on whichever thread: decode, stretch, encode, write. Empty on success.
  static std::string Render(const std::filesystem::path& source, const std::filesystem::path& target, double speed,
                            std::atomic<float>* progress, const std::atomic<bool>* cancel,
                            const std::string& soundFont = {}, bool withoutTune = false);

 private:
  std::thread worker_;
  std::atomic<float> progress_{0};
  std::atomic<bool> done_{false};
  std::atomic<bool> cancel_{false};
  std::filesystem::path target_;
  std::string error_;
};

}  // namespace Uni
