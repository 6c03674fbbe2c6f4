/*
 * Downloads from file addresses and from loopback sockets, and checks both what the callbacks
 * deliver and what stays in the data folder: the copies and the index that lists them by address
 * and version. Download and SlowDownload start a request, step an engine until a callback reports
 * an end, and hand the result back as an Outcome. The file tests change the served file, the copy
 * or the index between two requests to learn which one was read. The socket tests use a server
 * thread that runs in real time, while the engine's clock moves by whatever each frame is given.
 */
#include "song/downloader/AssetDownloader.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/files/FileUtilities.h"
#include "platform/net/Http.h"
#include "support/EngineFixture.h"

namespace {

using Vellora::Utils::AssetDownloader;
using Vellora::Utils::DownloadedAssetDatabase;
using Vellora::Utils::FileUtilities;
namespace fs = std::filesystem;

// What the callbacks of one download reported. Ended takes a non-empty failure text as the sign of
// failure, so a failure with an empty message would look like a download still running.
struct Outcome {
  std::string source;
  std::string bytes;
  std::string failure;
  std::vector<float> progress;
  bool finished = false;
  bool Ended() const { return finished || !failure.empty(); }
};

class AssetDownloaderTest : public testing_support::EngineFixture {
 protected:
  // The stream is a temporary that closes at the end of its statement, so the content is on disk
  // before the address is returned. Writing the same name again replaces the content under the
  // same address.
  std::string Serve(const std::string& name, const std::string& content) {
    const fs::path path = served_.path() / name;
    std::ofstream(path) << content;
    return "file://" + path.string();
  }
  // On the fixture's engine, or on `on` when given.
  Outcome Download(const std::string& url, int version, platform::Engine* on = nullptr) {
    Outcome out;
    AssetDownloader::Instance().DownloadAndCacheAsset(
        url, version, [&out](float p) { out.progress.push_back(p); }, [&out](const std::string& e) { out.failure = e; },
        [&out](const std::shared_ptr<platform::HttpRequest>& r) {
          out.finished = true;
          // The request's own address tells where the bytes came from: the served address for a
          // fresh download, or a file address inside the data folder for a stored copy.
          out.source = r->Url();
          out.bytes = r->Text();
        },
        15, false);
    // StepUntil drives the fixture's engine, so another engine is stepped here by hand, for at
    // most 600 frames. The callbacks write into the local result, which is why the frames run
    // before it is returned.
    if (on)
      for (int i = 0; i < 600 && !out.Ended(); ++i) on->Step(kFrame);
    else
      EXPECT_TRUE(StepUntil([&] { return out.Ended(); }));
    EXPECT_TRUE(out.Ended());
    return out;
  }
  // Reads the index from disk rather than from the downloader's memory, so it shows what a restart
  // would find. The string and the flag must match those the index is written with.
  std::optional<DownloadedAssetDatabase> StoredIndex() {
    return FileUtilities::DeserializeObjectFromFile<DownloadedAssetDatabase>(AssetDownloader::kIndexFileName, "pqk5168",
                                                                            false);
  }
  // Stands apart from the data folder, so a test can change the served file and the stored copy
  // independently.
  testing_support::TempDir served_;
};

TEST_F(AssetDownloaderTest, FileNameFromAddress) {
  EXPECT_EQ(AssetDownloader::ExtractFileNameFromURL(""), "");
  // The last slash belongs to the name, so an address that ends in a slash gives just "/". Text
  // without a slash comes back whole.
  EXPECT_EQ(AssetDownloader::ExtractFileNameFromURL("https://host/a/b/song.mid"), "/song.mid");
  EXPECT_EQ(AssetDownloader::ExtractFileNameFromURL("https://host/a/"), "/");
  EXPECT_EQ(AssetDownloader::ExtractFileNameFromURL("song.mid"), "song.mid");
  EXPECT_EQ(AssetDownloader::LocalNameFor("https://h/a%20b.mid").find('%'), std::string::npos);
  EXPECT_EQ(AssetDownloader::Instance().node().name(), "AssetDownloader");
  EXPECT_TRUE(AssetDownloader::Instance().node().dontDestroyOnLoad());
  EXPECT_EQ(&AssetDownloader::Instance(), &AssetDownloader::Instance());
}

TEST_F(AssetDownloaderTest, SecondRequestOfTheSameVersionIsReadFromTheDevice) {
  const std::string url = Serve("song.mid", "first bytes");
  const Outcome first = Download(url, 1);
  ASSERT_TRUE(first.finished) << first.failure;
  EXPECT_EQ(first.source, url);
  EXPECT_EQ(first.bytes, "first bytes");
  auto index = StoredIndex();
  ASSERT_TRUE(index);
  const auto& item = index->assets.at(url);
  EXPECT_EQ(item.url, url);
  EXPECT_EQ(item.version, 1);
  EXPECT_EQ(item.localPath, AssetDownloader::LocalNameFor(url));  // by name, in the data folder
  // A UTC time such as 2025-03-01T12:00:00Z: ten characters of date, the T, eight of time and the
  // Z make 20.
  EXPECT_EQ(item.dateCreated.size(), 20u);
  EXPECT_EQ(item.dateCreated.back(), 'Z');

  // Change the served file and drop the index file: the copy is used and the index not rewritten.
  std::ofstream(served_.path() / "song.mid") << "changed";
  fs::remove(dataDir() / AssetDownloader::kIndexFileName);
  // With the index file gone, the copy can be found only through the list the downloader holds in
  // memory.
  const Outcome second = Download(url, 1);
  ASSERT_TRUE(second.finished);
  EXPECT_EQ(second.source, "file://" + (dataDir() / item.localPath).string());
  EXPECT_EQ(second.bytes, "first bytes");
  EXPECT_FALSE(fs::exists(dataDir() / AssetDownloader::kIndexFileName));
}

TEST_F(AssetDownloaderTest, ADataFolderWhosePathHoldsAnEscapeReadsItsCopiesBack) {
  // "%41" in a file address would read as "A": the path is escaped as a whole.
  platform::EngineOptions options = Options();
  options.dataDir = (dataDir() / "100%41 #1").string();
  platform::Engine engine(options);
  const std::string url = Serve("song.mid", "the bytes");
  ASSERT_TRUE(Download(url, 1, &engine).finished);
  // Read twice, because a copy that could not be opened would be dropped from the index; the
  // second round shows that it is still listed after the first.
  for (int again = 0; again < 2; ++again) {
    const Outcome out = Download(url, 1, &engine);
    ASSERT_TRUE(out.finished) << out.failure;
    EXPECT_EQ(out.bytes, "the bytes");
    // The percent sign becomes %25, the space %20 and the hash %23, so "100%41 #1" turns into
    // "100%2541%20%231". Left as it is, the hash would start a fragment and cut the path short.
    EXPECT_NE(out.source.find("100%2541%20%231/"), std::string::npos) << out.source;
  }
  EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "Download error"));
}

