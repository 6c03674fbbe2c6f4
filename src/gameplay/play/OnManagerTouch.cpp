// Fingers on the field: hits, holds, the wrong-tap test, the judgement, scores and stars.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "gameplay/play/OnManager.h"
#include "gameplay/play/OnSNote.h"
#include "gameplay/play/PlayEffects.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Animation.h"

namespace Uni {

void OnManager::UpdateTouch() {
  if (!canTouch) return;
  const std::vector<platform::Touch> touches = platform::Engine::Current().input().touches();
  for (const platform::Touch& t : touches) {
    const bool wasDying = dead && deadStatus != DeadStatus::REVIVED;
    UpdateTouch(t.fingerId, t.position, t.phase);
    // A finger that just failed the run ends this frame's touches: another finger's hit in the
    // same frame must not revive it.
    if (dead && deadStatus == DeadStatus::MOVING && !wasDying) break;
  }
}

void OnManager::UpdateTouch(int id, platform::Vec2 position, platform::TouchPhase phase) {
  using platform::TouchPhase;
  if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary) return;

  if (phase == TouchPhase::Began) {
    const platform::Vec3 world = noteCamera->ScreenToWorldPoint({position.x, position.y, 0});
    const platform::Vec2 origin{world.x, world.y};
    const float m = noteCamera->WorldToViewportPoint(world).y;
    auto* hit = platform::Physics2D::OverlapArea(origin, origin - platform::Vec2{0, 0.001f}, kNoteMask);
    OnSNote* tile = hit ? hit->node().GetComponent<OnSNote>() : nullptr;
    if (!tile) {
      CheckMiss(origin);
      return;
    }
    if (tile != noteToTouch || tile->touched) return;

    holdNotes[id] = tile;
    if (!tile->Hold()) {
      tile->touched = true;
      tile->touchId = id;
      tile->OnTouchDown(origin);
    }
    noteToTouch = NoteAfter(*tile);

    try {
      ShowJudgement(m);
    } catch (const std::exception& e) {
      platform::Log::Exception(std::string("OnManager: judgement effect failed: ") + e.what());
    }

    if (paused) {
      paused = false;
      dead = false;
      musicStarted_ = true;
      musicStartIn_ = -1;
      if (musicID != platform::MusicPlayer::kNoTrack) platform::Engine::Current().musicPlayer().Play(musicID);
    }

    ++nTiles;
    UpdateProgressBar();

    const int q = NoteCount() / 3;
    // Three stars at most, whatever the note count leaves over after the thirds.
    if (nStars < 3 && nTiles >= (nStars + 1) * q) {
      ++nStars;
      StartRoutine(UpdateBackgroundEffect(nStars));
    }
    return;
  }

  // Ended or cancelled.
  auto entry = holdNotes.find(id);
  if (entry == holdNotes.end()) return;
  OnSNote* tile = entry->second;
  if (tile->touchId == id) {
    tile->touchId = -1;
    tile->OnTouchUp();
  }
  holdNotes.erase(entry);
  score += tile->score();
  if (anmScoreDisplay) anmScoreDisplay->Play("Score");
  if (scoreLabel) scoreLabel->SetText(std::to_string(score));
}

void OnManager::ShowJudgement(float m) {
  JudgementFx* text = nullptr;
  JudgementFx* sparks = nullptr;
  if (m >= 0.13f && m <= 0.38f) {
    text = vfxTextPerfect;
    sparks = vfxPerfect;
  } else if (m < 0.13f || m <= 0.45f) {
    text = vfxTextGreat;
    sparks = vfxGreat;
  } else {
    text = vfxTextCool;
  }
  // One word at a time.
  auto stop = [](JudgementFx* fx) {
    if (!fx) return;
    fx->Stop();
    fx->node().SetActive(false);
  };
  if (vfxTextPerfect && vfxTextPerfect->isPlaying()) {
    stop(vfxTextPerfect);
    stop(vfxPerfect);
  }
  if (vfxTextGreat && vfxTextGreat->isPlaying()) {
    stop(vfxTextGreat);
    stop(vfxGreat);
  }
  if (vfxTextCool && vfxTextCool->isPlaying()) stop(vfxTextCool);
  for (JudgementFx* fx : {text, sparks})
    if (fx) fx->Play();
}

void OnManager::CheckMiss(platform::Vec2 origin) {
  auto* hit = platform::Physics2D::OverlapArea(origin - DIAGON_VECTOR, origin + DIAGON_VECTOR, kNoteMask);
  OnSNote* tile = hit ? hit->node().GetComponent<OnSNote>() : nullptr;
  if (!tile || tile != noteToTouch) return;
  const float x = noteCamera->node().InverseTransformPoint({origin.x, origin.y, 0}).x;
  int lane = static_cast<int>(x / kLaneWidth);
  if (x < 0) lane -= 1;
  // A click on the window's bars beside the field still marks the nearest lane.
  lineMissed = std::clamp(lane, -2, 1);
  missedTap = true;
  GoDead();
}

// ---- desktop keys and the bot ----

bool OnManager::AcceptsLaneTouches() const {
  if (!isInit || resultShown_ || runPaused_) return false;
  if (!started) return loadedData;
  return !dead || deadStatus == DeadStatus::REVIVED;
}

platform::Vec2 OnManager::LaneTouchPoint(int lane) const {
  const float camY = CameraPos().y;
  float y = TouchLineY() + 1;
  const platform::Camera* camera = started ? noteCamera : bgCamera;
  if (!started) {
    y = touchPos + kTileHeight / 2;
  } else if (noteToTouch) {
    // The row to be hit: the middle of its lowest tile height, kept on screen.
    const float viewBottom = camY - activeHeight / 2, viewTop = camY + activeHeight / 2;
    y = noteToTouch->Bottom() + std::min(noteToTouch->height, kTileHeight) / 2;
    y = std::clamp(y, std::max(noteToTouch->Bottom(), viewBottom) + 1, std::min(noteToTouch->Top(), viewTop) - 1);
  }
  const platform::Vec2 world = FieldToWorld({LaneCenterX(lane), y});
  const platform::Vec3 screen = camera->WorldToScreenPoint({world.x, world.y, 0});
  return {screen.x, screen.y};
}

}  // namespace Uni
