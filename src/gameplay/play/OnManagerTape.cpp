// The run's tape: what a run records when it starts and ends, and the replayed events that come
// from outside the run's own frame.
#include <cstdint>
#include <memory>

#include "gameplay/play/OnManager.h"
#include "gameplay/practice/PracticeSettings.h"
#include "gameplay/replay/ReplayStore.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/WallClock.h"

namespace Uni {

int OnManager::RecordRunStart(int audioOffsetMs) {
  platform::Engine& engine = engine_;
  runFrame_ = 0;
  replayPath.clear();
  // The first lane is free whatever the last run ended on.
  iLastSlot = -1;
  uint64_t seed = 0;
  if (const Replay* replay = tape.playback()) {
    audioOffsetMs = replay->audioOffsetMs;
    seed = replay->laneSeed;
  } else {
    seed = engine.random().engine()();
    Replay header;
    header.storeID = songData->storeID;
    header.title = songData->name;
    header.songVersion = songData->version;
    header.speed = playSpeed_;
    header.practice = practice;
    if (practice && loopToS_ > loopFromS_) {
      header.loopFromS = loopFromS_;
      header.loopToS = loopToS_;
    }
    header.audioOffsetMs = audioOffsetMs;
    header.visualOffsetMs = visualOffsetMs_;
    header.laneSeed = seed;
    header.frameStep = engine.options().headless ? MusicClock::kFrameMs / 1000 : 0;
    tape.StartRecording(std::move(header));
  }
  laneRandom_.Seed(seed);
  return audioOffsetMs;
}

void OnManager::PlayOutsideEvents() {
  while (const std::optional<ReplayEvent> e = tape.TakeOutside(runFrame_)) {
    if (e->kind == ReplayEvent::Kind::Continue) {
      Continue();
    } else if (e->kind == ReplayEvent::Kind::End) {
      Finish();
      return;
    }
  }
  // A replay that no longer fits its song (another version of it) would wait for ever on a
  // failed tile once its events are spent.
  if (tape.exhausted() && dead && (deadStatus == DeadStatus::IDLE || deadStatus == DeadStatus::REVIVED)) {
    platform::Log::Warning("Replay: the run went another way than the recorded one; finishing");
    Finish();
  }
}

void OnManager::KeepReplay() {
  if (Watching() || !songData) return;
  Replay& run = tape.recording();
  run.result = {.score = score,
                .stars = nStars,
                .tilesHit = nTiles,
                .notes = NoteCount(),
                .perfect = hits.perfect,
                .great = hits.great,
                .cool = hits.cool,
                .hitOffsetMeanMs = hits.meanMs(),
                .hitOffsetSpreadMs = hits.spreadMs()};
  run.playedAt = platform::WallClock::FormatLocal(engine_.clock().Now());
  replayPath = ReplayStore::Instance().Keep(run);
}

}  // namespace Uni