TEST_F(AssetDownloaderTest, IndexSurvivesARestartAndANewVersionReplacesTheCopy) {
  const std::string url = Serve("tune.mid", "v1");
  ASSERT_TRUE(Download(url, 1).finished);
  const std::string oldCopy = (dataDir() / StoredIndex()->assets.at(url).localPath).string();
  RestartEngine();
  // The restart discards what was in memory, so this hit must come from the index on disk.
  EXPECT_EQ(Download(url, 1).source, "file://" + oldCopy);

  std::ofstream(served_.path() / "tune.mid") << "v2";
  // The address is listed with version 1, so asking for version 2 must pass over the copy and go
  // back to the served file.
  const Outcome raised = Download(url, 2);
  EXPECT_EQ(raised.source, url);
  EXPECT_EQ(raised.bytes, "v2");
  EXPECT_EQ(StoredIndex()->assets.at(url).version, 2);
  // Same address, so the new copy takes the same name; it holds the new bytes.
  std::ifstream copy(dataDir() / StoredIndex()->assets.at(url).localPath);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "v2");

  // A listed copy that has gone is dropped and fetched again.
  fs::remove(dataDir() / StoredIndex()->assets.at(url).localPath);
  // The version still matches the listed one, so only the missing file can send this request back
  // to the source.
  const Outcome again = Download(url, 2);
  EXPECT_EQ(again.source, url);
  EXPECT_TRUE(fs::exists(dataDir() / StoredIndex()->assets.at(url).localPath));
}

