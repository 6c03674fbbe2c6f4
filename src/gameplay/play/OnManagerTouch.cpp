// Fingers on the field: hits, holds, the wrong-tap test, the judgement, scores and stars.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "app/play/JudgementBands.h"
#include "gameplay/play/HitMarks.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/play/OnSNote.h"
#include "gameplay/play/PlayEffects.h"
#include "gameplay/play/PressMarks.h"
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
  // A finger that just failed the run ends this frame's touches: another finger's hit in the
  // same frame must not revive it.
  auto failedNow = [this](bool wasDying) { return dead && deadStatus == DeadStatus::MOVING && !wasDying; };
  if (Watching()) {
    while (const std::optional<ReplayEvent> e = tape.TakeJudged(runFrame_)) {
      const bool wasDying = dead && deadStatus != DeadStatus::REVIVED;
      if (e->kind == ReplayEvent::Kind::Press)
        JudgePress(e->finger, {e->x, e->y}, e->viewY, e->ms);
      else if (e->kind == ReplayEvent::Kind::Lift)
        JudgeLift(e->finger, e->hasMs ? std::optional<double>(e->ms) : std::nullopt);
      if (failedNow(wasDying)) break;
    }
    return;
  }
  if (!JudgeLaneEvents()) return;
  const std::vector<platform::Touch> touches = engine_.input().touches();
  for (const platform::Touch& t : touches) {
    const bool wasDying = dead && deadStatus != DeadStatus::REVIVED;
    UpdateTouch(t.fingerId, t.position, t.phase, t.time);
    if (failedNow(wasDying)) break;
  }
}

bool OnManager::JudgeLaneEvents() {
  const double now = engine_.time().realtimeSinceStartup();
  for (const LaneEvent& e : laneEventsNow_) {
    const bool wasDying = dead && deadStatus != DeadStatus::REVIVED;
    const double at = e.realTime < 0 ? now : e.realTime;
    if (e.lane >= 0)
      PressAt(e.finger, LanePoint(e.lane, at), at);
    else
      JudgeLift(e.finger, dead ? std::nullopt : std::optional<double>(SongTimeAt(at)));
    if (dead && deadStatus == DeadStatus::MOVING && !wasDying) {
      laneEventsNow_.clear();
      return false;
    }
  }
  laneEventsNow_.clear();
  return true;
}

void OnManager::JudgeLaneLifts() {
  for (const LaneEvent& e : laneEventsNow_)
    if (e.lane < 0) JudgeLift(e.finger, std::nullopt);
  laneEventsNow_.clear();
}

void OnManager::UpdateTouch(int id, platform::Vec2 position, platform::TouchPhase phase, double time) {
  using platform::TouchPhase;
  if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary) return;

  if (phase == TouchPhase::Began) {
    const double at = time < 0 ? engine_.time().realtimeSinceStartup() : time;
    const platform::Vec3 world = noteCamera->ScreenToWorldPoint({position.x, position.y, 0});
    // The press counts where the tiles stood when the finger landed, not where this frame has
    // scrolled them to.
    PressAt(id, {world.x, world.y - ScrolledSince(at)}, at);
    return;
  }
  // Ended or cancelled: let go at its own moment.
  JudgeLift(id, time >= 0 && !dead ? std::optional<double>(SongTimeAt(time)) : std::nullopt);
}

void OnManager::PressAt(int finger, platform::Vec2 origin, double realTime) {
  // How high in the view the finger landed: the view has scrolled on since.
  const float m = noteCamera->WorldToViewportPoint({origin.x, origin.y + ScrolledSince(realTime), 0}).y;
  JudgePress(finger, origin, m, dead ? SongTimeMs() : SongTimeAt(realTime));
}

