#pragma once
// The native music player for a song's audio: tracks by id, one sounding at a time.
#include <string>

namespace platform {

class MusicPlayer {
 public:
  static constexpr int kNoTrack = -1;

  virtual ~MusicPlayer() = default;

  // Loads the file at once and gives its track id, or kNoTrack (with an error line in the log)
  // when the file is missing or is not audio we can play. Ids are never reused.
  virtual int Load(const std::string& path) = 0;
  // Starts or resumes the track from its position; a track at its end starts again from the
  // beginning. Playing a track pauses whichever other track was playing.
  virtual bool Play(int id) = 0;
  // Holds the position.
  virtual bool Pause(int id) = 0;
  // Clamped to the track's length; a playing track carries on from there, a paused one starts
  // there on the next Play.
  virtual bool SeekTo(int id, int positionMs) = 0;
  virtual bool IsPlaying(int id) const = 0;
  // -1 for an unknown id.
  virtual int PositionMs(int id) const = 0;
  virtual int DurationMs(int id) const = 0;
  // The position the listener hears now, in ms with the fraction: the device's output latency
  // taken off and carried on between the player's own position updates. What the play view
  // follows. -1 for an unknown id.
  virtual double ClockMs(int id) const { return PositionMs(id); }
  // The position heard now as measured apart from ClockMs where the player can (a sound device
  // counts the samples it handed out); the yardstick of the view's sync report.
  virtual double HeardMs(int id) const { return ClockMs(id); }
  // How long mixed sound takes to reach the speaker (ms), and whether the device said so (false:
  // the figure is assumed).
  virtual double OutputLatencyMs() const { return 0; }
  virtual bool OutputLatencyReported() const { return false; }
  virtual void PauseAll() = 0;
  // Frees the track; its id is unknown afterwards. The calls above return false (or -1) for
  // unknown ids and change nothing.
  virtual bool Release(int id) = 0;

  // Loudness of every track, 0 (silent) to 1 (as recorded); kept across tracks.
  virtual void SetVolume(float volume) { volume_ = volume < 0 ? 0 : volume > 1 ? 1 : volume; }
  float Volume() const { return volume_; }

  // Called by the engine every frame with the real (unscaled) time that passed. A player on a
  // sound device follows the device's clock and ignores it.
  virtual void Advance(double realDeltaSeconds) { (void)realDeltaSeconds; }

 private:
  float volume_ = 1;
};

}  // namespace platform
