#pragma once
// The song's audio on SDL_mixer's music stream. The stream holds one track at a time, so a
// track that is not on it keeps its own position and is put back on it by Play.
#include <map>
#include <memory>

#include "frontend/sdl/audio/SdlAudioDevice.h"
#include "platform/audio/MusicPlayer.h"

struct _Mix_Music;

namespace platform {

class SdlMusicPlayer : public MusicPlayer {
 public:
  explicit SdlMusicPlayer(std::shared_ptr<SdlAudioDevice> device);
  ~SdlMusicPlayer() override;
  SdlMusicPlayer(const SdlMusicPlayer&) = delete;
  SdlMusicPlayer& operator=(const SdlMusicPlayer&) = delete;

  int Load(const std::string& path) override;
  bool Play(int id) override;
  bool Pause(int id) override;
  bool SeekTo(int id, int positionMs) override;
  bool IsPlaying(int id) const override;
  int PositionMs(int id) const override;
  int DurationMs(int id) const override;
  // The music frames mixed since the track was put at a position, less what the device still
  // holds ahead of the speaker.
  double ClockMs(int id) const override;
  void PauseAll() override;
  bool Release(int id) override;
  void SetVolume(float volume) override;
  double OutputLatencyMs() const override { return device_ ? device_->OutputLatencySeconds() * 1000.0 : 0; }
  bool OutputLatencyReported() const override { return device_ && device_->LatencyReported(); }

 private:
  struct Track {
    _Mix_Music* music = nullptr;
    double durationMs = 0;  // 0 when the decoder cannot tell
    double positionMs = 0;  // while not on the stream
    bool onStream = false;  // started on the stream and not taken off since
    double anchorMs = 0;        // where the stream was put (played or sought) ...
    uint64_t anchorFrames = 0;  // ... when the device had handed out this many music frames
  };
  void Anchor(Track& track, double ms);
  double DelayMs() const;  // music handed out and not yet heard
  const Track* Find(int id) const;
  Track* Find(int id);
  bool Live(int id, const Track& track) const;    // on the stream and not finished
  bool Ended(int id, const Track& track) const;   // played through to its end
  double CurrentMs(int id, const Track& track) const;
  void TakeOffStream();

  std::shared_ptr<SdlAudioDevice> device_;
  std::map<int, Track> tracks_;
  int nextId_ = 1;
  int current_ = kNoTrack;
};

}  // namespace platform
