/*
 * Shares SDL_mixer's single music stream among loaded tracks, one at a time. Play takes the
 * previous holder off the stream, saving its position, and starts the new track from its own saved
 * one. There are two readings of the time: PositionMs asks the decoder, while ClockMs counts the
 * music frames handed out since the last anchor, less those not yet heard. Whatever moves a track
 * on the stream must therefore anchor it again, or ClockMs would carry on from the old place.
 */
#include "frontend/sdl/audio/SdlMusicPlayer.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/Log.h"

namespace platform {

SdlMusicPlayer::SdlMusicPlayer(std::shared_ptr<SdlAudioDevice> device) : device_(std::move(device)) {}

SdlMusicPlayer::~SdlMusicPlayer() {
  if (current_ != kNoTrack) Mix_HaltMusic();
  for (auto& [id, track] : tracks_) Mix_FreeMusic(track.music);
}

int SdlMusicPlayer::Load(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Log::Error("Could not load music " + path + ": no such file");
    return kNoTrack;
  }
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  if (!music) {
    Log::Error("Could not load music " + path + ": " + Mix_GetError());
    return kNoTrack;
  }
  Track track;
  track.music = music;
  // SDL_mixer answers a negative duration when it cannot tell; it is kept as 0, which Play and
  // SeekTo take as having no known end.
  track.durationMs = std::max(0.0, Mix_MusicDuration(music) * 1000.0);
  const int id = nextId_++;
  tracks_.emplace(id, track);
  return id;
}

const SdlMusicPlayer::Track* SdlMusicPlayer::Find(int id) const {
  auto it = tracks_.find(id);
  return it == tracks_.end() ? nullptr : &it->second;
}

SdlMusicPlayer::Track* SdlMusicPlayer::Find(int id) {
  auto it = tracks_.find(id);
  return it == tracks_.end() ? nullptr : &it->second;
}

// A paused track still counts as live, because Mix_PlayingMusic ignores pausing.
bool SdlMusicPlayer::Live(int id, const Track& track) const {
  return id == current_ && track.onStream && Mix_PlayingMusic();
}

// The track still holds the stream but the stream has stopped by itself: it ran to its end.
bool SdlMusicPlayer::Ended(int id, const Track& track) const {
  return id == current_ && track.onStream && !Mix_PlayingMusic();
}

double SdlMusicPlayer::CurrentMs(int id, const Track& track) const {
  if (Ended(id, track)) return track.durationMs;
  if (Live(id, track)) {
    const double seconds = Mix_GetMusicPosition(track.music);
    // A negative answer means the decoder cannot tell its position, so the last saved one is used.
    if (seconds >= 0) return seconds * 1000.0;
  }
  return track.positionMs;
}

// Remembers where the current track was and frees the stream for another one.
void SdlMusicPlayer::TakeOffStream() {
  Track* track = Find(current_);
  if (track && track->onStream) {
    // Read before the flag is cleared and the stream halted: afterwards CurrentMs would no longer
    // ask the decoder.
    track->positionMs = CurrentMs(current_, *track);
    track->onStream = false;
    Mix_HaltMusic();
  }
  current_ = kNoTrack;
}

bool SdlMusicPlayer::Play(int id) {
  Track* track = Find(id);
  if (!track) return false;
  if (Live(id, *track)) {
    if (Mix_PausedMusic()) Mix_ResumeMusic();
    return true;
  }
  TakeOffStream();
  double startMs = track->positionMs;
  // A track that ran out was saved at its full duration, so playing it again starts from the
  // beginning.
  if (track->durationMs > 0 && startMs >= track->durationMs) startMs = 0;
  // On failure the stream is left without a holder, since the previous track has already been
  // taken off.
  if (Mix_FadeInMusicPos(track->music, 0, 0, startMs / 1000.0) != 0) {
    Log::Error(std::string("Could not play music: ") + Mix_GetError());
    return false;
  }
  current_ = id;
  track->onStream = true;
  Anchor(*track, startMs);
  return true;
}

