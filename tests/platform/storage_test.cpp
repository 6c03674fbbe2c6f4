#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/storage/DataFolderLock.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;
using platform::Storage;
using testing_support::LogCapture;
using testing_support::TempDir;

namespace {

// Names in a folder other than the expected ones: a left-over temporary file shows up here.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted to compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Restores an environment variable when it goes.
class ScopedEnv {
 public:
  // A null value unsets the variable for the life of the object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
  const char* name_;
  // Empty when the variable was unset, which is restored differently from one set to an empty
  // string.
  std::optional<std::string> old_;
};

}  // namespace

TEST(Storage, WritesReadsAndReplacesWholeFilesInsideTheDataFolder) {
  TempDir dir;
  Storage storage(dir.path() / "data");
  EXPECT_FALSE(storage.ReadAll("a/b/c.bin"));

  // Missing parent folders are made; relative paths land in the data folder.
  ASSERT_TRUE(storage.WriteText("a/b/c.bin", "first version, longer"));
  // An absolute path that already lies in the data folder is not prefixed a second time.
  EXPECT_EQ(storage.ReadText(dir.path() / "data/a/b/c.bin"), "first version, longer");
  // Shorter than the first text, so a tail left by writing over the old bytes would show.
  ASSERT_TRUE(storage.WriteText("a/b/c.bin", "second"));
  EXPECT_EQ(storage.ReadText("a/b/c.bin"), "second");
  EXPECT_EQ(Entries(dir.path() / "data/a/b"), std::vector<std::string>{"c.bin"});

  const std::vector<uint8_t> binary = {0, 1, 0xff, 0, '\n', '\r'};
  ASSERT_TRUE(storage.WriteAtomic("zero.bin", binary));
  EXPECT_EQ(storage.ReadAll("zero.bin"), binary);
  ASSERT_TRUE(storage.WriteAtomic("empty.bin", {}));
  // An empty file gives an empty vector, while a missing one gives no value at all.
  EXPECT_EQ(storage.ReadAll("empty.bin"), std::vector<uint8_t>{});

  EXPECT_TRUE(storage.Exists("zero.bin"));
  EXPECT_FALSE(storage.Exists("a"));  // a folder is not a file
  EXPECT_TRUE(storage.Delete("zero.bin"));
  EXPECT_FALSE(storage.Exists("zero.bin"));
  EXPECT_TRUE(storage.Delete("zero.bin"));  // already gone
}

TEST(Storage, ResolveJoinsAsTextSoEvenALeadingSlashStaysInside) {
  TempDir dir;
  Storage storage(dir.path().string() + "/");  // a trailing separator is dropped
  EXPECT_EQ(storage.DataPath(), dir.path());
  EXPECT_EQ(storage.Resolve("userdata").string(), dir.path().string() + "/userdata");
  // Joining with the path operator would let the absolute right side replace the folder. The
  // strings are compared because path equality ignores the doubled slash.
  EXPECT_EQ(storage.Resolve("/etc/passwd").string(), dir.path().string() + "//etc/passwd");
}

TEST(Storage, FailedWriteIsReportedAndLeavesNoTemporaryFile) {
  TempDir dir;
  Storage storage(dir.path());
  ASSERT_TRUE(storage.CreateDirectories("taken"));
  LogCapture log;
  EXPECT_FALSE(storage.WriteText("taken", "x"));  // a folder is in the way of the rename
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Could not write"));
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"taken"});

  ASSERT_TRUE(storage.WriteText("file", "x"));
  EXPECT_FALSE(storage.WriteText("file/inside", "y"));  // a file is in the way of the folder
  EXPECT_FALSE(storage.Delete("taken"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "taken"));
}

TEST(Storage, AWriteCutShortKeepsThePreviousFileWhole) {
  TempDir dir;
  Storage storage(dir.path());
  ASSERT_TRUE(storage.WriteText("profile", "the previous profile"));

  // A child runs out of file size part way through the write, as on a full disk.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The signal would kill the child by default; when it is ignored the write call fails instead,
    // and the storage code gets to handle the error.
    std::signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes, far below the 1 << 20 = 1048576 that the child tries to write.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<uint8_t> big(1 << 20, 'x');
    // _exit skips the exit handlers and buffered output inherited from the test process. The code
    // is 0 when the write reported failure, as it should.
    _exit(storage.WriteAtomic("profile", big) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short write was reported as a success";
  EXPECT_EQ(storage.ReadText("profile"), "the previous profile");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"profile"});
}

