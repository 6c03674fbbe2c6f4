#pragma once
// In a song made from the player's own MIDI file, the tune comes from the taps: a hit tile sounds
// its notes through the MIDI note player from the moment of the touch, a hold tile's first notes
// last as long as the finger stays, and a tile never hit stays silent. The tiles of a duet passage
// take turns with the passage's two sound sets.
#include <vector>

#include "song/import/ImportedSong.h"
#include "song/records/LevelRecords.h"

namespace platform {
class NotePlayer;
}

namespace Uni {

class TapSounds {
 public:
  static constexpr int kChannel = 0;  // the synthesizer's piano

  // The notes of every tile of the song; with `enabled` false (or no song) nothing sounds.
  void SetSong(const Vellora::KeyRush::Import::ImportedSong* song, bool enabled);
  bool Enabled() const { return enabled_; }

  // Tile `note` was hit at `pressTime`, handled at `now` (seconds of real time); `hold`: it is a
  // hold tile. Each note is due at the press plus its offset, and reaches the player with how long
  // ago that was, so it sounds on the press's own timeline rather than the frame's.
  void OnHit(platform::NotePlayer& player, int note, bool hold, double pressTime, double now);
  // The finger left hold tile `note` at `releaseTime`, handled at `now`: its held notes end from the
  // release's own moment, notes still to come do not start.
  void OnRelease(platform::NotePlayer& player, int note, double releaseTime, double now);
  // Sends what is due by `now`, each with how long it has been due.
  void Update(platform::NotePlayer& player, double now);
  // Everything stops (a death, the end of the run).
  void Stop(platform::NotePlayer& player);

 private:
  struct Pending {
    double at = 0;
    bool on = true;
    int key = 0;
    int velocity = 0;
    int note = -1;
    bool held = false;  // sounds until the release
  };
  struct TileSounds {
    std::vector<Vellora::KeyRush::Import::TapSound> first, second;
    int passage = -1;  // index into passages_, or -1: not a duet tile
  };
  void Send(platform::NotePlayer& player, const Pending& p, double now);
  const std::vector<Vellora::KeyRush::Import::TapSound>& SetFor(const TileSounds& tile, double now);

  std::vector<TileSounds> tiles_;
  // One alternation per duet passage; its two lists only mark which set it hands out.
  std::vector<Vellora::KeyRush::PTDuetNote> passages_;
  std::vector<Pending> pending_;  // in no particular order
  std::vector<Pending> sounding_; // note-ons sent whose note-off has not been
  bool enabled_ = false;
};

}  // namespace Uni
