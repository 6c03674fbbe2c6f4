#pragma once
// One game per data folder. Two copies on one folder would each save their own profile over the
// other's, so the first takes an exclusive lock on a file in the folder and holds it for its life;
// the kernel lets go of it when the process ends, a crash included, so a lock never outlives its
// game. A second copy can leave a request for the running one to bring its window to the front.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class DataFolderLock {
 public:
  static constexpr const char* kLockFile = "keyrush.lock";
  static constexpr const char* kRaiseRequestFile = "raise-window.request";

  // The lock on `folder`, or nullopt with *why saying what stopped it; *heldByAnother is set when
  // another game holds it (rather than the folder being unusable).
  static std::optional<DataFolderLock> Acquire(const std::filesystem::path& folder, std::string* why,
                                               bool* heldByAnother);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

  // From a second copy: asks the game holding `folder` to raise its window.
  static bool RequestRaise(const std::filesystem::path& folder);
  // For the holder: whether a raise was asked for since the last call (the request is taken).
  bool TakeRaiseRequest() const;

 private:
  DataFolderLock(int fd, std::filesystem::path folder) : fd_(fd), folder_(std::move(folder)) {}
  int fd_ = -1;
  std::filesystem::path folder_;
};

}  // namespace platform