void OnManager::JudgePress(int id, platform::Vec2 origin, float m, double pressMs) {
  tape.Record({.kind = ReplayEvent::Kind::Press, .finger = id, .x = origin.x, .y = origin.y, .viewY = m,
               .ms = pressMs, .hasMs = true},
              runFrame_);
  if (Watching() && pressMarks) {
    const platform::Vec3 field = node().position();
    pressMarks->Show({origin.x - field.x, origin.y - field.y});
  }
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
    // Held from the moment it landed: holds are credited up to the previous frame here, and this
    // frame's scroll is added after the touches (so this may dip below 0 until then).
    if (tile->Hold() && !dead) {
      tile->timeMs += static_cast<float>(runClock.PreviousFrameMs() - pressMs);
      tile->OnTouchUpdate();
    }
  }
  noteToTouch = NoteAfter(*tile);
  if (importedSong) {
    platform::Engine& engine = engine_;
    const bool hold = song && tile->noteIndex >= 0 && tile->noteIndex < NoteCount() &&
                      !song->IsSimple(song->notes[static_cast<size_t>(tile->noteIndex)]);
    // The press's own moment: a replayed press has only its song time.
    tapSounds.OnHit(engine.notePlayer(), tile->noteIndex + loopFirstNote_, hold, runClock.RealTimeAt(pressMs),
                    engine.time().realtimeSinceStartup());
  }

  switch (JudgementOf(m)) {
    case Judgement::Perfect: ++hits.perfect; break;
    case Judgement::Great: ++hits.great; break;
    case Judgement::Cool: ++hits.cool; break;
  }
  const double offsetMs = pressMs - tile->time;
  hits.offsetsMs.push_back(offsetMs);
  hits.maxCombo = std::max(hits.maxCombo, ++hits.combo);
  if (hitMarks) hitMarks->Show(offsetMs);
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
    if (musicID != platform::MusicPlayer::kNoTrack) {
      platform::MusicPlayer& player = engine_.musicPlayer();
      // Back from the background the view went on without the music: the music catches up
      // with the view rather than the view jumping back to the music.
      const double viewMs = runClock.MusicMsFor(SongTimeMs());
      if (std::abs(player.ClockMs(musicID) - viewMs) > MusicClock::kSnapMs && viewMs >= 0)
        player.SeekTo(musicID, static_cast<int>(std::lround(viewMs)));
      player.Play(musicID);
    }
  }

  ++nTiles;
  UpdateProgressBar();

  const int q = NoteCount() / 3;
  // Three stars at most, whatever the note count leaves over after the thirds.
  if (nStars < 3 && nTiles >= (nStars + 1) * q) {
    ++nStars;
    StartRoutine(UpdateBackgroundEffect(nStars));
  }
}

void OnManager::JudgeLift(int id, std::optional<double> liftMs) {
  tape.Record({.kind = ReplayEvent::Kind::Lift, .finger = id, .ms = liftMs.value_or(0), .hasMs = liftMs.has_value()},
              runFrame_);
  auto entry = holdNotes.find(id);
  if (entry == holdNotes.end()) return;
  OnSNote* tile = entry->second;
  if (tile->touchId == id) {
    // Held up to the moment it let go, from where the previous frame credited it.
    if (liftMs) tile->timeMs = std::max(0.f, tile->timeMs + static_cast<float>(*liftMs - runClock.PreviousFrameMs()));
    tile->touchId = -1;
    tile->OnTouchUp();
  }
  holdNotes.erase(entry);
  if (importedSong) {
    platform::Engine& engine = engine_;
    const double now = engine.time().realtimeSinceStartup();
    tapSounds.OnRelease(engine.notePlayer(), tile->noteIndex + loopFirstNote_,
                        liftMs ? runClock.RealTimeAt(*liftMs) : now, now);
  }
  score += tile->score();
  if (anmScoreDisplay) anmScoreDisplay->Play("Score");
  if (scoreLabel) scoreLabel->SetText(std::to_string(score));
}

Judgement OnManager::JudgementOf(float m) {
  using namespace Vellora::KeyRush::JudgementBands;
  if (m >= kPerfectLow && m <= kPerfectHigh) return Judgement::Perfect;
  if (m < kPerfectLow || m <= kGreatHigh) return Judgement::Great;
  return Judgement::Cool;
}

void OnManager::ShowJudgement(float m) {
  JudgementFx* text = nullptr;
  JudgementFx* sparks = nullptr;
  switch (JudgementOf(m)) {
    case Judgement::Perfect:
      text = vfxTextPerfect;
      sparks = vfxPerfect;
      break;
    case Judgement::Great:
      text = vfxTextGreat;
      sparks = vfxGreat;
      break;
    case Judgement::Cool:
      text = vfxTextCool;
      break;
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

int OnManager::LaneAt(float x) { return std::clamp(static_cast<int>(std::lround((x + 405) / kLaneWidth)), 0, 3); }

void OnManager::PressLane(int finger, int lane, double realTime) {
  laneEvents_.push_back({finger, std::clamp(lane, 0, 3), realTime});
}

void OnManager::LiftLane(int finger, double realTime) { laneEvents_.push_back({finger, -1, realTime}); }

platform::Vec2 OnManager::LanePoint(int lane, double realTime) const {
  // The view as it stood then: lower by what it has scrolled since.
  const float camY = CameraPos().y - ScrolledSince(realTime);
  const float viewBottom = camY - activeHeight / 2, viewTop = camY + activeHeight / 2;
  float y = viewBottom + kTileHeight + 1;
  if (noteToTouch) {
    // The row to be hit, just above its bottom edge, so that a press on time is judged in the
    // middle of the Perfect band and the judgement follows the press's offset; kept on screen, and
    // a row still above the view is pressed at the view's top, beside it.
    const float low = std::max(noteToTouch->Bottom(), viewBottom) + 1;
    const float high = std::min(noteToTouch->Top(), viewTop) - 1;
    y = noteToTouch->Bottom() + Vellora::KeyRush::JudgementBands::kOnTime * activeHeight - kTileHeight;
    y = low > high ? high : std::clamp(y, low, high);
  }
  return FieldToWorld({LaneCenterX(lane), y});
}

}  // namespace Uni
