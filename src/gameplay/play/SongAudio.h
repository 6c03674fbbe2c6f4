#pragma once
// Where a run's song audio comes from, and its fetch: the shipped file, the copy an earlier
// download left in the data folder, or a download now, saved whole before it plays.
#include <functional>
#include <memory>
#include <string>

#include "song/catalog/SongDataModel.h"

namespace platform {
class Engine;
}

namespace Uni {

class SongAudio {
 public:
  SongAudio() = default;
  // A fetch's answers are bound to this object.
  SongAudio(const SongAudio&) = delete;
  SongAudio& operator=(const SongAudio&) = delete;

  enum class Where {
    Ready,       // `path` plays (empty: the song has no audio file to play)
    ToDownload,  // a download is needed and the network is there
    Offline,     // a download is needed and there is no network
  };
  struct Found {
    Where where = Where::Ready;
    std::string path;
  };
  // The song's audio file for this run.
  static Found Locate(platform::Engine& engine, const Vellora::KeyRush::SongDataModel& song);

  struct Answers {
    std::function<void(float)> progress;            // 0..1
    std::function<void(const std::string&)> saved;  // the local file, written whole
    std::function<void(const std::string&)> failed;  // why
  };
  // Downloads the song's audio into the data folder. One of `saved` and `failed` answers, unless
  // the fetch was abandoned first (Abandon, another Fetch, or this object gone): then the file is
  // still kept for the next time and nobody is told.
  void Fetch(platform::Engine& engine, const Vellora::KeyRush::SongDataModel& song, float timeoutSeconds,
             Answers answers);
  void Abandon();
  bool fetching() const { return fetching_; }

 private:
  std::shared_ptr<int> current_;  // the live fetch's token: answers check it is still theirs
  bool fetching_ = false;
};

}  // namespace Uni
