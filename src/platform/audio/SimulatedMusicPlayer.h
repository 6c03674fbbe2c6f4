#pragma once
// A music player without a sound device: every track is a clock that runs while it plays and
// stops at the track's end. Track lengths come from the file's headers. Its clock may run a little
// fast or slow against real time, as a sound card's crystal does.
#include <map>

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
  void Advance(double realDeltaSeconds) override;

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
    double positionMs = 0;
    bool playing = false;
  };
  Track* Find(int id);
  const Track* Find(int id) const;

  std::map<int, Track> tracks_;
  int nextId_ = 1;
  int defaultDurationMs_ = kDefaultDurationMs;
  double clockRate_ = 1;
};

}  // namespace platform
