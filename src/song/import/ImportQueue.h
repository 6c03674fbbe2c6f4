#pragma once
// Imports one file at a time on a worker thread, so the game keeps its frame rate; files asked
// for meanwhile wait their turn. A finished import is written and added to the library on the
// game thread, in the frame after it is done, and the listeners hear of it there.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "song/import/ImportJob.h"
#include "song/import/ImportedSong.h"

namespace Vellora::KeyRush::Import {

struct ImportResult {
  std::string file;
  std::optional<ImportedSong> song;  // empty: `error` says why
  ImportError error;
};

class ImportQueue {
 public:
  static ImportQueue& Instance();
  ImportQueue() = default;
  ~ImportQueue();
  ImportQueue(const ImportQueue&) = delete;
  ImportQueue& operator=(const ImportQueue&) = delete;

  // Game thread. Files are read by the worker; a file that is not a MIDI file by name still goes
  // and is refused with its message.
  void Enqueue(const std::string& path);
  // Every .mid, .midi and .kar file of the folder, by name; none when it is missing.
  int EnqueueFolder(const std::string& folder);

  // Game thread, once a frame: adds finished songs and tells the listeners.
  void Poll();

  bool Busy() const;
  // The file being imported and its progress in [0, 1]; files still waiting after it.
  std::string CurrentFile() const;
  float Progress() const { return progress_.load(); }
  int Waiting() const;

  using Listener = std::function<void(const ImportResult&)>;
  void AddListener(const void* owner, Listener listener);
  void RemoveListener(const void* owner);

 private:
  struct Job {
    std::string path;
    std::string soundFont;
  };
  struct Done {
    std::string path;
    ImportOutcome outcome;
  };
  void Work();
  void EnsureDriver();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Done> done_;
  std::string current_;
  std::atomic<float> progress_{0};
  std::atomic<bool> stop_{false};
  std::thread worker_;
  std::vector<std::pair<const void*, Listener>> listeners_;
  bool driver_ = false;
};

// At start-up: the imported songs of the data folder, and the files of its my-songs folder that
// are not songs yet, queued for import.
void StartMySongs();

}  // namespace Vellora::KeyRush::Import
