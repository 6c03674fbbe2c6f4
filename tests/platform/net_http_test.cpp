/*
 * Tests the polled HTTP client against a small server running in the same process, and against
 * local files. A test registers a route, starts a request with Get and then calls Poll through
 * PollUntil, because transfers advance on the test's own thread. The server answers from its own
 * threads, so handlers that must pause wait on an atomic flag. Each handler also receives the
 * server's stopping flag, which lets the destructor join threads that are still holding a
 * connection open.
 */
#include "platform/net/Http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::Http;
using platform::HttpOptions;
using platform::HttpRequest;

// A loopback HTTP/1.0 server serving fixed routes, one thread per connection.
class LocalServer {
 public:
  using Handler = std::function<void(int fd, const std::atomic<bool>& stopping)>;

  LocalServer() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the system pick a free port, so parallel test runs do not collide. getsockname
    // below reads back the chosen number, which Url needs.
    address.sin_port = 0;
    bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listen_, 8);
    socklen_t length = sizeof address;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, once the socket is listening and the port is known. All members are already
    // constructed when the constructor body runs, so the thread can use them at once.
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  // The order matters. The flag releases the accept loop and waiting handlers. The acceptor is
  // joined before connections_ is walked, because that thread adds to the vector without a lock.
  // The listening socket is closed last, when no thread polls it any more.
  ~LocalServer() {
    stopping_ = true;
    acceptor_.join();
    for (auto& t : connections_) t.join();
    close(listen_);
  }

  void Route(const std::string& path, Handler handler) {
    // Connection threads look up routes while a test may still be adding some.
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  static void Send(int fd, const std::string& bytes) {
    // MSG_NOSIGNAL keeps a client that has already hung up, as in the abort and timeout tests,
    // from killing the test process with SIGPIPE.
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  // Blocks until `flag` is set or the server stops.
  static void WaitFor(const std::atomic<bool>& flag, const std::atomic<bool>& stopping) {
    while (!flag && !stopping) std::this_thread::sleep_for(5ms);
  }

 private:
  void AcceptLoop() {
    while (!stopping_) {
      pollfd p{listen_, POLLIN, 0};
      // The wait is cut into 20 ms slices so that the loop sees stopping_ soon even when nobody
      // connects.
      if (poll(&p, 1, 20) <= 0) continue;
      int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      connections_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    std::string request;
    char buffer[1024];
    // A request may arrive in several pieces, so reading goes on until the blank line that ends
    // the headers. A closed connection or an error ends the loop early.
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    // For "GET /hello HTTP/1.1" the first space is at 3, so start is 4; the next space is at 10,
    // and the six characters between are "/hello". An empty request gives npos + 1, which wraps to
    // 0, and so an empty path that ends in the 404 branch unless it was registered.
    const auto start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    Handler handler;
    {
      // The handler is copied under the lock and run after it is released. A handler such as Stall
      // can block for a long time and would otherwise hold up Route and all other connections.
      std::lock_guard lock(mutex_);
      auto it = routes_.find(path);
      if (it != routes_.end()) handler = it->second;
    }
    if (handler) {
      handler(fd, stopping_);
    } else {
      Send(fd, "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    }
    // For a response without Content-Length, this close is what tells the client that the body is
    // complete.
    close(fd);
  }

  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  // Filled by the acceptor thread alone and read by the destructor after that thread has been
  // joined, so it needs no lock.
  std::vector<std::thread> connections_;
  // Guards routes_.
  std::mutex mutex_;
  std::map<std::string, Handler> routes_;
};

// Sends the first 10 of 1000 announced bytes, then holds the connection until the server stops.
void Stall(int fd, const std::atomic<bool>& stopping) {
  LocalServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
  // Stays false, so the wait can end only through the stopping flag.
  const std::atomic<bool> never{false};
  LocalServer::WaitFor(never, stopping);
}

// Polls like the frame loop does until `done` holds or the deadline passes.
bool PollUntil(Http& http, const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  // The condition is tested before the deadline and before the first Poll, so a request that is
  // already done returns true without being driven. The steady clock keeps the limit unaffected by
  // changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    http.Poll();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::string FixturePath(const std::string& name) {
  return std::string(KEYRUSH_TEST_FIXTURES) + "/net/" + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HttpServerTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the client goes first and drops its transfers
  // before the server joins its connection threads.
  LocalServer server;
  Http http;
};

TEST(HttpRemoteAccessTest, WhileOffOtherMachinesFailAtOnceAndThisOneStillAnswers) {
  Http http;
  ASSERT_FALSE(http.RemoteAllowed());
  // The last two addresses begin like local ones, but their full host names belong elsewhere.
  // Comparing just the start of the host would let them through.
  for (const char* url : {"https://files.example.test/data.csv", "http://10.0.0.1:8081/geoip",
                          "http://LOCALHOST.example.test/", "http://127.0.0.1.example.test/"}) {
    auto request = http.Get(url);
    EXPECT_TRUE(request->IsDone()) << url;  // refused before any name is looked up
    EXPECT_EQ(request->Error(), "Network access is off") << url;
    EXPECT_EQ(http.ActiveCount(), 0u);
  }
  LocalServer server;
  server.Route("/hi", [](int fd, const auto&) { LocalServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi"); });
  server.Route("/away", [](int fd, const auto&) {
    LocalServer::Send(fd, "HTTP/1.0 302 Found\r\nLocation: https://files.example.test/x\r\nContent-Length: 0\r\n\r\n");
  });
  auto local = http.Get(server.Url("/hi"));
  auto away = http.Get(server.Url("/away"));
  ASSERT_TRUE(PollUntil(http, [&] { return local->IsDone() && away->IsDone(); }));
  EXPECT_EQ(local->Text(), "hi");
  EXPECT_EQ(away->Error(), "HTTP 302");  // a redirect does not take the request off this machine
}

TEST_F(HttpServerTest, DeliversBodyWithFullProgress) {
  server.Route("/hello", [](int fd, const auto&) {
    LocalServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nhello world");
  });
  auto request = http.Get(server.Url("/hello"));
  // Get only starts the transfer; completion shows up through Poll.
  EXPECT_FALSE(request->IsDone());
  ASSERT_TRUE(PollUntil(http, [&] { return request->IsDone(); }));
  EXPECT_EQ(request->Error(), "");
  EXPECT_EQ(request->StatusCode(), 200);
  EXPECT_EQ(request->Text(), "hello world");
  EXPECT_EQ(request->BytesReceived(), 11u);
  EXPECT_FLOAT_EQ(request->Progress(), 1.0f);
  EXPECT_EQ(http.ActiveCount(), 0u);
}

TEST_F(HttpServerTest, NonSuccessStatusIsAnErrorAndKeepsTheBody) {
  server.Route("/gone", [](int fd, const auto&) {
    LocalServer::Send(fd, "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops");
  });
  auto missing = http.Get(server.Url("/nothing-here"));
  auto broken = http.Get(server.Url("/gone"));
  ASSERT_TRUE(PollUntil(http, [&] { return missing->IsDone() && broken->IsDone(); }));
  EXPECT_EQ(missing->Error(), "HTTP 404");
  EXPECT_EQ(missing->Text(), "not found");
  EXPECT_EQ(broken->Error(), "HTTP 500");
  EXPECT_EQ(broken->StatusCode(), 500);
}

TEST_F(HttpServerTest, ProgressFollowsAnnouncedSize) {
  std::atomic<bool> sendRest{false};
  server.Route("/half", [&](int fd, const auto& stopping) {
    // Half of the announced 2000 bytes goes out, then the handler waits, so the client can be
    // observed at a known point: 1000 / 2000 gives a progress of 0.5.
    LocalServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2000\r\n\r\n" + std::string(1000, 'a'));
    LocalServer::WaitFor(sendRest, stopping);
    LocalServer::Send(fd, std::string(1000, 'b'));
  });
  auto request = http.Get(server.Url("/half"));
  ASSERT_TRUE(PollUntil(http, [&] { return request->BytesReceived() == 1000; }));
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->TotalBytes(), 2000);
  EXPECT_FLOAT_EQ(request->Progress(), 0.5f);
  sendRest = true;
  ASSERT_TRUE(PollUntil(http, [&] { return request->IsDone(); }));
  EXPECT_EQ(request->Error(), "");
  EXPECT_EQ(request->BytesReceived(), 2000u);
  EXPECT_FLOAT_EQ(request->Progress(), 1.0f);
}

TEST_F(HttpServerTest, UnknownSizeReportsZeroProgressUntilDone) {
  std::atomic<bool> finish{false};
  server.Route("/stream", [&](int fd, const auto& stopping) {
    // Without Content-Length the total is unknown, reported as -1, and no fraction can be
    // computed. Progress therefore stays 0 until the connection closes and then jumps to 1.
    LocalServer::Send(fd, "HTTP/1.0 200 OK\r\n\r\n" + std::string(100, 'x'));
    LocalServer::WaitFor(finish, stopping);
  });
  auto request = http.Get(server.Url("/stream"));
  ASSERT_TRUE(PollUntil(http, [&] { return request->BytesReceived() == 100; }));
  EXPECT_EQ(request->TotalBytes(), -1);
  EXPECT_FLOAT_EQ(request->Progress(), 0.0f);
  finish = true;
  ASSERT_TRUE(PollUntil(http, [&] { return request->IsDone(); }));
  EXPECT_EQ(request->Error(), "");
  EXPECT_FLOAT_EQ(request->Progress(), 1.0f);
}

TEST_F(HttpServerTest, PerRequestTimeoutEndsAStalledTransfer) {
  server.Route("/stall", Stall);
  HttpOptions options;
  options.totalTimeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  auto request = http.Get(server.Url("/stall"), options);
  ASSERT_TRUE(PollUntil(http, [&] { return request->IsDone(); }));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The lower bound leaves 50 ms of slack under the 300 ms timeout. The upper bound lies below
  // PollUntil's own five second limit, so the request's timeout must be what ended the wait.
  EXPECT_GE(elapsed, 250ms);
  EXPECT_LT(elapsed, 3s);
  EXPECT_NE(request->Error(), "");
  EXPECT_EQ(request->BytesReceived(), 10u);
  // Ten of 1000 bytes is 0.01; a failed request must not report itself as complete.
  EXPECT_LT(request->Progress(), 0.5f);
}

TEST_F(HttpServerTest, AbortAndReleaseStopATransferAndAreRepeatable) {
  server.Route("/stall", Stall);
  auto aborted = http.Get(server.Url("/stall"));
  auto released = http.Get(server.Url("/stall"));
  // Both transfers are caught in mid-body, so there are received bytes to keep or discard.
  ASSERT_TRUE(PollUntil(http, [&] { return aborted->BytesReceived() == 10 && released->BytesReceived() == 10; }));
  EXPECT_EQ(http.ActiveCount(), 2u);

  aborted->Abort();
  aborted->Abort();
  EXPECT_TRUE(aborted->IsDone());
  EXPECT_EQ(aborted->Error(), "Aborted");
  // Abort keeps the bytes that had arrived, whereas Release below drops them. Calling either twice
  // must change nothing.
  EXPECT_EQ(aborted->Text(), "0123456789");

  released->Release();
  released->Release();
  EXPECT_TRUE(released->IsDone());
  EXPECT_EQ(released->BytesReceived(), 0u);
  EXPECT_EQ(http.ActiveCount(), 0u);
  http.Poll();  // nothing left to drive
}

TEST_F(HttpServerTest, DroppingTheLastHandleStopsTheTransfer) {
  server.Route("/stall", Stall);
  auto request = http.Get(server.Url("/stall"));
  ASSERT_TRUE(PollUntil(http, [&] { return request->BytesReceived() == 10; }));
  request.reset();
  // The count falls as soon as the handle goes, without a Poll in between.
  EXPECT_EQ(http.ActiveCount(), 0u);
  http.Poll();
}

TEST(HttpTest, DestroyingTheClientAbortsPendingTransfers) {
  LocalServer server;
  server.Route("/stall", Stall);
  // Declared outside the inner block so that the handle outlives its client. The calls at the end
  // show that the handle no longer depends on the destroyed Http object.
  std::shared_ptr<HttpRequest> request;
  {
    Http http;
    request = http.Get(server.Url("/stall"));
    ASSERT_TRUE(PollUntil(http, [&] { return request->BytesReceived() == 10; }));
  }
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Error(), "Aborted");
  request->Release();
  request->Abort();
}

TEST(HttpTest, RefusedConnectionIsAnError) {
  // Bind and close a port so that nothing listens there.
  int port = 0;
  {
    LocalServer server;
    // Url with an empty path is the prefix plus the port, so cutting the prefix leaves the number.
    // The server closes its socket at the end of this block.
    port = std::stoi(server.Url("").substr(std::string("http://127.0.0.1:").size()));
  }
  Http http;
  auto request = http.Get("http://127.0.0.1:" + std::to_string(port) + "/x");
  ASSERT_TRUE(PollUntil(http, [&] { return request->IsDone(); }));
  EXPECT_NE(request->Error(), "");
  // Status 0 means that no response arrived at all, unlike an HTTP error status.
  EXPECT_EQ(request->StatusCode(), 0);
}

TEST(HttpTest, OtherSchemesFailWithoutATransfer) {
  Http http;
  // The empty address and the one without a scheme are refused like the unknown schemes, and the
  // error repeats the address as given.
  for (const std::string url : {"", "ftp://example.com/a", "gopher://x", "example.com/song.mp3", "data:text/plain,hi"}) {
    auto request = http.Get(url);
    EXPECT_TRUE(request->IsDone()) << url;
    EXPECT_EQ(request->Error(), "Unsupported address: " + url);
    EXPECT_EQ(http.ActiveCount(), 0u) << url;
  }
}

TEST(HttpTest, ReadsLocalFiles) {
  Http http;
  const std::string path = FixturePath("hello.txt");
  auto request = http.Get("file://" + path);
  ASSERT_TRUE(PollUntil(http, [&] { return request->IsDone(); }));
  EXPECT_EQ(request->Error(), "");
  EXPECT_EQ(request->Text(), ReadAll(path));
  EXPECT_FLOAT_EQ(request->Progress(), 1.0f);
}

TEST(HttpTest, LocalPathsWithUrlSyntaxCharactersAreReadAsWritten) {
  // In a URL, # would start a fragment and ? a query, and the space and accented letter would need
  // escaping. Here they are plain parts of the file name. The process id separates runs that
  // overlap.
  const auto folder = std::filesystem::temp_directory_path() / ("keyrush net #1 ?é " + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "my song.mp3";
  // The unnamed stream is destroyed at the end of the statement, which writes the bytes out before
  // the request reads them.
  std::ofstream(path, std::ios::binary) << "ID3 bytes";
  Http http;
  auto request = http.Get("file://" + path.string());
  ASSERT_TRUE(PollUntil(http, [&] { return request->IsDone(); }));
  EXPECT_EQ(request->Error(), "");
  EXPECT_EQ(request->Text(), "ID3 bytes");
  std::filesystem::remove_all(folder);
}

TEST(HttpTest, MissingLocalFileIsAnError) {
  Http http;
  auto request = http.Get("file://" + FixturePath("no-such-file.bin"));
  ASSERT_TRUE(PollUntil(http, [&] { return request->IsDone(); }));
  EXPECT_NE(request->Error(), "");
  EXPECT_EQ(request->BytesReceived(), 0u);
  // A request that fails before receiving anything stays at 0, although it is done.
  EXPECT_FLOAT_EQ(request->Progress(), 0.0f);
}

}  // namespace
