#pragma once
// Starts songs from the command line once the game has reached its home screen, the way a
// player's tap on a song row would: through the song manager and the play request. A playlist
// goes back to the song list from each result screen, as the player would, and starts the next.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace Vellora::KeyRush {

class SongStarter : public platform::Component {
 public:
  // A song list that is exactly this plays every song of the catalogue, in its order.
  static constexpr const char* kWholeCatalogue = "all";
  // How long a playlist's result screen stays before the way back to the song list is taken.
  static constexpr int kResultFrames = 90;

  // `songs`: storeIDs or catalogue IDs. `autoplay`: the bot plays through the touch path.
  SongStarter(std::vector<std::string> songs, bool autoplay) : songs_(std::move(songs)), autoplay_(autoplay) {}

  void Update() override;

  bool started() const { return started_ > 0; }
  // Songs whose result screen has shown.
  size_t finished() const { return finished_; }
  // A song is not in the catalogue; nothing more is started and the game quits.
  bool failed() const { return failed_; }
  const std::string& problem() const { return problem_; }
  // Every song has been started and its result shown.
  bool done() const { return resolved_ && finished_ == songs_.size(); }

 private:
  bool ResolveCatalogue();
  std::vector<std::string> songs_;
  bool autoplay_;
  bool resolved_ = false;
  size_t started_ = 0;
  size_t finished_ = 0;
  int resultFrames_ = 0;
  bool failed_ = false;
  std::string problem_;
  void Fail(std::string why);
};

// Adds the starter on its own persistent node.
SongStarter& StartSongsWhenHome(std::vector<std::string> songs, bool autoplay);

}  // namespace Vellora::KeyRush