TEST_F(AssetDownloaderTest, ACopiedDataFolderReadsItsOwnCopiesEvenFromAnIndexWithFullPaths) {
  const std::string url = Serve("old.mid", "the copy");
  // An index as older builds wrote it: the full path of a folder the data was copied from.
  const std::string name = AssetDownloader::LocalNameFor(url);
  std::ofstream(dataDir() / name) << "the copy";
  DownloadedAssetDatabase old;
  old.assets[url] = {url, "/elsewhere/old-folder/" + name, 1, "2025-03-01T12:00:00Z"};
  // Must be written before the first versioned download, which is when the downloader reads its
  // index.
  ASSERT_TRUE(FileUtilities::SerializeObjectToFile(&old, AssetDownloader::kIndexFileName, "pqk5168", false));
  std::ofstream(served_.path() / "old.mid") << "served again";

  const Outcome read = Download(url, 1);
  // Only the file name of the listed path counts: it is looked up in the current data folder, and
  // the foreign folder, which need not exist, is ignored.
  EXPECT_EQ(read.source, "file://" + (dataDir() / name).string());
  EXPECT_EQ(read.bytes, "the copy");

  // A new version deletes the copy in this folder, never a file the index points at elsewhere.
  const Outcome raised = Download(url, 2);
  EXPECT_EQ(raised.bytes, "served again");
  EXPECT_EQ(StoredIndex()->assets.at(url).localPath, name);
}

TEST_F(AssetDownloaderTest, ADamagedCopyIsDroppedAndDownloadedAgainOnTheNextLoad) {
  const std::string url = Serve("tune.mid", "good bytes");
  ASSERT_TRUE(Download(url, 1).finished);
  const fs::path copy = dataDir() / AssetDownloader::LocalNameFor(url);
  ASSERT_TRUE(fs::exists(copy));

  // A copy that cannot be read fails this load and is gone from the index on disk.
  fs::permissions(copy, fs::perms::none);
  if (::access(copy.c_str(), R_OK) != 0) {  // root reads it all the same
    // A listed copy that cannot be opened fails this load instead of falling back to the source.
    // The entry is removed at the same time, so the next request, two lines down, downloads
    // afresh.
    const Outcome unreadable = Download(url, 1);
    EXPECT_FALSE(unreadable.failure.empty());
    EXPECT_EQ(StoredIndex()->assets.count(url), 0u);
    EXPECT_EQ(Download(url, 1).source, url);
  }
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);

  // One whose content the reader finds damaged is dropped by it, and fetched again next time.
  std::ofstream(copy) << "garbage";
  const Outcome damaged = Download(url, 1);
  // No reader was passed, so the downloader hands over whatever the copy holds and calls it a
  // success. Finding the damage is the caller's part, and ForgetDamagedCopy is how it reports it.
  EXPECT_EQ(damaged.bytes, "garbage");
  AssetDownloader::Instance().ForgetDamagedCopy(url);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(StoredIndex()->assets.count(url), 0u);
  // Restarting shows that the entry was dropped on disk as well as in memory; a leftover entry
  // would come back here.
  RestartEngine();
  const Outcome again = Download(url, 1);
  EXPECT_EQ(again.source, url);
  EXPECT_EQ(again.bytes, "good bytes");
}

TEST_F(AssetDownloaderTest, PlainDownloadStoresNothingAndErrorsLeaveTheIndexAlone) {
  const std::string url = "file://" + (served_.path() / "missing.mid").string();
  Outcome plain;
  const std::string good = Serve("plain.txt", "plain");
  AssetDownloader::Instance().DownloadAsset(
      good, nullptr, nullptr, [&](const std::shared_ptr<platform::HttpRequest>& r) { plain.bytes = r->Text(); }, 15);
  // The plain callback fills only the bytes, not the finished flag, so the wait looks at the bytes
  // instead of calling Ended.
  ASSERT_TRUE(StepUntil([&] { return !plain.bytes.empty(); }));
  EXPECT_EQ(plain.bytes, "plain");
  AssetDownloader::Instance().DownloadAsset(
      url, nullptr, [&](const std::string& e) { plain.failure = e; }, nullptr, 15);
  ASSERT_TRUE(StepUntil([&] { return !plain.failure.empty(); }));
  EXPECT_TRUE(log().Entries().empty());  // the plain download logs nothing
  // A plain download neither loads nor writes the index. The versioned download further down loads
  // it, but since it fails it must not create the file either.
  EXPECT_FALSE(AssetDownloader::Instance().isInitialized());
  EXPECT_FALSE(fs::exists(dataDir() / AssetDownloader::kIndexFileName));

  const Outcome out = Download(url, 1);
  EXPECT_FALSE(out.finished);
  // Both ways of downloading must report the same reason for the same missing file.
  EXPECT_EQ(out.failure, plain.failure);
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "Download error: " + out.failure));
  EXPECT_FALSE(fs::exists(dataDir() / AssetDownloader::kIndexFileName));
}

