#pragma once
// A music player without a sound device: every track is a clock that runs while it plays and
// stops at the track's end. Track lengths come from the file's headers. Its clock may run a little
// fast or slow against real time, as a sound card's crystal does.
//
// It can stand for a sound device too: the music then leaves in whole mixing buffers, each handed
// over a little late by a varying amount, and is heard a set output latency after it was mixed.
// ClockMs is then the estimate a real player makes (the music handed over, carried on from the
// last hand-over, less the latency) and HeardMs what the listener really hears.
#include <cstdint>
#include <map>
#include <random>

#include "platform/audio/MusicPlayer.h"

namespace platform {

class SimulatedMusicPlayer : public MusicPlayer {
 public:
  static constexpr int kDefaultDurationMs = 180000;

  int Load(const std::string& path) override;
  bool Play(int id) override;
  bool Pause(int id) override;
  bool SeekTo(int id, int positionMs) override;
  bool IsPlaying(int id) const override;
  int PositionMs(int id) const override;
  int DurationMs(int id) const override;
  void PauseAll() override;
  bool Release(int id) override;
  double ClockMs(int id) const override;
  double HeardMs(int id) const override;
  double OutputLatencyMs() const override { return device_.latencyMs; }
  bool OutputLatencyReported() const override { return device_.bufferFrames > 0; }
  void Advance(double realDeltaSeconds) override;

  struct Device {
    int bufferFrames = 0;  // 0: no device, what the clock reads is heard
    int frequency = 44100;
    double jitterMs = 0;   // each hand-over up to this much late
    double latencyMs = 0;  // from hand-over to the speaker
    uint32_t seed = 1;
  };
  void SetDevice(const Device& device);

  // Music milliseconds per real millisecond; 1 unless set (positive values only).
  void SetClockRate(double rate) {
    if (rate > 0) clockRate_ = rate;
  }
  double ClockRate() const { return clockRate_; }

  // For files whose headers do not give a length (an Ogg stream of an unknown codec).
  void SetDefaultDurationMs(int ms) { defaultDurationMs_ = ms; }
  int DefaultDurationMs() const { return defaultDurationMs_; }
  std::size_t TrackCount() const { return tracks_.size(); }

 private:
  struct Track {
    double durationMs = 0;
    double positionMs = 0;  // what has reached the device, running on
    bool playing = false;
    double handedMs = 0;  // the position at the last hand-over's nominal moment ...
    double handedAt = 0;  // ... and when that hand-over really came (device seconds)
  };
  void Anchor(Track& track) const;
  Track* Find(int id);
  const Track* Find(int id) const;

  std::map<int, Track> tracks_;
  int nextId_ = 1;
  int defaultDurationMs_ = kDefaultDurationMs;
  double clockRate_ = 1;
  Device device_;
  double deviceSeconds_ = 0;
  double nextHandover_ = 0;  // nominal
  double nextJitter_ = 0;
  std::minstd_rand random_;
};

}  // namespace platform
