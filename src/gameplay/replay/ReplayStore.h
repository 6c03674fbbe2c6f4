#pragma once
// The replays kept in the data folder's replays/: the last runs (run-NNNNNN.krr, the newest
// kKeepLast of them) and the best run of each song (best-<song>.krr, practice never counts).
// Also the one replay waiting to be played by the next run of its song.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "gameplay/replay/Replay.h"

namespace Uni {

class ReplayStore {
 public:
  static constexpr const char* kFolder = "replays";
  static constexpr int kKeepLast = 20;

  static ReplayStore& Instance();

  // Keeps a finished run; returns the path of its file (empty when it could not be written).
  std::filesystem::path Keep(const Replay& run);
  // The best run kept for `storeID`, if there is one.
  std::optional<std::filesystem::path> BestOf(const std::string& storeID) const;
  // The newest run kept for `storeID`, if there is one.
  std::optional<std::filesystem::path> LastOf(const std::string& storeID) const;
  static std::optional<Replay> Load(const std::filesystem::path& path, std::string* error = nullptr);
  // A song id as a file name: letters, digits, '_' and '-' kept, anything else '_'.
  static std::string FileSafe(const std::string& id);

  // Whether a run of `storeID` is kept to be watched.
  bool HasKept(const std::string& storeID) const { return BestOf(storeID) || LastOf(storeID); }
  // Queues the song's best run kept, else its newest; false when there is none or it does not
  // read (said in the log).
  bool QueueKept(const std::string& storeID);

  // The next run of the replay's song plays it back instead of taking input.
  void Queue(std::shared_ptr<const Replay> replay, std::filesystem::path from);
  // The queued replay when it is for `storeID`, handed over once.
  std::shared_ptr<const Replay> TakeQueued(const std::string& storeID);
  const std::filesystem::path& queuedFrom() const { return queuedFrom_; }

 private:
  std::filesystem::path Folder() const;
  // The newest kept run of each song, read once from the folder and forgotten when a run is kept.
  mutable std::optional<std::map<std::string, std::filesystem::path>> lastRuns_;
  std::shared_ptr<const Replay> queued_;
  std::filesystem::path queuedFrom_;
};

}  // namespace Uni