TEST_F(AssetDownloaderTest, AStalledRequestTimesOutAfterTheTimeout) {
  // A listening socket that never accepts: the connection is made, nothing ever arrives.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The kernel completes connections for a listening socket by itself, up to the backlog, so the
  // client connects although accept is never called.
  ASSERT_EQ(listen(fd, 4), 0);
  socklen_t length = sizeof address;
  // The port was left at zero, so bind picked a free one; it has to be read back before the
  // address can be built.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/song.mid";

  Outcome out;
  const double start = engine().time().realtimeSinceStartup();
  AssetDownloader::Instance().DownloadAndCacheAsset(
      url, 1, [&](float p) { out.progress.push_back(p); }, [&](const std::string& e) { out.failure = e; }, nullptr, 15,
      false);
  // Up to 1200 frames, which is 20 seconds at 60 frames a second and leaves room beyond the
  // 15-second time-out.
  ASSERT_TRUE(StepUntil([&] { return out.Ended(); }, 60 * 20));
  const double elapsed = engine().time().realtimeSinceStartup() - start;
  EXPECT_EQ(out.failure, "Request timed out");
  EXPECT_GE(elapsed, 15.0);
  EXPECT_LT(elapsed, 15.2);
  // Fifteen seconds at one report per 0.1 s is about 150 calls. A report on every frame would give
  // about 900 at 60 frames a second, far over the upper bound.
  EXPECT_GT(out.progress.size(), 100u);  // polled about every 0.1 s, not every frame
  EXPECT_LT(out.progress.size(), 160u);
  close(fd);
}

