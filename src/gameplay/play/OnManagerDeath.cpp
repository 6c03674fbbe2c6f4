// The death sequence, the continue, the finish and the star celebration.
#include <cmath>

#include "gameplay/play/OnManager.h"
#include "gameplay/play/OnSNote.h"
#include "gameplay/practice/PracticeSettings.h"
#include "gameplay/play/PlayEffects.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/ui/TweenAlpha.h"
#include "ui/navigation/SceneManager.h"

namespace Uni {
namespace {

using Vellora::KeyRush::SceneData;
using Vellora::KeyRush::SceneManager;
using Vellora::KeyRush::ProjectConstants::Scenes;

// The first two run one after the other, so the continue popup comes about 1.5 s after the
// failure.
constexpr float kMoveSeconds = 0.5f;
constexpr float kBlinkSeconds = 1;
constexpr float kBlinkInterval = 0.2f;
// Must stay longer than the 1.5 s background fade in UpdateBackgroundEffect: the old background is
// switched off after this wait, when the new one already covers it.
constexpr float kCelebrationSeconds = 4;

}  // namespace

void OnManager::GoDead() {
  paused = true;
  dead = true;
  hits.combo = 0;
  tapSounds.Stop(engine_.notePlayer());
  deadStatus = DeadStatus::MOVING;
  if (!noteToTouch) {
    // Nothing to go back to: the run ends.
    platform::Log::Warning("OnManager: a failure without a tile to touch; finishing");
    deadStatus = DeadStatus::IDLE;
    StartRoutine(FinishAfter(1));
    return;
  }
  // Where to practise from next (song seconds, whatever section this run played).
  if (!Watching() && songData)
    PracticeSettings::Instance().lastMissS[songData->storeID] = (noteToTouch->time + loopStartMs_) / 1000;
  platform::MusicPlayer& player = engine_.musicPlayer();
  player.Pause(musicID);
  player.SeekTo(musicID, static_cast<int>(runClock.TrackMsFor(noteToTouch->time + loopStartMs_)));
  blink = true;
  // The fall back starts from the picture the player sees, drawn ahead or not.
  SetCameraY(CameraPos().y + noteCamera->drawShift().y);
  noteCamera->SetDrawShift({0, 0});
  targetCamPos = noteToTouch->Bottom() - kTileHeight + activeHeight / 2;
  camMovingVel = (targetCamPos - CameraPos().y) / kMoveSeconds;

  if (missedTap) {
    for (JudgementFx* fx : {vfxTextPerfect, vfxPerfect, vfxTextGreat, vfxGreat, vfxTextCool, vfxTextMiss})
      if (fx) {
        fx->Stop();
        fx->node().SetActive(false);
      }
    if (vfxTextMiss) vfxTextMiss->Play();
    if (deadNote) {
      platform::Node& marker = deadNote->node();
      const platform::Vec2 s = marker.localScale();
      marker.SetLocalScale({s.x, s.y * noteToTouch->height / blinkHeight});
      blinkHeight = noteToTouch->height;
      const platform::Vec3 p = marker.localPosition();
      marker.SetLocalPosition({kLaneWidth * static_cast<float>(lineMissed) + 135,
                               noteToTouch->node().localPosition().y + blinkHeight / 2, p.z});
      blinkNote = &marker;
      marker.SetActive(true);
    }
  } else {
    blinkNote = &noteToTouch->node();
  }
  StartRoutine(DeathSequence());
}

platform::Routine OnManager::DeathSequence() {
  // From the frame after the failure: the fall back to the failed tile, then the blink on it.
  co_await platform::NextFrame{};
  const platform::RoutineHandle blinking = StartRoutine(BlinkFailedTile());
  const platform::RoutineHandle falling = StartRoutine(ScrollBackToFailedTile());
  co_await platform::WaitSeconds{kMoveSeconds};
  StopRoutine(falling);
  if (noteToTouch) {
    SetCameraY(noteToTouch->Bottom() - kTileHeight + activeHeight / 2);
    // The view now shows the failed tile's moment, where the music was wound back to.
    runClock.Reset(noteToTouch->time, engine_.time().realtimeSinceStartup());
  }
  deadStatus = DeadStatus::BLINKING;
  co_await platform::WaitSeconds{kBlinkSeconds};
  StopRoutine(blinking);
  deadStatus = DeadStatus::IDLE;
  // The tile that passed stays in sight on the touch line; the marker of a wrong tap goes.
  if (blinkNote) blinkNote->SetActive(!(deadNote && blinkNote == &deadNote->node()));
  TryToShowContinue();
}

platform::Routine OnManager::ScrollBackToFailedTile() {
  const platform::Time& time = engine_.time();
  while (true) {
    SetCameraY(CameraPos().y + camMovingVel * time.smoothDeltaTime());
    co_await platform::NextFrame{};
  }
}

platform::Routine OnManager::BlinkFailedTile() {
  while (true) {
    UpdateBlink();
    co_await platform::WaitSeconds{kBlinkInterval};
  }
}

void OnManager::UpdateDead() {
  // The fall and the blink run on their own (DeathSequence); revived, the failed tile waits for
  // its hit.
  if (deadStatus == DeadStatus::REVIVED) UpdateTouch();
}

void OnManager::UpdateBlink() {
  blink = !blink;
  if (blinkNote) blinkNote->SetActive(blink);
}

void OnManager::TryToShowContinue() {
  Static& counters = Static::Instance();
  if (counters.countContinuePopup < kContinueLimit && Watching()) {
    // A replay answers the popup itself, at the frame the player did.
    ++counters.countContinuePopup;
    return;
  }
  if (counters.countContinuePopup < kContinueLimit) {
    // The score and stars stay bright above the popup's shade; a celebration still showing would
    // cover the popup itself.
    if (camUI2D) camUI2D->SetDepth(kPlayingCameraDepth);
    for (platform::Node* s : star) s->SetActive(false);
    scoreToNextStar = (NoteCount() / 3) * (nStars + 1) - nTiles;
    SceneManager::Instance().OpenPopup(Scenes::Continue, SceneData(this));
    ++counters.countContinuePopup;
    return;
  }
  Finish();
}

void OnManager::Continue() {
  if (deadStatus != DeadStatus::IDLE) return;
  deadStatus = DeadStatus::REVIVED;
  tape.Record({.kind = ReplayEvent::Kind::Continue}, runFrame_);
}

void OnManager::Finish() {
  engine_.musicPlayer().PauseAll();
  tapSounds.Stop(engine_.notePlayer());
  Static::Instance().countContinuePopup = 0;
  // A repeating section goes round again until the player leaves it.
  // (From the next frame: this may run inside one of the run's own routines, which a new start ends.)
  if (repeatLoop_ && !Watching() && !resultShown_) {
    sectionAgain_ = true;
    return;
  }
  ShowResult();
}

void OnManager::ShowResult() {
  // The countdown, a declined continue and the popup can all end a run in the same moment.
  if (resultShown_) return;
  resultShown_ = true;
  tape.Record({.kind = ReplayEvent::Kind::End}, runFrame_);
  KeepReplay();
  SceneManager::Instance().OpenScene(Scenes::Finish, SceneData(this));
}

platform::Routine OnManager::FinishAfter(float seconds) {
  co_await platform::WaitSeconds{seconds};
  Finish();
}

platform::Routine OnManager::UpdateBackgroundEffect(int starCount) {
  // Runs alongside this routine, so the star and the background change play at the same time.
  StartRoutine(ShowStar(starCount));
  auto showList = [this](size_t i) {
    if (i < listStarActive.size()) listStarActive[i]->SetActive(true);
  };
  auto fadeIn = [](platform::Sprite* sprite, platform::TweenAlpha*& fade) {
    if (!sprite) return;
    sprite->node().SetActive(true);
    // Made transparent before the tween begins, so that it fades up from 0.
    sprite->node().SetAlpha(0);
    fade = &platform::TweenAlpha::Begin(sprite->node(), 1.5f, 1);
  };
  switch (starCount) {
    case 1:
      if (particleBubble) {
        particleBubble->node().SetActive(true);
        particleBubble->settings().maxParticles = 30;
        particleBubble->Play();
      }
      showList(0);
      fadeIn(sprStar1, tweenStar1);
      co_await platform::WaitSeconds{kCelebrationSeconds};
      if (sprMain) sprMain->node().SetActive(false);
      break;
    case 2:
      if (particleSnow) {
        particleSnow->node().SetActive(true);
        particleSnow->settings().maxParticles = 20;
        particleSnow->Play();
      }
      // Only the cap rises, from 30 to 40; the bubbles were started with the first star.
      if (particleBubble) particleBubble->settings().maxParticles = 40;
      showList(1);
      fadeIn(sprStar2, tweenStar2);
      co_await platform::WaitSeconds{kCelebrationSeconds};
      if (sprStar1) sprStar1->node().SetActive(false);
      break;
    case 3:
      showList(2);
      break;
    default:
      break;
  }
}

platform::Routine OnManager::ShowStar(int currentStar) {
  const int k = currentStar - 1;
  // Stars count from 1, the list from 0; a number outside the list shows nothing.
  if (k < 0 || k >= static_cast<int>(star.size())) co_return;
  platform::Node& shown = *star[static_cast<size_t>(k)];
  for (platform::Node* s : star) s->SetActive(s == &shown);
  shown.SetAlpha(0);
  platform::TweenAlpha* fade = &platform::TweenAlpha::Begin(shown, 0.4f, 1);
  if (auto* sparks = shown.GetComponentInChildren<platform::ParticleEffect>()) sparks->Play();
  co_await platform::WaitSeconds{kCelebrationSeconds};
  fade->PlayReverse();
  // Leaves time for the 0.4 s fade to run backwards before the node is switched off.
  co_await platform::WaitSeconds{1};
  shown.SetActive(false);
}

}  // namespace Uni
