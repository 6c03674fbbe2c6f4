/*
 * Models playback as positions that move only when Advance is called. Load takes a track's length
 * from its headers, Play and SeekTo set where it runs from, and Advance adds the elapsed time and
 * stops it at its end. With a device set, Advance also replays the buffer hand-overs that fell in
 * the step, and ClockMs extrapolates from the latest one while HeardMs reads the true position.
 * Both share deviceSeconds_ as their time base.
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
  track.durationMs = info->durationMs.value_or(defaultDurationMs_);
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
  for (auto& [otherId, other] : tracks_)
    if (otherId != id) other.playing = false;
  if (track->positionMs >= track->durationMs) track->positionMs = 0;
  // Anchors only when starting from a stop, so it must run before the flag is set; a repeated Play
  // leaves a running estimate undisturbed.
  if (!track->playing) Anchor(*track);
  // A track of zero length never counts as playing, though Play still returns true.
  track->playing = track->durationMs > 0;
  return true;
}

void SimulatedMusicPlayer::Anchor(Track& track) const {
  track.handedMs = track.positionMs;
  track.handedAt = deviceSeconds_;
}

void SimulatedMusicPlayer::SetDevice(const Device& device) {
  device_ = device;
  random_.seed(device.seed);
  // Restarts the schedule from now. It stands still while no device is set, so an old value would
  // make Advance work through every hand-over since then.
  nextHandover_ = deviceSeconds_;
  nextJitter_ = 0;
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
  track->positionMs = std::clamp(static_cast<double>(positionMs), 0.0, track->durationMs);
  Anchor(*track);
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

// With 1000 ms handed over at 2.000 s and 50 ms latency, the clock reads 960 at 2.010 s.
double SimulatedMusicPlayer::ClockMs(int id) const {
  const Track* track = Find(id);
  if (!track) return -1;
  if (device_.bufferFrames <= 0 || !track->playing) return track->positionMs;
  // The device knows its own rate, not the crystal's error: it carries on at real time.
  return track->handedMs + (deviceSeconds_ - track->handedAt) * 1000.0 - device_.latencyMs;
}

// Right after a start from 0 this is negative until the latency has passed.
double SimulatedMusicPlayer::HeardMs(int id) const {
  const Track* track = Find(id);
  if (!track) return -1;
  if (device_.bufferFrames <= 0 || !track->playing) return track->positionMs;
  return track->positionMs - device_.latencyMs;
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
  deviceSeconds_ += realDeltaSeconds;
  for (auto& [id, track] : tracks_) {
    if (!track.playing) continue;
    track.positionMs += realDeltaSeconds * 1000.0 * clockRate_;
    if (track.positionMs >= track.durationMs) {
      // Landing exactly on the end is what lets the next Play see a finished track and rewind it.
      track.positionMs = track.durationMs;
      track.playing = false;
    }
  }
  if (device_.bufferFrames <= 0) return;
  const double period = static_cast<double>(device_.bufferFrames) / std::max(1, device_.frequency);
  std::uniform_real_distribution<double> late(0.0, std::max(0.0, device_.jitterMs) / 1000.0);
  // One step can span several buffers: 1024 frames at 44100 Hz last about 23 ms. The nominal time
  // grows by whole periods, so lateness does not add up.
  while (nextHandover_ + nextJitter_ <= deviceSeconds_) {
    for (auto& [id, track] : tracks_) {
      // A track put at its position after this hand-over keeps that anchor.
      if (!track.playing || track.handedAt > nextHandover_ + nextJitter_) continue;
      // Winds the position back to the nominal moment but dates it at the late one, so jitter
      // shows as clock error. At rate 1, position 1000 at 2.030 s with a hand-over due at 2.020
      // and made at 2.023 gives 990, which ClockMs carries on to 997 before latency.
      track.handedMs = track.positionMs - (deviceSeconds_ - nextHandover_) * 1000.0 * clockRate_;
      track.handedAt = nextHandover_ + nextJitter_;
    }
    nextHandover_ += period;
    nextJitter_ = late(random_);
  }
}

}  // namespace platform
