#include "gameplay/play/RunSnapshot.h"

#include "gameplay/play/OnManager.h"
#include "platform/core/Node.h"
#include "platform/scene/Camera.h"

namespace Uni {

RunSnapshot SnapshotOf(const OnManager* run) {
  RunSnapshot s;
  if (!run) return s;
  s.present = true;
  if (run->songData) {
    s.storeID = run->songData->storeID;
    s.songName = run->songData->name;
  }
  s.onScreen = run->node().activeInHierarchy();
  s.loaded = run->isInit;
  s.started = run->started;
  s.paused = run->IsRunPaused() && !run->PausePopupPending();
  s.resumeCountdown = run->ResumeCountdown();
  s.dead = run->dead;
  s.allPlaced = run->finished;
  s.ended = run->RunEnded();
  s.score = run->score;
  s.tiles = run->nTiles;
  s.stars = run->nStars;
  s.notes = run->NoteCount();
  s.songTimeMs = run->SongTimeMs();
  s.musicID = run->musicID;
  s.musicPlaying = run->MusicPlaying();
  s.viewScrolls = run->noteCamera && run->unitsPerMs > 0;
  if (s.viewScrolls) s.viewMs = run->noteCamera->node().position().y / run->unitsPerMs;
  if (run->song && !run->song->notes.empty()) s.lastNoteMs = run->song->notes.back().timeMs;
  s.replayPath = run->replayPath.string();
  return s;
}

}  // namespace Uni
