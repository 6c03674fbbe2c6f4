#pragma once
// The writable data folder and the one place that writes files. Whole-file reads and writes only;
// a write lands in a temporary file in the target's folder, is flushed to disk and renamed into
// place, so a crash mid-write leaves the previous file whole.
//
// Paths: a relative path is taken inside the data folder, an absolute path as it is.
// Failures come back as nullopt / false with an error line in the log; nothing throws.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Reads a whole file; nullopt when it is missing, not a regular file, unreadable or larger than
// `maxBytes` (then *tooLarge is set, when given). When something is there but could not be read
// (no permission, a folder, an input/output error), *readError says why, when given; a missing
// file leaves it empty.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  uint64_t maxBytes = UINT64_MAX, bool* tooLarge = nullptr,
                                                  std::string* readError = nullptr);

// A name that stays in the folder it is joined to: not empty, not "." or "..", and without "/",
// "\\" or NUL. Names from outside (catalogue ids, records) become file names only when they pass.
bool IsPlainFileName(std::string_view name);

// A file written piece by piece (a download as it arrives) that replaces its target only when
// committed, as Storage::WriteAtomic does; dropped unfinished, it leaves nothing behind.
class PendingFile {
 public:
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();  // an uncommitted file is discarded

  bool Write(std::span<const uint8_t> bytes);
  uint64_t size() const { return written_; }
  // What was written so far; nullopt after a write error.
  std::optional<std::vector<uint8_t>> ReadBack() const;
  // On disk, then renamed over the target. False (and nothing replaced) when any step failed.
  bool Commit(std::string* error = nullptr);
  void Discard();

 private:
  friend class Storage;
  PendingFile(int fd, std::string temp, std::filesystem::path target)
      : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}
  int fd_ = -1;
  int err_ = 0;
  uint64_t written_ = 0;
  std::string temp_;
  std::filesystem::path target_;
};

class Storage {
 public:
  explicit Storage(std::filesystem::path dataFolder);

  // $XDG_DATA_HOME/keyrush, else ~/.local/share/keyrush (else ./keyrush-data when HOME is unset).
  static std::filesystem::path DefaultDataPath();

  const std::filesystem::path& DataPath() const { return dataPath_; }

  // The data folder, "/", then `relative`, joined as text: even a leading "/" stays inside.
  std::filesystem::path Resolve(std::string_view relative) const;

  // The largest data file read unless a reader states its own limit (profile, preferences,
  // game data, download index, accounts): none of ours comes near it, so a larger one is damage.
  static constexpr uint64_t kDataFileLimit = 8u << 20;

  // A file over `maxBytes` is not read: it is damaged, so it is renamed aside (NAME.too-large,
  // then .too-large.2 ...) with a warning and reads as missing from then on.
  // A file that is there but cannot be read is not damaged: it is left as it is, and for the rest
  // of the session nothing is written over it or deletes it; the player is told once.
  std::optional<std::vector<uint8_t>> ReadAll(const std::filesystem::path& path,
                                              uint64_t maxBytes = kDataFileLimit) const;
  std::optional<std::string> ReadText(const std::filesystem::path& path, uint64_t maxBytes = kDataFileLimit) const;

  // Whether a read of this file found it there but could not read it (so it is left alone).
  bool CouldNotRead(const std::filesystem::path& path) const;

  // The start of a piece-by-piece write of `path`; null (logged, *error says why) when it cannot be made.
  std::unique_ptr<PendingFile> BeginWrite(const std::filesystem::path& path, std::string* error = nullptr) const;

  // Creates missing parent folders; replaces any old file only once the new bytes are on disk.
  // On failure *error, when given, says why ("No space left on device").
  bool WriteAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                   std::string* error = nullptr) const;
  bool WriteText(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr) const;

  // Adds `text` at the end of a log file in one write, without rewriting what is there. A last
  // line a crash cut short is ended first, so it cannot run into the new one. When the file
  // would grow past `rotateAtBytes` it becomes NAME.1 (replacing the previous one) and a new
  // file is started. Not synced to disk: for logs, not for player data.
  bool Append(const std::filesystem::path& path, std::string_view text, uint64_t rotateAtBytes) const;

  // Whether a file (not a folder) is there.
  bool Exists(const std::filesystem::path& path) const;
  // Removes a file. True when no file is there afterwards (also when there never was one);
  // false on an error or when the path is a folder.
  bool Delete(const std::filesystem::path& path) const;
  bool CreateDirectories(const std::filesystem::path& path) const;

  // Deletes the temporary files of writes that were cut off (a crash, a kill) anywhere in the
  // data folder, and only those: the writer's own names whose writer no longer holds them.
  // Returns how many went.
  int RemoveAbandonedTemporaries() const;

 private:
  std::filesystem::path Full(const std::filesystem::path& path) const;
  void KeepTooLargeAside(const std::filesystem::path& full, uint64_t maxBytes) const;
  void LeaveUnreadable(const std::filesystem::path& full, const std::string& why) const;

  std::filesystem::path dataPath_;
  mutable std::mutex unreadableMutex_;
  mutable std::set<std::string> unreadable_;
};

}  // namespace platform
