#pragma once
// What a run stands at, copied out of the play screen for readers outside it (the command line's
// state print-out and demo line, the benchmarks, tools): plain values, so nothing outside can
// change the run through it.
#include <string>

namespace Uni {

class OnManager;

struct RunSnapshot {
  bool present = false;  // a play screen is there (every other field as below when not)
  std::string storeID;   // empty before a song is set
  std::string songName;
  bool onScreen = false;
  bool loaded = false;   // the note file read and the field set up
  bool started = false;  // the start tile was hit
  bool paused = false;   // paused with the popup showing
  float resumeCountdown = 0;
  bool dead = false;
  bool allPlaced = false;  // every tile is on the field
  bool ended = false;      // the result screen was asked for
  int score = 0;
  int tiles = 0;
  int stars = 0;
  int notes = 0;
  double songTimeMs = 0;
  int musicID = -1;  // the music player's track of the song, -1 for none
  bool musicPlaying = false;
  // The song position the view shows, up to a constant: how far the field has scrolled, in ms;
  // only when viewScrolls (the field is set up with a tempo).
  double viewMs = 0;
  bool viewScrolls = false;
  double lastNoteMs = 0;    // when the song's last note starts, 0 before the note file is read
  std::string replayPath;   // the run's kept replay, once it has been written

  // A run in play: started and neither failed nor over.
  bool InPlay() const { return started && !dead && !ended; }
};

// The play screen's run as it stands; `present` false for none.
RunSnapshot SnapshotOf(const OnManager* run);

}  // namespace Uni
