/*
 * Reads files whole under a size limit and replaces them atomically. A write goes from BeginWrite,
 * which makes a locked temporary file beside the target, through PendingFile::Write to Commit,
 * which syncs it and renames it over the target; until that rename the old file is untouched.
 * ReadAll records a path that exists but could not be read, and BeginWrite and Delete then refuse
 * it, so data that failed to load is not replaced. The flock on a temporary tells
 * RemoveAbandonedTemporaries whether its writer is still alive.
 */
#include "platform/storage/Storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/storage/DataNotices.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

void LogFailure(const std::string& what, const fs::path& path, const std::string& reason) {
  Log::Error(what + " " + path.string() + ": " + reason);
}

// Makes the rename itself durable; a failure here leaves the new file in place, so it is not reported.
void SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// One write call may take only part of the bytes, so the loop goes on from `done`. After false,
// errno still holds the reason, which the callers read.
bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The writer's temporary names: "." + the target's name + ".tmp-" + six letters or digits.
bool IsWriterTemporary(const std::string& name) {
  constexpr std::string_view kMark = ".tmp-";
  constexpr size_t kRandom = 6;
  // The shortest match has 13 characters: in ".a.tmp-Ab12Cd" the mark starts at 13 - 6 - 5 = 2,
  // which leaves the dot and a name of one letter before it.
  if (name.size() < 1 + 1 + kMark.size() + kRandom || name[0] != '.') return false;
  const size_t mark = name.size() - kRandom - kMark.size();
  if (name.compare(mark, kMark.size(), kMark) != 0) return false;
  for (size_t i = mark + kMark.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Takes the lock on a fresh temporary file. Start-up may have cleared it away between its
// creation and the lock; then a new one is made under the same pattern.
bool LockOwnTemporary(int& fd, std::string& path) {
  const std::string pattern = path.substr(0, path.size() - 6) + "XXXXXX";
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat st {};
    // A link count of 0 means the name was removed while the descriptor stayed open. The lock
    // would then be on a nameless file, and the rename in Commit would find nothing to move.
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return true;
    ::close(fd);
    path = pattern;
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return false;
  }
  ::close(fd);
  ::unlink(path.c_str());
  errno = EBUSY;
  return false;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  // The length 3 is given because the set ends in a NUL character; taken as a plain C string it
  // would stop before it.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// nullopt has three meanings: the file is missing (neither output set), it exceeds maxBytes
// (*tooLarge), or it is there but unreadable (*readError). ReadAll relies on the difference, since
// only the last one blocks later saves.
std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& path, uint64_t maxBytes, bool* tooLarge,
                                                  std::string* readError) {
  if (tooLarge) *tooLarge = false;
  if (readError) readError->clear();
  auto fail = [&](std::string why) -> std::optional<std::vector<uint8_t>> {
    if (readError) *readError = std::move(why);
    return std::nullopt;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail(ec.message());
  if (!fs::exists(status)) return std::nullopt;
  if (fs::is_directory(status)) return fail("it is a folder");
  // Checked before fopen, because opening a pipe that has no writer would wait.
  if (!fs::is_regular_file(status)) return fail("it is not a regular file");
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    const int err = errno;
    if (err == ENOENT) return std::nullopt;  // gone since it was looked at
    LogFailure("Could not open", path, ErrnoText(err));
    return fail(ErrnoText(err));
  }
  struct stat st {};
  // Asks the open file rather than the path, so the size belongs to the very file that is read
  // below.
  if (::fstat(::fileno(file), &st) == 0 && static_cast<uint64_t>(st.st_size) > maxBytes) {
    std::fclose(file);
    if (tooLarge) *tooLarge = true;
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[64 * 1024];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // It may still be growing while it is read.
    if (bytes.size() + n > maxBytes) {
      std::fclose(file);
      if (tooLarge) *tooLarge = true;
      return std::nullopt;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  bool failed = std::ferror(file) != 0;
  int err = errno;
  std::fclose(file);
  if (failed) {
    LogFailure("Could not read", path, ErrnoText(err));
    return fail(ErrnoText(err));
  }
  return bytes;
}

Storage::Storage(fs::path dataFolder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(dataFolder, ec);
  // Absolute once, so a later change of the working folder cannot move the data.
  dataPath_ = (ec ? dataFolder : absolute).lexically_normal();
  // A trailing slash leaves an empty last part: "/data/keyrush/" becomes "/data/keyrush". The root
  // has no file name either and is kept as it is.
  if (!dataPath_.has_filename() && dataPath_ != dataPath_.root_path()) dataPath_ = dataPath_.parent_path();
}

fs::path Storage::DefaultDataPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid for XDG and are ignored, as other programs do.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "keyrush";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // Without HOME the user's entry in the account database gives the home folder; the working
    // folder is the last resort.
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  if (home && *home) return fs::path(home) / ".local" / "share" / "keyrush";
  return fs::current_path() / "keyrush-data";
}

fs::path Storage::Resolve(std::string_view relative) const {
  // Joined as text because operator/ would drop the data path when `relative` starts with a slash.
  return fs::path(dataPath_.string() + "/" + std::string(relative));
}

fs::path Storage::Full(const fs::path& path) const { return path.is_absolute() ? path : dataPath_ / path; }

std::optional<std::vector<uint8_t>> Storage::ReadAll(const fs::path& path, uint64_t maxBytes) const {
  const fs::path full = Full(path);
  bool tooLarge = false;
  std::string readError;
  auto bytes = ReadWholeFile(full, maxBytes, &tooLarge, &readError);
  // A missing file takes neither of these branches and just gives nullopt, so it can be written
  // later.
  if (tooLarge) KeepTooLargeAside(full, maxBytes);
  if (!readError.empty()) LeaveUnreadable(full, readError);
  return bytes;
}

void Storage::LeaveUnreadable(const fs::path& full, const std::string& why) const {
  {
    std::lock_guard lock(unreadableMutex_);
    // A path already in the set was reported before, so the log and the player get one line per
    // path. The mutex is let go before both are told.
    if (!unreadable_.insert(full.lexically_normal().string()).second) return;
  }
  const std::string line = "Could not read " + full.string() + " (" + why +
                           "): it is left as it is, and nothing is saved over it until the game is started again";
  Log::Error(line);
  DataNotices::Post(line);
}

bool Storage::CouldNotRead(const fs::path& path) const {
  std::lock_guard lock(unreadableMutex_);
  // Must build the key as LeaveUnreadable does: normalised, "a/../prefs.json" and "prefs.json" are
  // the same entry.
  return unreadable_.count(Full(path).lexically_normal().string()) != 0;
}

void Storage::KeepTooLargeAside(const fs::path& full, uint64_t maxBytes) const {
  const std::string base = full.string() + ".too-large";
  fs::path target = base;
  std::error_code ec;
  // Finds the first free name: ".too-large", then ".too-large.2", ".too-large.3". symlink_status
  // makes a dangling link count as taken too.
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) target = base + "." + std::to_string(n);
  // A rename: no copy of a file that is too large already, and no space needed on a full disk.
  if (::rename(full.c_str(), target.c_str()) != 0) {
    Log::Warning(full.string() + " is larger than " + std::to_string(maxBytes) + " bytes and was not read; it " +
                 "could not be kept aside: " + ErrnoText(errno));
    return;
  }
  Log::Warning(full.string() + " is larger than " + std::to_string(maxBytes) + " bytes, so it is damaged: not read, " +
               "kept as " + target.string());
}

std::optional<std::string> Storage::ReadText(const fs::path& path, uint64_t maxBytes) const {
  auto bytes = ReadAll(path, maxBytes);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::unique_ptr<PendingFile> Storage::BeginWrite(const fs::path& path, std::string* error) const {
  const fs::path target = Full(path);
  auto fail = [&](const std::string& why) -> std::unique_ptr<PendingFile> {
    LogFailure("Could not write", target, why);
    if (error) *error = why;
    return nullptr;
  };
  if (!target.has_filename()) return fail("no file name");
  if (CouldNotRead(target)) return fail("it could not be read, so it is left as it is");
  const fs::path folder = target.parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) return fail(ec.message());
  }
  // A dot name beside the target: same file system, so the rename is atomic.
  std::string name = target.filename().string().substr(0, 200);
  // With the name cut to 200 bytes, the dot and the 11-byte suffix make at most 212, within the
  // usual limit of 255 bytes for a file name.
  std::string pattern = (folder / ("." + name + ".tmp-XXXXXX")).string();
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fail(ErrnoText(errno));
  // Held for the whole write: start-up clears away only the files whose writer is gone.
  if (!LockOwnTemporary(fd, pattern)) return fail(ErrnoText(errno));
  // The PendingFile now owns the descriptor and the temporary; dropping it without Commit deletes
  // the temporary.
  return std::unique_ptr<PendingFile>(new PendingFile(fd, pattern, target));
}

