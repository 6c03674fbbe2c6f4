// The player's pause: a run frozen where it stands, the pause popup over it, and a 3-2-1 before
// it goes on.
#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/play/OnManager.h"
#include "gameplay/replay/ReplayStore.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/ui/Trackable.h"
#include "ui/stack/SSSceneManager.h"

namespace Uni {
bool OnManager::CanPause() const {
  if (!song || !isInit || resultShown_) return false;
  return !dead || deadStatus == DeadStatus::REVIVED;
}

void OnManager::PauseRun(bool showPopup) {
  if (runPaused_ && ResumeCounting()) {
    // Paused again during the 3-2-1: back to the popup, now or once the game is back.
    StopResumeCount();
    if (showPopup)
      OpenPausePopup();
    else
      popupOnReturn_ = true;
    return;
  }
  if (runPaused_ || !CanPause()) return;
  runPaused_ = true;
  platform::Log::Info("Run paused: " + songData->storeID);
  musicHeld_ = MusicPlaying();
  if (musicHeld_) MusicDevice().Pause(musicID);
  if (lbResumeCountdown) lbResumeCountdown->node().SetActive(false);
  if (showPopup)
    OpenPausePopup();
  else
    popupOnReturn_ = true;
}

void OnManager::OpenPausePopup() {
  popupOnReturn_ = false;
  if (Vellora::KeyRush::SSSceneManager::HasInstance())
    Vellora::KeyRush::SSSceneManager::Instance().PopUp(kPausePopup, this);
}

void OnManager::ResumeRun() {
  if (!runPaused_ || ResumeCounting()) return;
  popupOnReturn_ = false;
  resumeCount_ = StartRoutine(CountInAndResume());
}

bool OnManager::ResumeCounting() const { return resumeCount_ && engine_.routines().IsRunning(resumeCount_); }

float OnManager::ResumeCountdown() const {
  if (!ResumeCounting()) return 0;
  return static_cast<float>(std::max(0.0, resumeAt_ - engine_.time().realtimeSinceStartup()));
}

void OnManager::StopResumeCount() {
  if (resumeCount_) StopRoutine(resumeCount_);
  resumeCount_ = {};
  if (lbResumeCountdown) lbResumeCountdown->node().SetActive(false);
}

platform::Routine OnManager::CountInAndResume() {
  const platform::Time& time = engine_.time();
  // Before the first tap nothing moves yet: there is nothing to count in to, and the run is back
  // in the next frame.
  // Nor is there for a replay being watched: nobody has to get ready.
  if (!started || Watching()) {
    resumeAt_ = time.realtimeSinceStartup();
    co_await platform::NextFrame{};
  } else {
    // Real time: the count is the player's, whatever scales the game clock.
    resumeAt_ = time.realtimeSinceStartup() + kResumeCountdownSeconds;
    if (lbResumeCountdown) lbResumeCountdown->node().SetActive(true);
    for (int n = static_cast<int>(std::ceil(kResumeCountdownSeconds)); n > 0; --n) {
      if (lbResumeCountdown) lbResumeCountdown->SetText(std::to_string(n));
      co_await platform::WaitRealtime{static_cast<float>(resumeAt_ - time.realtimeSinceStartup()) - (n - 1)};
    }
  }
  runPaused_ = false;
  platform::Log::Info("Run resumed: " + songData->storeID);
  if (lbResumeCountdown) lbResumeCountdown->node().SetActive(false);
  if (musicHeld_ && musicID != platform::MusicPlayer::kNoTrack) MusicDevice().Play(musicID);
  musicHeld_ = false;
  // The next frame's scrolling starts afresh: the time spent paused is not scrolled.
}

void OnManager::RestartRun() {
  if (!songData) return;
  platform::Log::Info("Run restarted: " + songData->storeID);
  // A replay being watched starts again from its beginning.
  if (Watching()) {
    ReplayStore::Instance().Queue(tape.playbackShared(), tape.playbackFrom());
  } else if (practice) {
    // A practice again, as it was.
    StartPractice({songData, playSpeed_, loopFromS_, loopToS_, repeatLoop_});
    return;
  }
  StartSong(songData);
}

void OnManager::ToggleWatchPause() {
  if (!Watching()) return;
  if (runPaused_) {
    ResumeRun();
    return;
  }
  PauseRun(false);
  // Held without the popup: Space again goes on.
  popupOnReturn_ = false;
}

void OnManager::SkipWatched(double seconds) {
  if (!Watching() || !songData || runPaused_ || resultShown_ || engine_.Unseen()) return;
  const double step = tape.playback()->frameStep > 0 ? tape.playback()->frameStep : MusicClock::kFrameMs / 1000;
  const auto frames = static_cast<uint32_t>(std::lround(std::abs(seconds) / step));
  uint32_t toFrame = runFrame_ + frames;
  if (seconds < 0) {
    // Back: the run again from its start, up to the frame that far before this one.
    toFrame = runFrame_ > frames ? runFrame_ - frames : 0;
    RestartRun();
  }
  platform::Log::Info("Replay: skipping to frame " + std::to_string(toFrame) + " of " + songData->storeID);
  skipHeldMusic_ = false;
  platform::WeakRef<OnManager> self(this);
  engine_.RunUnseenWhile([self, toFrame] { return self && self->SkipGoesOn(toFrame); }, step);
}

bool OnManager::SkipGoesOn(uint32_t toFrame) {
  const bool more = Watching() && !resultShown_ && (!isInit || (!runPaused_ && runFrame_ < toFrame));
  if (more) {
    // Unheard: the clock runs on the frames, not on a device that cannot keep up with them.
    if (MusicPlaying()) {
      MusicDevice().Pause(musicID);
      skipHeldMusic_ = true;
    }
    tapSounds.Stop(engine_.notePlayer());
    return true;
  }
  // The music goes on from the song time the run has reached, when the run has its music going.
  if (skipHeldMusic_ && started && musicStarted_ && !dead && !runPaused_ && !resultShown_) {
    MusicDevice().SeekTo(musicID, static_cast<int>(std::lround(runClock.TrackMsFor(runClock.Ms() + loopStartMs_))));
    MusicDevice().Play(musicID);
  }
  skipHeldMusic_ = false;
  return false;
}

void OnManager::WatchKeptRun() {
  if (!songData) return;
  if (!ReplayStore::Instance().QueueKept(songData->storeID)) {
    ResumeRun();
    return;
  }
  platform::Log::Info("Watching the kept run of " + songData->storeID);
  StartSong(songData);
}

bool OnManager::UpdatePause() {
  if (!runPaused_) return false;
  // The music clock stands with the run, up to this moment: the time away is not scrolled, and a
  // press after the 3-2-1 is placed on the song time the run stopped at.
  runClock.Hold(engine_.time().realtimeSinceStartup());
  // Fingers lifted while paused still let go of their tiles, so a hold ends and scores as usual.
  // A replay's lifts come back in the run's own frames.
  if (!Watching()) {
    JudgeLaneLifts();
    for (const platform::Touch& t : engine_.input().touches())
      if (t.phase == platform::TouchPhase::Ended || t.phase == platform::TouchPhase::Canceled)
        UpdateTouch(t.fingerId, t.position, t.phase);
  }
  return true;
}

void OnManager::OnApplicationPause(bool pausedNow) {
  if (pausedNow) {
    PauseRun(false);
    return;
  }
  if (runPaused_ && popupOnReturn_) OpenPausePopup();
}

}  // namespace Uni
