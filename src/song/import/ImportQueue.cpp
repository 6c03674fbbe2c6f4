/*
 * Moves files through two lists under one mutex: Enqueue fills jobs_, the worker takes them in
 * order and puts outcomes in done_, and Poll commits these and tells the listeners. A driver
 * component calls Poll in its frame update. The library, the listeners and the driver flag belong
 * to the game thread and take no lock, while progress and the stop flag are atomics. The worker
 * thread starts with the first job and is joined in the destructor.
 */
#include "song/import/ImportQueue.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/storage/Storage.h"
#include "song/import/ImportLibrary.h"
#include "song/import/MidiImport.h"
#include "song/import/ImportNow.h"

namespace Vellora::KeyRush::Import {
namespace {

// Brings finished imports to the game thread each frame.
class ImportQueueDriver : public platform::Component {
 public:
  void Update() override { ImportQueue::Instance().Poll(); }
};

}  // namespace

ImportQueue& ImportQueue::Instance() { return platform::Engine::Current().Service<ImportQueue>(); }

ImportQueue::~ImportQueue() {
  // The same flag is handed to RunImport as its cancel flag, so it also reaches a rendering in
  // progress. Waiting jobs and results not yet polled are dropped.
  stop_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// The flag is never reset, so the node is made once and has to outlive scene changes; without it
// finished imports would not reach Poll.
void ImportQueue::EnsureDriver() {
  if (driver_) return;
  driver_ = true;
  platform::Node& node = platform::Engine::Current().scene().CreateNode("[ImportQueue]");
  node.SetDontDestroyOnLoad(true);
  node.AddComponent<ImportQueueDriver>();
}

void ImportQueue::Enqueue(const std::string& path) {
  EnsureDriver();
  if (!ImportLibrary::Instance().Loaded()) ImportLibrary::Instance().Load();
  // The sound font is looked up here because that reads the engine's preferences and services on
  // the game thread; the worker gets only the resulting string.
  Job job{path, SoundFontFromSettings()};
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // A started thread stays joinable until the destructor joins it, so there is one worker at
    // most. It cannot take the mutex before this block ends, and then finds the job already
    // queued.
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  wake_.notify_one();
}

// Looks at the folder itself, not at folders inside it, and returns how many files were queued,
// without those already in the library.
int ImportQueue::EnqueueFolder(const std::string& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return 0;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && IsMidiFileName(entry.path().string())) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ImportLibrary& library = ImportLibrary::Instance();
  if (!library.Loaded()) library.Load();
  int queued = 0;
  for (const std::string& f : files) {
    // A file already made into a song is not made again at every start.
    auto bytes = platform::ReadWholeFile(f, kMaxFileBytes);
    // The id is made from the bytes alone, so a renamed file is still recognised. A file that
    // cannot be read or is too large is queued all the same, and the worker then reports why.
    if (bytes && library.Find(SongIdFor(*bytes))) continue;
    Enqueue(f);
    ++queued;
  }
  return queued;
}

void StartMySongs() {
  // Must come before the folder is queued, since already imported files are told apart by looking
  // them up in the library.
  ImportLibrary::Instance().Load();
  platform::Storage& files = platform::Engine::Current().storage();
  files.CreateDirectories(files.Resolve(kMySongsFolder));
  ImportQueue::Instance().EnqueueFolder(files.Resolve(kMySongsFolder).string());
}

void ImportQueue::Work() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      // Stopping comes before waiting jobs, so the rest of the queue is not worked off at
      // shutdown.
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Set under the same lock as the pop, so Busy never sees the job in neither place; the
      // hand-over to done_ below does likewise.
      current_ = job.path;
    }
    progress_ = 0;
    ImportOutcome outcome = ImportError{"import_unreadable", "cannot read the file"};
    bool tooLarge = false;
    auto bytes = platform::ReadWholeFile(job.path, kMaxFileBytes, &tooLarge);
    if (tooLarge) outcome = ImportError{"import_too_large", TooLargeMessage()};
    if (bytes)
      outcome = RunImport(*bytes, std::filesystem::path(job.path).filename().string(), job.soundFont,
                          [this](float p) { progress_ = p; }, &stop_);
    std::lock_guard lock(mutex_);
    done_.push_back({job.path, std::move(outcome)});
    current_.clear();
  }
}

void ImportQueue::Poll() {
  std::vector<Done> done;
  {
    std::lock_guard lock(mutex_);
    // Takes the results out under the lock and handles them without it. The worker is not held up
    // by file writes, and a listener may call Enqueue or Busy, which lock this same mutex.
    done.swap(done_);
  }
  for (Done& d : done) {
    ImportResult result{d.path, std::nullopt, {}};
    if (auto* error = std::get_if<ImportError>(&d.outcome)) {
      result.error = *error;
    } else {
      try {
        result.song = ImportLibrary::Instance().Commit(std::move(std::get<ReadySong>(d.outcome)), &result.error);
      } catch (const std::exception& e) {
        result.error = {"import_write_failed", std::string("the song could not be saved (") + e.what() + ")"};
      }
    }
    if (result.song)
      platform::Log::Info("Imported " + d.path + " as " + result.song->song.storeID);
    else
      platform::Log::Warning("Could not import " + d.path + ": " + result.error.message);
    // Goes over a copy, so a listener may add or remove listeners during its call without breaking
    // the loop.
    for (const auto& entry : std::vector<std::pair<const void*, Listener>>(listeners_))
      if (entry.second) entry.second(result);
  }
}

bool ImportQueue::Busy() const {
  std::lock_guard lock(mutex_);
  return !jobs_.empty() || !current_.empty() || !done_.empty();
}

std::string ImportQueue::CurrentFile() const {
  std::lock_guard lock(mutex_);
  return current_;
}

int ImportQueue::Waiting() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(jobs_.size());
}

void ImportQueue::AddListener(const void* owner, Listener listener) {
  // One listener per owner: adding again replaces the earlier one and moves it to the end of the
  // calling order.
  RemoveListener(owner);
  listeners_.emplace_back(owner, std::move(listener));
}

void ImportQueue::RemoveListener(const void* owner) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](const auto& e) { return e.first == owner; }),
                   listeners_.end());
}

}  // namespace Vellora::KeyRush::Import