PendingFile::~PendingFile() { Discard(); }

// The first error sticks: later writes are refused, and Commit reports that error instead of
// renaming a partial file.
bool PendingFile::Write(std::span<const uint8_t> bytes) {
  if (fd_ < 0 || err_ != 0) return false;
  if (!WriteAll(fd_, bytes)) {
    err_ = errno;
    return false;
  }
  written_ += bytes.size();
  return true;
}

// pread leaves the file offset alone, so writing can go on afterwards. A file that ends before
// written_ bytes gives nullopt, not a short result.
std::optional<std::vector<uint8_t>> PendingFile::ReadBack() const {
  if (fd_ < 0 || err_ != 0) return std::nullopt;
  std::vector<uint8_t> bytes(written_);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

// Ends the write whether it succeeds or fails: the descriptor is closed and set to -1, so a second
// Commit fails and the destructor has nothing left to discard.
bool PendingFile::Commit(std::string* error) {
  if (fd_ < 0) {
    if (error) *error = "already ended";
    return false;
  }
  int err = err_;
  // The contents must reach the disk before the rename; otherwise a power loss could leave the
  // target's name on an incomplete file.
  if (err == 0 && ::fsync(fd_) != 0) err = errno;
  // Renamed before it is closed, so the lock covers the file until it has its real name. The
  // bytes are on disk by now: closing cannot lose them.
  if (err == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp_.c_str());
  ::close(fd_);
  fd_ = -1;
  if (err != 0) {
    LogFailure("Could not write", target_, ErrnoText(err));
    if (error) *error = ErrnoText(err);
    return false;
  }
  SyncFolder(target_.parent_path());
  return true;
}

void PendingFile::Discard() {
  if (fd_ < 0) return;
  ::unlink(temp_.c_str());
  ::close(fd_);
  fd_ = -1;
}

bool Storage::WriteAtomic(const fs::path& path, std::span<const uint8_t> bytes, std::string* error) const {
  std::unique_ptr<PendingFile> file = BeginWrite(path, error);
  if (!file) return false;
  // The result can be ignored here, since a failed write is remembered and Commit returns it.
  file->Write(bytes);
  return file->Commit(error);
}

bool Storage::WriteText(const fs::path& path, std::string_view text, std::string* error) const {
  return WriteAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

// Adds to the file in place, without a temporary. With rotateAtBytes 1000 and 990 bytes present,
// 10 more still fit, while 20 more first move the file to ".1", replacing the previous one. An
// empty file is not rotated, even for a text over the limit.
bool Storage::Append(const fs::path& path, std::string_view text, uint64_t rotateAtBytes) const {
  const fs::path target = Full(path);
  if (!CreateDirectories(target.parent_path())) return false;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) + text.size() > rotateAtBytes) {
    const fs::path previous = target.string() + ".1";
    if (::rename(target.c_str(), previous.c_str()) != 0) {
      LogFailure("Could not rotate", target, ErrnoText(errno));
      return false;
    }
  }
  // Never through a symbolic link: a link planted at a log's name must not extend a file elsewhere.
  int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    LogFailure("Could not append to", target, ErrnoText(errno));
    return false;
  }
  std::string bytes;
  // Stays a newline for an empty file or when the last byte cannot be read, so no blank line is
  // added.
  char last = '\n';
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    // A second descriptor is needed because `fd` is write-only. If the file ends in the middle of
    // a line, the new text gets a newline before it and starts on its own line.
    int reader = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (reader >= 0) {
      if (::pread(reader, &last, 1, st.st_size - 1) != 1) last = '\n';
      ::close(reader);
    }
  }
  if (last != '\n') bytes += '\n';
  bytes.append(text);
  const bool ok = WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  const int err = errno;
  ::close(fd);
  if (!ok) {
    LogFailure("Could not append to", target, ErrnoText(err));
    return false;
  }
  return true;
}

