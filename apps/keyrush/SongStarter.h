#pragma once
// Starts a song from the command line once the game has reached its home screen, the way a
// player's tap on a song row would: through the song manager and the play request.
#include <string>

#include "platform/core/Component.h"

namespace Vellora::KeyRush {

class SongStarter : public platform::Component {
 public:
  // `song`: a storeID or a catalogue ID. `autoplay`: the bot plays through the touch path.
  SongStarter(std::string song, bool autoplay) : song_(std::move(song)), autoplay_(autoplay) {}

  void Update() override;

  bool started() const { return started_; }
  // The catalogue has no such song (logged once).
  bool failed() const { return failed_; }

 private:
  std::string song_;
  bool autoplay_;
  bool started_ = false;
  bool failed_ = false;
};

// Adds the starter on its own persistent node.
SongStarter& StartSongWhenHome(const std::string& song, bool autoplay);

}  // namespace Vellora::KeyRush