TEST(Storage, DefaultDataFolderFollowsXdgThenHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/srv/xdg");
    EXPECT_EQ(Storage::DefaultDataPath(), fs::path("/srv/xdg/keyrush"));
  }
  ScopedEnv home("HOME", "/home/player");
  // Unset, empty and relative values are all passed over in favour of HOME. The cast gives the
  // list's elements one type.
  for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    ScopedEnv xdg("XDG_DATA_HOME", ignored);
    EXPECT_EQ(Storage::DefaultDataPath(), fs::path("/home/player/.local/share/keyrush")) << (ignored ? ignored : "unset");
  }
}

TEST(Storage, StartUpClearsTheTemporaryFilesOfKilledWritersAndNothingElse) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  Storage storage(data);
  ASSERT_TRUE(storage.WriteText("userdata", "the saved profile"));

  auto temporaries = [&] {
    std::vector<std::string> found;
    for (const std::string& name : Entries(data))
      if (name.rfind(".userdata.tmp-", 0) == 0) found.push_back(name);
    return found;
  };
  // A child saves over and over until it is killed in the middle of a write. A kill that lands
  // between two writes leaves nothing to show, so that is tried again.
  std::vector<std::string> left;
  for (int attempt = 0; attempt < 20 && left.empty(); ++attempt) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Eight mebibytes keep each write going long enough to be caught.
      std::vector<uint8_t> big(8 << 20, 'x');
      for (;;) storage.WriteAtomic("userdata", big);
    }
    // Waits until a temporary shows up, for at most 200000 polls of 50 microseconds or more, about
    // ten seconds at the least.
    for (int polls = 0; temporaries().empty() && polls < 200000; ++polls) usleep(50);
    // SIGKILL cannot be handled, so the child has no chance to remove its temporary.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Listed again now that the child is gone, since the file seen while polling may have been
    // renamed before the kill landed.
    left = temporaries();
  }
  ASSERT_FALSE(left.empty()) << "the child was not caught mid-write";

  // Files that only look alike, and a temporary whose writer still runs, stay.
  const std::vector<std::string> notOurs = {".userdata.tmp-12345", "userdata.tmp-ABCDEF", ".userdata.tmp-ABC-EF",
                                            ".notes.txt"};
  for (const std::string& name : notOurs) ASSERT_TRUE(storage.WriteText(name, "keep"));
  ASSERT_TRUE(storage.WriteText("sub/.level.tmp-Zz0Zz0", "abandoned in a subfolder"));
  ASSERT_TRUE(storage.WriteText(".prefs.json.tmp-LIVE01", "still being written"));
  const int live = ::open((data / ".prefs.json.tmp-LIVE01").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  // The lock marks the file as still in use. flock belongs to the open file, not the process, so
  // the clean-up's own open conflicts with it even here.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  TempDir outside;
  ASSERT_TRUE(Storage(outside.path()).WriteText(".userdata.tmp-OUT123", "not in the data folder"));
  // The clean-up walks into subfolders but must not follow a link out of the data folder.
  fs::create_directory_symlink(outside.path(), data / "link");

  LogCapture log;
  // The one added is the file in "sub"; a single leftover from the killed child would make the
  // total 2.
  EXPECT_EQ(storage.RemoveAbandonedTemporaries(), static_cast<int>(left.size()) + 1);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "interrupted write"));
  EXPECT_EQ(temporaries(), (std::vector<std::string>{".userdata.tmp-12345", ".userdata.tmp-ABC-EF"}));
  for (const std::string& name : notOurs) EXPECT_TRUE(storage.Exists(name)) << name;
  EXPECT_FALSE(storage.Exists("sub/.level.tmp-Zz0Zz0"));
  EXPECT_TRUE(storage.Exists(".prefs.json.tmp-LIVE01"));
  EXPECT_TRUE(fs::exists(outside.path() / ".userdata.tmp-OUT123"));
  const auto profile = storage.ReadAll("userdata");
  ASSERT_TRUE(profile);
  // The child may have completed a save before the kill, so either version is right as long as it
  // is whole.
  EXPECT_TRUE(profile->size() == 8u << 20 || storage.ReadText("userdata") == "the saved profile");
  ::close(live);

  // The next start of the game does the same.
  ASSERT_TRUE(storage.WriteText(".userdata.tmp-AGAIN1", "x"));
  {
    // Constructing the engine is enough, with no frame stepped. The lock was released by the close
    // above, so the file spared earlier now counts as abandoned too.
    platform::EngineOptions options;
    options.dataDir = data.string();
    platform::Engine engine(options);
  }
  EXPECT_FALSE(storage.Exists(".userdata.tmp-AGAIN1"));
  EXPECT_FALSE(storage.Exists(".prefs.json.tmp-LIVE01"));
}