bool Storage::Exists(const fs::path& path) const {
  std::error_code ec;
  return fs::is_regular_file(Full(path), ec);
}

bool Storage::Delete(const fs::path& path) const {
  const fs::path target = Full(path);
  std::error_code ec;
  // Looks at the link itself, so a symbolic link is removed and its target stays.
  fs::file_status status = fs::symlink_status(target, ec);
  // Already missing counts as deleted.
  if (!fs::exists(status)) return true;
  if (CouldNotRead(target)) {
    LogFailure("Could not delete", target, "it could not be read, so it is left as it is");
    return false;
  }
  if (fs::is_directory(status)) {
    LogFailure("Could not delete", target, "it is a folder");
    return false;
  }
  // remove gives false without an error when the file vanished in the meantime, which is also
  // success.
  if (!fs::remove(target, ec) && ec) {
    LogFailure("Could not delete", target, ec.message());
    return false;
  }
  return true;
}

int Storage::RemoveAbandonedTemporaries() const {
  std::error_code ec;
  int removed = 0;
  // Symbolic links are not followed: only what is in the data folder itself is ours.
  for (fs::recursive_directory_iterator it(dataPath_, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // is_regular_file follows links, so a link to a regular file has to be ruled out separately.
    if (!IsWriterTemporary(name) || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // A writer that is still running holds its lock; a killed one's lock went with it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    ::close(fd);
  }
  if (removed > 0)
    Log::Warning("Removed " + std::to_string(removed) + " temporary file(s) left by an interrupted write in " +
                 dataPath_.string());
  return removed;
}

bool Storage::CreateDirectories(const fs::path& path) const {
  const fs::path folder = Full(path);
  std::error_code ec;
  // is_directory follows links, so a link to a folder is accepted as the folder.
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  if (ec) {
    LogFailure("Could not create folder", folder, ec.message());
    return false;
  }
  return true;
}

}  // namespace platform