void SdlMusicPlayer::Anchor(Track& track, double ms) {
  track.anchorMs = ms;
  // The device counts music frames over all tracks, so only the difference from this mark belongs
  // to the current run. The count stands still during a pause, so resuming needs no new anchor.
  track.anchorFrames = device_ ? device_->MusicFramesHanded() : 0;
}

double SdlMusicPlayer::DelayMs() const {
  if (!device_) return 0;
  return device_->MusicInFlightSeconds() * 1000.0;
}

double SdlMusicPlayer::ClockMs(int id) const {
  const Track* track = Find(id);
  if (!track) return -1;
  if (!Live(id, *track) || !device_ || device_->Frequency() <= 0) return CurrentMs(id, *track);
  // From the music's frames that entered the mix since the track was put at a position, not from
  // the decoder, which reads ahead by whole frames of its own.
  const double mixed = static_cast<double>(device_->MusicFramesHanded() - track->anchorFrames) * 1000.0 /
                       device_->Frequency();
  // Anchored at 60000 ms, with 44100 frames mixed since at 44100 Hz and 20 ms in flight, the clock
  // reads 60980. Just after a start or seek it can read below the anchor, as the new sound is not
  // heard yet.
  return track->anchorMs + mixed - DelayMs();
}

bool SdlMusicPlayer::Pause(int id) {
  Track* track = Find(id);
  if (!track) return false;
  if (Live(id, *track) && !Mix_PausedMusic()) Mix_PauseMusic();
  return true;
}

bool SdlMusicPlayer::SeekTo(int id, int positionMs) {
  Track* track = Find(id);
  if (!track) return false;
  double ms = std::max(0.0, static_cast<double>(positionMs));
  if (track->durationMs > 0) ms = std::min(ms, track->durationMs);
  if (Live(id, *track)) {
    if (Mix_SetMusicPosition(ms / 1000.0) == 0) {
      Anchor(*track, ms);
      return true;
    }
    // A decoder that cannot seek in place starts over from the new position.
    const bool wasPlaying = !Mix_PausedMusic();
    TakeOffStream();
    // Set after TakeOffStream, which writes the old position into the same field. A paused track
    // stays off the stream, and the next Play starts it from here.
    track->positionMs = ms;
    return wasPlaying ? Play(id) : true;
  }
  if (id == current_) TakeOffStream();  // finished there
  track->positionMs = ms;  // the next Play starts here
  return true;
}

bool SdlMusicPlayer::IsPlaying(int id) const {
  const Track* track = Find(id);
  return track && Live(id, *track) && !Mix_PausedMusic();
}

int SdlMusicPlayer::PositionMs(int id) const {
  const Track* track = Find(id);
  return track ? static_cast<int>(std::lround(CurrentMs(id, *track))) : -1;
}

int SdlMusicPlayer::DurationMs(int id) const {
  const Track* track = Find(id);
  return track ? static_cast<int>(std::lround(track->durationMs)) : -1;
}

void SdlMusicPlayer::PauseAll() {
  const Track* track = Find(current_);
  // Only the current track can be on the stream, so pausing it silences them all.
  if (track && Live(current_, *track) && !Mix_PausedMusic()) Mix_PauseMusic();
}

bool SdlMusicPlayer::Release(int id) {
  Track* track = Find(id);
  if (!track) return false;
  if (id == current_) {
    // The stream is stopped before its music is freed; the position is not saved, as the track is
    // about to be erased.
    Mix_HaltMusic();
    current_ = kNoTrack;
  }
  Mix_FreeMusic(track->music);
  tracks_.erase(id);
  return true;
}

void SdlMusicPlayer::SetVolume(float volume) {
  MusicPlayer::SetVolume(volume);
  Mix_VolumeMusic(static_cast<int>(std::lround(Volume() * MIX_MAX_VOLUME)));
}

}  // namespace platform
