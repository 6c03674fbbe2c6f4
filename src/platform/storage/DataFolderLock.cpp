/*
 * Takes a non-blocking flock on a descriptor that the returned object owns; closing that
 * descriptor is what lets the lock go. A refused copy can call RequestRaise, which leaves an empty
 * file in the folder, and the holder learns of it through TakeRaiseRequest, which deletes it, so
 * the file's existence is the whole message.
 */
#include "platform/storage/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace platform {

std::optional<DataFolderLock> DataFolderLock::Acquire(const std::filesystem::path& folder, std::string* why,
                                                      bool* heldByAnother) {
  if (heldByAnother) *heldByAnother = false;
  const std::filesystem::path path = folder / kLockFile;
  // Never through a link: the lock belongs to this folder.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // A folder the game may not write to still gets one game at a time: the folder itself is locked.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = "cannot open " + path.string() + ": " + std::generic_category().message(errno);
    return std::nullopt;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close, which may change errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      if (heldByAnother) *heldByAnother = true;
      if (why) *why = "Key Rush is already running on the data folder " + folder.string();
    } else if (why) {
      *why = "cannot lock " + path.string() + ": " + std::generic_category().message(err);
    }
    return std::nullopt;
  }
  // A request left while no game ran is stale.
  ::unlink((folder / kRaiseRequestFile).c_str());
  return DataFolderLock(fd, folder);
}

// The source is left with -1, so its destructor closes nothing and the lock stays held by the new
// object.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), folder_(std::move(other.folder_)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    // Lets go of the lock held so far before taking over the other's.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    folder_ = std::move(other.folder_);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool DataFolderLock::RequestRaise(const std::filesystem::path& folder) {
  int fd = ::open((folder / kRaiseRequestFile).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool DataFolderLock::TakeRaiseRequest() const {
  // Looking and taking are one step, and several requests made before this call count as one.
  return ::unlink((folder_ / kRaiseRequestFile).c_str()) == 0;
}

}  // namespace platform
