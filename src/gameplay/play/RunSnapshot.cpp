/*
 * Flattens a live run into plain values, leaving the defaults wherever there is no run, no song or
 * no tempo to read from.
 */
#include "gameplay/play/RunSnapshot.h"

#include "gameplay/play/OnManager.h"
#include "platform/core/Node.h"
#include "platform/scene/Camera.h"

namespace Uni {

RunSnapshot SnapshotOf(const OnManager* run) {
  RunSnapshot s;
  if (!run) return s;
  s.present = true;
  if (run->state().songData) {
    s.storeID = run->state().songData->storeID;
    s.songName = run->state().songData->name;
  }
  s.onScreen = run->node().activeInHierarchy();
  s.loaded = run->state().isInit;
  s.started = run->state().started;
  // A pause whose popup is still pending does not count yet.
  s.paused = run->IsRunPaused() && !run->PausePopupPending();
  s.resumeCountdown = run->ResumeCountdown();
  s.dead = run->state().dead;
  s.allPlaced = run->state().finished;
  s.ended = run->RunEnded();
  s.score = run->state().score;
  s.tiles = run->state().nTiles;
  s.stars = run->state().nStars;
  s.notes = run->NoteCount();
  s.songTimeMs = run->SongTimeMs();
  s.musicID = run->state().musicID;
  s.musicPlaying = run->MusicPlaying();
  s.viewScrolls = run->noteCamera && run->state().unitsPerMs > 0;
  // Camera height over scroll speed gives time: 900 units at 1.5 units per ms is 600 ms. The
  // viewScrolls test keeps the divisor above zero.
  if (s.viewScrolls) s.viewMs = run->noteCamera->node().position().y / run->state().unitsPerMs;
  // Takes the list's last entry, so the notes must be in time order.
  if (run->state().song && !run->state().song->notes.empty()) s.lastNoteMs = run->state().song->notes.back().timeMs;
  s.replayPath = run->state().replayPath.string();
  return s;
}

}  // namespace Uni
