/*
 * Plays music as bookkeeping: Load keeps only the file's length, Play marks a single track as
 * running, and Advance moves it on until its end. Find gives null for an unknown id, which callers
 * turn into false or -1. Positions are doubles so that fractions of a millisecond add up over
 * frames; PositionMs rounds them, ClockMs does not.
 */
#include "platform/audio/SimulatedMusicPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioFileInfo.h"
#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace platform {

int SimulatedMusicPlayer::Load(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    Log::Error("Could not load music " + path + ": no such file");
    return kNoTrack;
  }
  auto info = ProbeAudio(*bytes);
  if (!info) {
    Log::Error("Could not load music " + path + ": not a playable audio file");
    return kNoTrack;
  }
  Track track;
  // The default is read at load time, so changing it later leaves loaded tracks as they are.
  track.durationMs = info->durationMs.value_or(defaultDurationMs_);
  // Ids only count up, and a failed load uses none.
  const int id = nextId_++;
  tracks_.emplace(id, track);
  return id;
}

SimulatedMusicPlayer::Track* SimulatedMusicPlayer::Find(int id) {
  auto it = tracks_.find(id);
  return it == tracks_.end() ? nullptr : &it->second;
}

const SimulatedMusicPlayer::Track* SimulatedMusicPlayer::Find(int id) const {
  auto it = tracks_.find(id);
  return it == tracks_.end() ? nullptr : &it->second;
}

bool SimulatedMusicPlayer::Play(int id) {
  Track* track = Find(id);
  if (!track) return false;
  // Reached only for a known id: a bad one must not pause the track that is playing.
  for (auto& [otherId, other] : tracks_)
    if (otherId != id) other.playing = false;
  if (track->positionMs >= track->durationMs) track->positionMs = 0;
  // A track of zero length never runs, yet Play still returns true.
  track->playing = track->durationMs > 0;
  return true;
}

bool SimulatedMusicPlayer::Pause(int id) {
  Track* track = Find(id);
  if (!track) return false;
  track->playing = false;
  return true;
}

bool SimulatedMusicPlayer::SeekTo(int id, int positionMs) {
  Track* track = Find(id);
  if (!track) return false;
  // Leaves the playing flag alone. Seeking to 200000 in a 180000 ms track lands on 180000, and if
  // it was playing, the next Advance stops it.
  track->positionMs = std::clamp(static_cast<double>(positionMs), 0.0, track->durationMs);
  return true;
}

bool SimulatedMusicPlayer::IsPlaying(int id) const {
  const Track* track = Find(id);
  return track && track->playing;
}

int SimulatedMusicPlayer::PositionMs(int id) const {
  const Track* track = Find(id);
  return track ? static_cast<int>(std::lround(track->positionMs)) : -1;
}

double SimulatedMusicPlayer::ClockMs(int id) const {
  const Track* track = Find(id);
  return track ? track->positionMs : -1;
}

int SimulatedMusicPlayer::DurationMs(int id) const {
  const Track* track = Find(id);
  return track ? static_cast<int>(std::lround(track->durationMs)) : -1;
}

void SimulatedMusicPlayer::PauseAll() {
  for (auto& [id, track] : tracks_) track.playing = false;
}

bool SimulatedMusicPlayer::Release(int id) { return tracks_.erase(id) > 0; }

void SimulatedMusicPlayer::Advance(double realDeltaSeconds) {
  if (realDeltaSeconds <= 0) return;
  for (auto& [id, track] : tracks_) {
    if (!track.playing) continue;
    // A frame of 0.016 s at rate 1.001 adds 16.016 ms.
    track.positionMs += realDeltaSeconds * 1000.0 * clockRate_;
    if (track.positionMs >= track.durationMs) {
      // Resting exactly on the end is what lets Play recognise a finished track and start it again
      // from 0.
      track.positionMs = track.durationMs;
      track.playing = false;
    }
  }
}

}  // namespace platform