// One connection on a free loopback port. It answers with `total` bytes, `piece` bytes every `gap`
// of real time (total < 0: without end); chunked, without a length, or announcing `total` bytes
// (or `announced`, when given, whatever it then sends).
class TrickleServer {
 public:
  struct Reply {
    long long total = 40;
    std::chrono::milliseconds gap{15};
    bool chunked = false;
    long long announced = -1;
    // Bytes of content in each send. The body ends on a whole piece, so a total that is not a
    // multiple of it is rounded up.
    size_t piece = 1;
  };
  TrickleServer(int total, std::chrono::milliseconds gap) : TrickleServer(Reply{total, gap}) {}
  // Binds and listens before the thread starts, so Url is valid as soon as the constructor returns
  // and a client may connect before accept is reached.
  explicit TrickleServer(Reply reply) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listen_, 1);
    socklen_t length = sizeof address;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The reply is captured by value because the thread goes on after the constructor's argument
    // is gone.
    thread_ = std::thread([this, reply] {
      const int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      char request[1024];
      (void)recv(fd, request, sizeof request, 0);
      std::string head = reply.chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                       : "HTTP/1.0 200 OK\r\nContent-Length: " +
                                             std::to_string(reply.announced >= 0 ? reply.announced : reply.total) +
                                             "\r\n\r\n";
      // Without MSG_NOSIGNAL, sending to a client that has hung up would raise SIGPIPE and end the
      // whole test program. With it, send returns an error, open turns false and the loop stops.
      bool open = send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      const std::string data(reply.piece, 'x');
      char size[32];
      // Each chunk starts with its size in hexadecimal: a piece of 1 byte gives "1", one of 65536
      // bytes gives "10000". The loop counts only the content, not this framing.
      std::snprintf(size, sizeof size, "%zx\r\n", data.size());
      const std::string piece = reply.chunked ? size + data + "\r\n" : data;
      for (long long sent = 0; open && !stop_ && (reply.total < 0 || sent < reply.total); sent += data.size()) {
        std::this_thread::sleep_for(reply.gap);
        open = send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) > 0;
      }
      // A chunk of size zero marks the end of a chunked body; without it the client could not tell
      // a finished reply from a broken one.
      if (open && reply.chunked) send(fd, "0\r\n\r\n", 5, MSG_NOSIGNAL);
      close(fd);
    });
  }
  // The order matters. The flag ends the sending loop, shutdown wakes a thread still waiting in
  // accept, and the listening socket is closed only after the join, so the thread never uses a
  // descriptor that has been closed or reused.
  ~TrickleServer() {
    stop_ = true;
    shutdown(listen_, SHUT_RDWR);
    thread_.join();
    close(listen_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/slow.mid"; }

 private:
  int listen_ = -1;
  int port_ = 0;
  // Written by the test's thread and read by the server's, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs a versioned download of `url` with `limits`, each frame a whole second of engine time.
Outcome SlowDownload(platform::Engine& engine, const std::string& url, AssetDownloader::Limits limits,
                     int maxFrames = 400) {
  Outcome out;
  AssetDownloader::Instance().DownloadAndCacheAsset(
      url, 1, nullptr, [&](const std::string& e) { out.failure = e; },
      [&](const std::shared_ptr<platform::HttpRequest>& r) {
        out.finished = true;
        out.bytes = r->Text();
      },
      15, false, {}, limits);
  for (int frame = 0; frame < maxFrames && !out.Ended(); ++frame) {
    // The server sends in real time, so the loop has to wait in real time too. With a gap of 15
    // ms, a wait of 20 ms lets about one piece arrive per frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    engine.Step(1.0);
  }
  return out;
}

TEST_F(AssetDownloaderTest, AHostSendingMoreThanTheLimitFailsTheDownloadAndKeepsNothing) {
  const AssetDownloader::Limits limits{1u << 20, 60};
  struct Case {
    const char* what;
    TrickleServer::Reply reply;
  };
  // The first reply announces 4 GiB but sends only 65536 bytes, well under the limit of 1048576,
  // so only the announced length can fail it. The second announces nothing: 16 pieces of 65536
  // bytes reach the limit exactly and the next one passes it.
  const Case cases[] = {
      {"announces 4 GiB", {.total = 1 << 16, .gap = std::chrono::milliseconds(1), .announced = 4ll << 30, .piece = 4096}},
      {"chunked without end", {.total = -1, .gap = std::chrono::milliseconds(1), .chunked = true, .piece = 64 << 10}},
  };
  for (const Case& c : cases) {
    TrickleServer server(c.reply);
    const Outcome out = SlowDownload(engine(), server.Url(), limits);
    EXPECT_FALSE(out.finished) << c.what;
    EXPECT_EQ(out.failure, "The download is larger than its limit of 1048576 bytes") << c.what;
    EXPECT_FALSE(AssetDownloader::Instance().database().assets.count(server.Url())) << c.what;
    // Looks at each entry of the data folder, not just the expected copy, so a partial file left
    // under another name is noticed too.
    for (const auto& entry : fs::directory_iterator(dataDir()))
      EXPECT_LT(entry.file_size(), limits.maxBytes) << c.what << ": " << entry.path();
  }
}

TEST_F(AssetDownloaderTest, AHostThatTricklesPastTheDeadlineFailsThoughBytesStillArrive) {
  // A byte each frame (a second of engine time): never a stall, but never an end either.
  TrickleServer server({.total = -1, .gap = std::chrono::milliseconds(15), .chunked = true});
  const double start = engine().time().realtimeSinceStartup();
  // The second limit is the deadline in seconds for the whole download. It is separate from the
  // 15-second time-out inside SlowDownload, which arriving bytes hold off.
  const Outcome out = SlowDownload(engine(), server.Url(), {1u << 20, 30});
  EXPECT_EQ(out.failure, "Request took too long");
  const double elapsed = engine().time().realtimeSinceStartup() - start;
  EXPECT_GE(elapsed, 30.0);
  // Time moves in steps of a whole second, so the failure may come a few frames after the
  // deadline.
  EXPECT_LT(elapsed, 33.0);
}

TEST_F(AssetDownloaderTest, ASlowChunkedReplyWithoutALengthCountsItsBytesAsProgress) {
  TrickleServer server({.total = 40, .gap = std::chrono::milliseconds(15), .chunked = true});
  const double start = engine().time().realtimeSinceStartup();
  // Forty bytes at about one per frame take some 40 seconds of engine time. If bytes without a
  // known length did not count as progress, the 15-second time-out would end this download.
  const Outcome out = SlowDownload(engine(), server.Url(), AssetDownloader::kTableLimits);
  EXPECT_TRUE(out.finished) << out.failure;
  EXPECT_EQ(out.bytes, std::string(40, 'x'));
  EXPECT_GT(engine().time().realtimeSinceStartup() - start, 15.0);
  // Streamed to its copy, which is kept as the bytes that came.
  const auto& item = AssetDownloader::Instance().database().assets.at(server.Url());
  std::ifstream copy(dataDir() / item.localPath);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), std::string(40, 'x'));
}