TEST(Storage, AFileOverItsLimitIsNotReadButKeptAsideAsDamaged) {
  TempDir dir;
  Storage storage(dir.path());
  // The limit is inclusive: 1000 bytes are read under a limit of 1000, and 1001 are not.
  ASSERT_TRUE(storage.WriteText("big", std::string(1001, 'x')));
  ASSERT_TRUE(storage.WriteText("small", std::string(1000, 'x')));
  LogCapture log;
  EXPECT_EQ(storage.ReadText("small", 1000)->size(), 1000u);
  EXPECT_FALSE(storage.ReadText("big", 1000));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "larger than 1000 bytes"));
  // Reading has a side effect here: the oversized file is moved, not copied.
  EXPECT_FALSE(storage.Exists("big"));
  EXPECT_EQ(storage.ReadText("big.too-large", 2000)->size(), 1001u);
  // A second one does not take the first one's place.
  ASSERT_TRUE(storage.WriteText("big", std::string(1002, 'x')));
  EXPECT_FALSE(storage.ReadText("big", 1000));
  // The second file set aside is numbered ".2", and the first keeps the plain name.
  EXPECT_EQ(storage.ReadText("big.too-large.2", 2000)->size(), 1002u);
  EXPECT_EQ(storage.ReadText("big.too-large", 2000)->size(), 1001u);
  // Without a stated limit a data file may hold up to 8 MiB.
  ASSERT_TRUE(storage.WriteText("data", std::string(Storage::kDataFileLimit, 'x')));
  EXPECT_TRUE(storage.ReadAll("data"));
  ASSERT_TRUE(storage.WriteText("data", std::string(Storage::kDataFileLimit + 1, 'x')));
  EXPECT_FALSE(storage.ReadAll("data"));
}

namespace {

TEST(Storage, AFileThereButUnreadableIsLeftAloneForTheSession) {
  TempDir dir;
  Storage storage(dir.path());
  LogCapture log;
  // A folder where a file is expected reads as an error, as a file without permission does.
  fs::create_directories(dir.path() / "prefs.json" / "x");
  EXPECT_FALSE(storage.ReadText("prefs.json"));
  EXPECT_TRUE(storage.CouldNotRead("prefs.json"));
  EXPECT_TRUE(storage.CouldNotRead(dir.path() / "prefs.json"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "it is a folder"));
  std::string why;
  EXPECT_FALSE(storage.WriteText("prefs.json", "{}", &why));
  EXPECT_NE(why.find("could not be read"), std::string::npos) << why;
  EXPECT_FALSE(storage.Delete("prefs.json"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "prefs.json" / "x"));

  // A missing file is not an unreadable one: it is written as usual.
  EXPECT_FALSE(storage.ReadText("missing.json"));
  EXPECT_FALSE(storage.CouldNotRead("missing.json"));
  EXPECT_TRUE(storage.WriteText("missing.json", "{}"));
}

TEST(Storage, AFailedWriteSaysWhy) {
  TempDir dir;
  Storage storage(dir.path());
  // The rename lands on a folder: the reason comes back as the system gives it.
  fs::create_directories(dir.path() / "userdata" / "x");
  std::string why;
  EXPECT_FALSE(storage.WriteText(dir.path() / "userdata", "data", &why));
  EXPECT_EQ(why, std::error_code(EISDIR, std::generic_category()).message());
}

TEST(DataFolderLock, OneHolderPerFolderUntilItLetsGo) {
  TempDir dir;
  std::string why;
  bool another = false;
  auto first = platform::DataFolderLock::Acquire(dir.path(), &why, &another);
  ASSERT_TRUE(first) << why;
  // flock belongs to the open file, so a second open in this process is refused like another game.
  EXPECT_FALSE(platform::DataFolderLock::Acquire(dir.path(), &why, &another));
  EXPECT_TRUE(another);
  EXPECT_NE(why.find("already running"), std::string::npos) << why;

  EXPECT_FALSE(first->TakeRaiseRequest());
  EXPECT_TRUE(platform::DataFolderLock::RequestRaise(dir.path()));
  EXPECT_TRUE(first->TakeRaiseRequest());
  EXPECT_FALSE(first->TakeRaiseRequest());

  // A process that holds the lock and dies lets go with it.
  first.reset();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = platform::DataFolderLock::Acquire(dir.path(), nullptr, nullptr);
    _exit(held ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(platform::DataFolderLock::Acquire(dir.path(), &why, &another)) << why;
}

}  // namespace

namespace {

TEST(Storage, AppendsNeverFollowALinkOutOfTheFolder) {
  TempDir dir, elsewhere;
  Storage storage(dir.path());
  const fs::path outside = elsewhere.path() / "victim.txt";
  { std::ofstream(outside) << "keep me\n"; }
  fs::create_symlink(outside, dir.path() / "events.jsonl");
  LogCapture log;
  EXPECT_FALSE(storage.Append("events.jsonl", "{\"e\":1}\n", 1u << 20));
  std::ifstream in(outside);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me\n");
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Could not append to"));
}

}  // namespace
