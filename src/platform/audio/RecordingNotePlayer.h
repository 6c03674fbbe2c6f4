#pragma once
// Note player for headless runs and tests: keeps every note-on and note-off with the real time
// of the engine at which it was due, instead of sounding.
#include <functional>
#include <vector>

#include "platform/audio/NotePlayer.h"

namespace platform {

struct NoteEvent {
  enum class Kind { On, Off };
  Kind kind = Kind::On;
  int channel = 0;
  int key = 0;
  int velocity = 0;  // note-ons only
  double time = 0;   // seconds of the engine's real time

  bool operator==(const NoteEvent&) const = default;
};

class RecordingNotePlayer : public NotePlayer {
 public:
  // `clock` gives the time to stamp; by default the running engine's real time.
  explicit RecordingNotePlayer(std::function<double()> clock = {});

  bool Ready() const override { return true; }
  void NoteOn(int channel, int key, int velocity, double dueSecondsAgo = 0) override;
  void NoteOff(int channel, int key, double dueSecondsAgo = 0) override;
  void AllNotesOff() override;

  const std::vector<NoteEvent>& Events() const { return events_; }
  void Clear() { events_.clear(); }
  // Notes on now, as (channel, key) pairs in the order they started.
  int SoundingCount() const { return static_cast<int>(sounding_.size()); }

 private:
  double Now() const;

  std::function<double()> clock_;
  std::vector<NoteEvent> events_;
  std::vector<std::pair<int, int>> sounding_;
};

// Clamps to the MIDI ranges.
int MidiChannel(int channel);
int MidiByte(int value);

}  // namespace platform
