/*
 * Clamps incoming notes, stamps them with the time they were due and appends them to a log, while
 * a second list tracks which notes are still on. AllNotesOff works from that list.
 */
#include "platform/audio/RecordingNotePlayer.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace platform {

int MidiChannel(int channel) { return std::clamp(channel, 0, 15); }
int MidiByte(int value) { return std::clamp(value, 0, 127); }

RecordingNotePlayer::RecordingNotePlayer(std::function<double()> clock) : clock_(std::move(clock)) {}

double RecordingNotePlayer::Now() const {
  if (clock_) return clock_();
  return Engine::HasCurrent() ? Engine::Current().time().realtimeSinceStartup() : 0.0;
}

void RecordingNotePlayer::NoteOn(int channel, int key, int velocity, double dueSecondsAgo) {
  channel = MidiChannel(channel);
  key = MidiByte(key);
  // A note due 0.02 s ago and handled at 5.00 is stamped 4.98, so stamps can run backwards between
  // neighbouring events.
  events_.push_back({NoteEvent::Kind::On, channel, key, MidiByte(velocity), Now() - dueSecondsAgo});
  sounding_.emplace_back(channel, key);
}

void RecordingNotePlayer::NoteOff(int channel, int key, double dueSecondsAgo) {
  channel = MidiChannel(channel);
  key = MidiByte(key);
  events_.push_back({NoteEvent::Kind::Off, channel, key, 0, Now() - dueSecondsAgo});
  // Removes one match, the oldest, so a key struck twice needs two note-offs. A note-off for a
  // silent key is still logged.
  auto it = std::find(sounding_.begin(), sounding_.end(), std::make_pair(channel, key));
  if (it != sounding_.end()) sounding_.erase(it);
}

void RecordingNotePlayer::AllNotesOff() {
  // Recorded as the note-offs a synthesizer would act on.
  const auto on = sounding_;
  // Loops over the copy because NoteOff erases from sounding_, which would invalidate the
  // iterators.
  for (const auto& [channel, key] : on) NoteOff(channel, key);
}

}  // namespace platform