TEST_F(AssetDownloaderTest, OnlyAFileItsReaderAcceptsIsKept) {
  const std::string url = Serve("table.csv", "<!DOCTYPE html><html>Not Found</html>");
  // Stands in for a table reader: empty content, or content starting with "<" as an HTML page
  // does, is refused.
  auto readsAsTable = [](const std::vector<uint8_t>& bytes) { return !bytes.empty() && bytes[0] != '<'; };
  auto download = [&] {
    Outcome out;
    AssetDownloader::Instance().DownloadAndCacheAsset(
        url, 1, nullptr, [&](const std::string& e) { out.failure = e; },
        [&](const std::shared_ptr<platform::HttpRequest>& r) {
          out.finished = true;
          out.source = r->Url();
        },
        15, false, readsAsTable, AssetDownloader::kTableLimits);
    EXPECT_TRUE(StepUntil([&] { return out.Ended(); }));
    return out;
  };
  const Outcome refused = download();
  EXPECT_FALSE(refused.finished);
  EXPECT_EQ(refused.failure, "The downloaded file could not be read");
  // A refused download must leave neither an entry nor a file, or the next request would be
  // answered with the bad content.
  EXPECT_FALSE(AssetDownloader::Instance().database().assets.count(url));
  EXPECT_FALSE(fs::exists(dataDir() / AssetDownloader::LocalNameFor(url)));

  // A copy an older build kept without asking is dropped the first time it is refused.
  std::ofstream(served_.path() / "table.csv") << "Key,English\nok,OK\n";
  ASSERT_TRUE(download().finished);
  // Overwrites the copy while its entry stays listed at version 1, so the next request reads it
  // from the device and the reader refuses it.
  std::ofstream(dataDir() / AssetDownloader::LocalNameFor(url)) << "<html>";
  const Outcome stale = download();
  EXPECT_EQ(stale.failure, "The downloaded file could not be read");
  EXPECT_FALSE(AssetDownloader::Instance().database().assets.count(url));
  const Outcome again = download();
  EXPECT_TRUE(again.finished);
  EXPECT_EQ(again.source, url);  // from the host, not the dropped copy
}

TEST_F(AssetDownloaderTest, ASlowButSteadyDownloadNeverTimesOut) {
  // The same pace as the chunked test, but with the length announced and no limits passed, so this
  // covers the downloader's defaults.
  TrickleServer server(40, std::chrono::milliseconds(15));
  Outcome out;
  const double start = engine().time().realtimeSinceStartup();
  AssetDownloader::Instance().DownloadAndCacheAsset(
      server.Url(), 1, nullptr, [&](const std::string& e) { out.failure = e; },
      [&](const std::shared_ptr<platform::HttpRequest>& r) {
        out.finished = true;
        out.bytes = r->Text();
      },
      15, false);
  // Each frame is a whole second of engine time, so the transfer spans far more than the time-out.
  for (int frame = 0; frame < 400 && !out.Ended(); ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    engine().Step(1.0);
  }
  EXPECT_TRUE(out.finished) << out.failure;
  EXPECT_EQ(out.bytes, std::string(40, 'x'));
  // Shows that the transfer really outlasted the 15-second time-out; otherwise the success above
  // would prove nothing.
  EXPECT_GT(engine().time().realtimeSinceStartup() - start, 15.0);
}

}  // namespace
