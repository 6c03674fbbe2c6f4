// The real server and two real headless games, on loopback, playing one song by invitation code.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"

namespace {

namespace fs = std::filesystem;

nlohmann::json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false);
}

class BattleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::path(KEYRUSH_BINARY_DIR) / "tests" / "battle-work" /
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(work_);
  }
  // Starts the server on a free port and returns its ws:// address.
  std::string StartServer(std::vector<std::string> extra = {}, const std::string& name = "server") {
    std::vector<std::string> args{KEYRUSH_BATTLE_PROGRAM, "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    server_ = std::make_unique<ChildProcess>(args, (work_ / (name + ".err")).string());
    auto line = server_->ReadLine(10);
    if (!line) return {};
    const auto j = nlohmann::json::parse(*line, nullptr, false);
    if (!j.contains("listening")) return {};
    return "ws://127.0.0.1:" + std::to_string(j["listening"].get<int>());
  }
  // `dataDir`: the player's data folder (default: one of its own, named after the run); without
  // `autoplay` nobody plays but the input given.
  std::unique_ptr<ChildProcess> Game(const std::string& name, std::vector<std::string> battleArgs,
                                     const std::string& dataDir = {}, bool autoplay = true) {
    std::vector<std::string> args{KEYRUSH_PROGRAM, "--headless", "--data-dir",
                                  (work_ / (dataDir.empty() ? name : dataDir)).string(), "--report", (work_ / (name + ".json")).string(),
                                  "--log-file", (work_ / (name + ".log")).string()};
    if (autoplay) args.push_back("--autoplay");
    args.insert(args.end(), battleArgs.begin(), battleArgs.end());
    return std::make_unique<ChildProcess>(args, (work_ / (name + ".err")).string());
  }

  // The battle record that a game started again on the player's data folder reads from its stored
  // profile and preferences (null when it printed none).
  nlohmann::json StoredBattleRecord(const std::string& dataDir) {
    ChildProcess game({KEYRUSH_PROGRAM, "--headless", "--print-state", "--frames", "30", "--data-dir", (work_ / dataDir).string()},
                      (work_ / (dataDir + "-state.err")).string());
    while (auto line = game.ReadLine(60)) {
      const auto j = nlohmann::json::parse(*line, nullptr, false);
      if (j.is_object() && j.contains("battle")) {
        game.Wait(10);
        return j["battle"];
      }
    }
    return nullptr;
  }

  fs::path work_;
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(BattleEndToEnd, TwoPlayersRaceOneSongByInvitationCode) {
  const std::string url = StartServer();
  ASSERT_FALSE(url.empty()) << "the server did not start";
  auto owner = Game("owner", {"--battle", url, "--battle-create", "--song", "kr_twinkle"});
  auto line = owner->ReadLine(30);
  ASSERT_TRUE(line) << "no invitation code on standard output";
  const auto invite = nlohmann::json::parse(*line, nullptr, false);
  ASSERT_TRUE(invite.contains("invite")) << *line;
  const std::string code = invite["invite"];
  EXPECT_EQ(code.size(), 6u);
  EXPECT_EQ(code.find_first_of("01OIBS85Z2"), std::string::npos) << "a letter or digit easily misread: " << code;

  // Typed as a friend might read it out: small letters, a dash.
  std::string typed = code.substr(0, 3) + "-" + code.substr(3);
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto guest = Game("guest", {"--battle", url, "--battle-join", typed});
  ASSERT_EQ(owner->Wait(180), 0);
  ASSERT_EQ(guest->Wait(60), 0);

  const auto a = ReadJson(work_ / "owner.json"), b = ReadJson(work_ / "guest.json");
  ASSERT_TRUE(a.contains("battle") && b.contains("battle"));
  const auto &ba = a["battle"], &bb = b["battle"];
  EXPECT_EQ(ba["room"], bb["room"]);
  EXPECT_EQ(a["storeID"], "kr_twinkle");
  EXPECT_EQ(b["storeID"], "kr_twinkle") << "the guest plays the room's song";
  // Each side's final view holds both players with the scores each of them reached.
  ASSERT_EQ(ba["players"].size(), 2u);
  ASSERT_EQ(bb["players"], ba["players"]);
  std::vector<int> scores;
  for (const auto& p : ba["players"]) scores.push_back(p["score"]);
  EXPECT_TRUE((scores == std::vector<int>{a["score"], b["score"]}) || (scores == std::vector<int>{b["score"], a["score"]}));
  EXPECT_GT(a["score"].get<int>(), 0);
  // One common start: the two songs' time zero passed within 10 ms of each other.
  ASSERT_TRUE(ba["startedAtUnixMs"].is_number() && bb["startedAtUnixMs"].is_number());
  EXPECT_LE(std::abs(ba["startedAtUnixMs"].get<int64_t>() - bb["startedAtUnixMs"].get<int64_t>()), 10);
  // Ten updates a second for most of a song's length.
  EXPECT_GT(ba["liveUpdates"].get<int>(), 100);
  EXPECT_GT(bb["liveUpdates"].get<int>(), 100);
  EXPECT_FALSE(ba["connectionLost"].get<bool>());
  // Both bots hit every tile: a draw, and the ratings meet at the start value.
  EXPECT_TRUE(ba["won"].is_null() && bb["won"].is_null());
  EXPECT_EQ(ba["ratingAfter"], 1000);

  server_->Signal(SIGTERM);
  EXPECT_EQ(server_->Wait(10), 0) << "the server did not stop on SIGTERM";
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Waits until `path` holds `text` (a log line the game has written), within `seconds`.
bool WaitForText(const fs::path& path, const std::string& text, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.1) {
    if (ReadText(path).find(text) != std::string::npos) return true;
    usleep(100000);
  }
  return false;
}

TEST_F(BattleEndToEnd, MatchmakingAloneMeetsABotAndTheWinCounts) {
  const std::string url = StartServer({"--bot-after", "1"});
  ASSERT_FALSE(url.empty());
  auto player = Game("player", {"--battle", url, "--battle-match", "--song", "kr_twinkle"});
  ASSERT_EQ(player->Wait(180), 0);
  const auto j = ReadJson(work_ / "player.json");
  ASSERT_TRUE(j.contains("battle"));
  const auto& battle = j["battle"];
  ASSERT_EQ(battle["players"].size(), 2u);
  int bots = 0;
  for (const auto& p : battle["players"]) {
    bots += p["auto_bot"].get<bool>() ? 1 : 0;
    if (p["auto_bot"].get<bool>()) {
      EXPECT_GT(p["score"].get<int>(), 0) << "the bot played along";
      EXPECT_LT(p["score"].get<int>(), j["score"].get<int>()) << "a bot at rating 1000 hits fewer tiles than autoplay";
    }
  }
  EXPECT_EQ(bots, 1);
  EXPECT_EQ(battle["won"], true);
  EXPECT_EQ(battle["ratingBefore"], 0);
  EXPECT_EQ(battle["ratingAfter"], 1016);
  // The bot is relayed whenever its score rises.
  EXPECT_GT(battle["liveUpdates"].get<int>(), 20) << "the bot's score came live too";
  // The verdict went into the stored profile, and the battle counts towards the day's reward.
  const auto record = StoredBattleRecord("player");
  ASSERT_TRUE(record.is_object());
  EXPECT_EQ(record["wins"], 1);
  EXPECT_EQ(record["loses"], 0);
  EXPECT_EQ(record["battleRating"], 1016);
  EXPECT_TRUE(std::regex_match(record["dailyBattles"].get<std::string>(), std::regex(R"(\d{4}-\d{2}-\d{2}:1)")))
      << record["dailyBattles"];
}

// The server gone mid-song, killed (its sockets close at once) or frozen (only the missed pings tell):
// the game says "connection lost", plays the song to its end as a solo run and keeps its result,
// and the player's battle record is as it was.
TEST_F(BattleEndToEnd, ServerGoneMidSongTheRunFinishesSolo) {
  struct Case {
    std::string name;
    int signal;
    std::unique_ptr<ChildProcess> server, player;
  };
  Case cases[] = {{"killed", SIGKILL, {}, {}}, {"frozen", SIGSTOP, {}, {}}};
  for (Case& c : cases) {
    const std::string url = StartServer({"--bot-after", "1"}, "server-" + c.name);
    ASSERT_FALSE(url.empty());
    c.server = std::move(server_);
    c.player = Game(c.name, {"--battle", url, "--battle-match", "--song", "kr_twinkle"});
  }
  for (Case& c : cases) ASSERT_TRUE(WaitForText(work_ / (c.name + ".log"), "Battle: the run started", 60));
  sleep(5);
  for (Case& c : cases) c.server->Signal(c.signal);
  // Two pings missed (10 s), noticed at the next one at the latest.
  EXPECT_TRUE(WaitForText(work_ / "frozen.log", "Battle: connection lost", 20)) << "a frozen server went unnoticed";
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.player->Wait(180), 0);
    const auto j = ReadJson(work_ / (c.name + ".json"));
    ASSERT_TRUE(j.contains("battle"));
    EXPECT_TRUE(j["battle"]["connectionLost"].get<bool>());
    EXPECT_TRUE(j["battle"]["won"].is_null());
    EXPECT_EQ(j["battle"]["ratingAfter"], j["battle"]["ratingBefore"]) << "no verdict, no rating change";
    EXPECT_TRUE(j["allTilesHit"].get<bool>()) << "the run played on to its end";
    EXPECT_EQ(j["bestScore"], j["score"]) << "the solo run's result was kept";
    const auto record = StoredBattleRecord(c.name);
    ASSERT_TRUE(record.is_object());
    for (const char* field : {"wins", "loses", "battleRating"}) EXPECT_EQ(record[field], 0) << field << " changed";
    EXPECT_EQ(record["dailyBattles"], "") << "a battle with no verdict does not count towards the day's reward";
  }
}

TEST_F(BattleEndToEnd, UnknownCodeFailsTheRunWithAMessage) {
  const std::string url = StartServer();
  ASSERT_FALSE(url.empty());
  auto guest = Game("guest", {"--battle", url, "--battle-join", "QQQQQQ"});
  EXPECT_EQ(guest->Wait(60), 1);
  std::ifstream err(work_ / "guest.err");
  const std::string text((std::istreambuf_iterator<char>(err)), {});
  EXPECT_NE(text.find("Battle: the server refused the room (5)"), std::string::npos) << text;
}

// A loopback port no one listens on right now.
int FreePort() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

// The body of GET http://127.0.0.1:port/path, empty when nothing answers.
std::string HttpGet(int port, const std::string& path) {
  namespace http = boost::beast::http;
  try {
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(5));
    stream.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    http::request<http::empty_body> req(http::verb::get, path, 11);
    req.set(http::field::host, "127.0.0.1");
    http::write(stream, req);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    return res.body();
  } catch (const std::exception&) {
    return {};
  }
}

bool Listening(int port) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  return !ec;
}

int PortOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

TEST_F(BattleEndToEnd, TwoNodesOnOneRedisMeetByACodeMadeOnTheOther) {
  const int redisPort = FreePort();
  auto redis = std::make_unique<ChildProcess>(
      std::vector<std::string>{KEYRUSH_REDIS_SERVER, "--port", std::to_string(redisPort), "--bind", "127.0.0.1",
                               "--save", "", "--appendonly", "no"},
      (work_ / "redis.err").string());
  bool redisUp = false;
  for (int i = 0; i < 100 && !redisUp; ++i, usleep(50000)) redisUp = Listening(redisPort);
  ASSERT_TRUE(redisUp) << "redis-server did not start";
  const std::string shared = "127.0.0.1:" + std::to_string(redisPort);
  const std::string urlA = StartServer({"--redis", shared}, "node-a");
  ASSERT_FALSE(urlA.empty());
  auto nodeA = std::move(server_);
  const std::string urlB = StartServer({"--redis", shared}, "node-b");
  ASSERT_FALSE(urlB.empty());
  EXPECT_NE(HttpGet(PortOf(urlB), "/healthz").find("\"redis\":\"up\""), std::string::npos);

  auto owner = Game("owner", {"--battle", urlA, "--battle-create", "--song", "kr_twinkle"});
  auto line = owner->ReadLine(30);
  ASSERT_TRUE(line) << "no invitation code on standard output";
  const auto invite = nlohmann::json::parse(*line, nullptr, false);
  ASSERT_TRUE(invite.contains("invite")) << *line;
  // The guest asks node B, which sends it on to node A, where the room is.
  auto guest = Game("guest", {"--battle", urlB, "--battle-join", invite["invite"].get<std::string>()});
  ASSERT_EQ(owner->Wait(180), 0);
  ASSERT_EQ(guest->Wait(60), 0);
  const auto a = ReadJson(work_ / "owner.json"), b = ReadJson(work_ / "guest.json");
  ASSERT_TRUE(a.contains("battle") && b.contains("battle"));
  EXPECT_EQ(a["battle"]["room"], b["battle"]["room"]);
  EXPECT_EQ(b["battle"]["players"].size(), 2u);
  EXPECT_GT(b["battle"]["liveUpdates"].get<int>(), 100);
  EXPECT_NE(ReadText(work_ / "guest.log").find("reconnecting there"), std::string::npos);
  // The battle's result went into the shared stream, the code was given back, both nodes are present.
  auto redisCli = [&](const std::string& command) {
    const std::string line = std::string(KEYRUSH_REDIS_CLI) + " -p " + std::to_string(redisPort) + " " + command;
    FILE* out = popen(line.c_str(), "r");
    std::string text;
    char buf[256];
    while (out && fgets(buf, sizeof buf, out)) text += buf;
    if (out) pclose(out);
    return text;
  };
  EXPECT_EQ(redisCli("XLEN keyrush:results"), "1\n");
  EXPECT_EQ(redisCli("EXISTS keyrush:code:" + invite["invite"].get<std::string>()), "0\n");
  EXPECT_EQ(redisCli("--scan --pattern 'keyrush:node:*' | wc -l | tr -d ' '"), "2\n");

  // Redis gone: each node goes on alone, says so, and still makes rooms of its own.
  redis->Signal(SIGKILL);
  redis->Wait(10);
  std::string health;
  for (int i = 0; i < 50 && health.find("\"alone\":true") == std::string::npos; ++i, usleep(100000))
    health = HttpGet(PortOf(urlA), "/healthz");
  EXPECT_NE(health.find("\"redis\":\"down\",\"alone\":true"), std::string::npos) << health;
  EXPECT_NE(ReadText(work_ / "node-a.err").find("this node goes on alone"), std::string::npos);
  auto alone = Game("alone", {"--battle", urlB, "--battle-create", "--song", "kr_twinkle"});
  auto code = alone->ReadLine(30);
  EXPECT_TRUE(code && code->find("invite") != std::string::npos) << "node B made no room without Redis";
}

// A guest killed mid-song and started again on the same data folder: within the time the server
// keeps its seat it plays on from where the room is, and both reports show its final score; later
// it has lost, and learns so when the room ends. Back in the song's last seconds, with no tile left
// by the time a run could start, it plays nothing: it ends on the score it had, at once, and the
// verdict comes without the room waiting for it. The rooms play at once on one server.
TEST_F(BattleEndToEnd, GuestKilledMidSongClaimsItsSeatBack) {
  using Clock = std::chrono::steady_clock;
  enum class Back { PlaysOn, SeatLost, NothingLeft };
  struct Case {
    std::string name;
    double killAfter;  // seconds after the guest's run started (its lead-in, then the 48 s song)
    double away;
    Back back;
    std::unique_ptr<ChildProcess> host, guest;
    std::string code;
    std::optional<Clock::time_point> startedAt, killedAt, backAt;
  };
  Case cases[] = {{"soon", 4, 2, Back::PlaysOn, {}, {}, {}, {}, {}, {}},
                  {"late", 4, 17, Back::SeatLost, {}, {}, {}, {}, {}, {}},
                  {"tail", 45, 1, Back::NothingLeft, {}, {}, {}, {}, {}, {}}};
  const std::string url = StartServer();
  ASSERT_FALSE(url.empty());
  for (Case& c : cases) {
    c.host = Game("owner-" + c.name, {"--battle", url, "--battle-create", "--song", "kr_twinkle"});
    auto line = c.host->ReadLine(30);
    ASSERT_TRUE(line);
    c.code = nlohmann::json::parse(*line)["invite"];
    c.guest = Game("guest-" + c.name + "-killed", {"--battle", url, "--battle-join", c.code}, "guest-" + c.name);
  }
  // Each guest is killed and started again on its own schedule.
  const auto giveUp = Clock::now() + std::chrono::seconds(120);
  auto allBack = [&] {
    return std::all_of(std::begin(cases), std::end(cases), [](const Case& c) { return c.backAt.has_value(); });
  };
  while (!allBack() && Clock::now() < giveUp) {
    const auto now = Clock::now();
    for (Case& c : cases) {
      auto after = [&](const Clock::time_point& t, double s) { return now >= t + std::chrono::duration<double>(s); };
      if (!c.startedAt) {
        if (ReadText(work_ / ("guest-" + c.name + "-killed.log")).find("Battle: the run started") != std::string::npos)
          c.startedAt = now;
      } else if (!c.killedAt && after(*c.startedAt, c.killAfter)) {
        c.guest->Signal(SIGKILL);
        c.guest->Wait(5);
        c.killedAt = Clock::now();
      } else if (c.killedAt && !c.backAt && after(*c.killedAt, c.away)) {
        c.guest = Game("guest-" + c.name, {"--battle", url, "--battle-join", c.code}, "guest-" + c.name);
        c.backAt = Clock::now();
      }
    }
    usleep(100000);
  }
  ASSERT_TRUE(allBack()) << "a guest's run never started";
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sitting out the end is quick: the room does not wait out its idle time for the one back.
    const double bound = c.back == Back::NothingLeft ? 25 : 120;
    const double left = bound - std::chrono::duration<double>(Clock::now() - *c.backAt).count();
    ASSERT_EQ(c.guest->Wait(left), 0);
    ASSERT_EQ(c.host->Wait(120), 0);
    const auto a = ReadJson(work_ / ("owner-" + c.name + ".json")), b = ReadJson(work_ / ("guest-" + c.name + ".json"));
    ASSERT_TRUE(a.contains("battle") && b.contains("battle")) << a << b;
    const auto &ba = a["battle"], &bb = b["battle"];
    EXPECT_TRUE(bb["rejoined"].get<bool>());
    EXPECT_EQ(bb["room"], ba["room"]);
    EXPECT_EQ(ba["won"], true) << "the player who stayed wins either way";
    EXPECT_EQ(bb["won"], false);
    EXPECT_LT(bb["ratingAfter"].get<int>(), 1000);
    ASSERT_EQ(ba["players"].size(), 2u);
    EXPECT_EQ(bb["players"], ba["players"]) << "both saw the same end";
    int guestScore = -1;
    for (const auto& p : ba["players"])
      if (p["score"] != a["score"]) guestScore = p["score"];
    const std::string log = ReadText(work_ / ("guest-" + c.name + ".log"));
    switch (c.back) {
      case Back::PlaysOn:
        // The score it had before the kill, and what it played after it came back.
        ASSERT_TRUE(b.contains("score"));
        EXPECT_GT(b["score"].get<int>(), 0) << "it played on after the rejoin";
        EXPECT_GT(guestScore, b["score"].get<int>()) << "the score from before the kill still counts";
        EXPECT_TRUE(b["allTilesHit"].get<bool>()) << "the tiles before the rejoin point are not misses";
        EXPECT_EQ(b["bestScore"], 0) << "the song's last part is no record of the song";
        EXPECT_EQ(b["diamonds"], 0);
        EXPECT_GT(ba["liveUpdates"].get<int>(), 100);
        break;
      case Back::SeatLost:
        EXPECT_FALSE(b.contains("score")) << "a lost seat plays no run";
        EXPECT_NE(log.find("was lost"), std::string::npos);
        break;
      case Back::NothingLeft:
        EXPECT_FALSE(b.contains("score")) << "no tile was left: no run, and not the whole song again";
        EXPECT_NE(log.find("no tiles left to play"), std::string::npos) << log;
        EXPECT_GT(guestScore, 0) << "the score from before the kill counts";
        EXPECT_LT(guestScore, a["score"].get<int>()) << "the last tiles were missed";
        break;
    }
  }
  server_->Signal(SIGTERM);
  EXPECT_EQ(server_->Wait(10), 0);
}

// A loopback hop between a game and the server that the test can cut, as a network that drops
// every connection through it at once (both ends closed); later connections go through again.
class CuttableHop {
 public:
  explicit CuttableHop(int serverPort) : serverPort_(serverPort) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = Loopback(0);
    socklen_t size = sizeof at;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~CuttableHop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  void Cut() { cut_ = true; }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
  }
  static bool WriteAll(int fd, const char* data, ssize_t n) {
    while (n > 0) {
      const ssize_t w = write(fd, data, static_cast<size_t>(n));
      if (w <= 0) return false;
      data += w;
      n -= w;
    }
    return true;
  }
  void Run() {
    std::vector<std::array<int, 2>> links;  // the game's end, the server's end
    auto drop = [](const std::array<int, 2>& l) { close(l[0]), close(l[1]); };
    while (!stop_) {
      if (cut_.exchange(false)) {
        for (const auto& l : links) drop(l);
        links.clear();
      }
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const auto& l : links)
        for (int fd : l) fds.push_back({fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), 20) <= 0) continue;
      std::vector<bool> dead(links.size(), false);
      for (size_t i = 0; i < links.size(); ++i)
        for (int side = 0; side < 2; ++side) {
          if (!(fds[1 + 2 * i + static_cast<size_t>(side)].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          char chunk[65536];
          const ssize_t n = read(links[i][side], chunk, sizeof chunk);
          if (n <= 0 || !WriteAll(links[i][1 - side], chunk, n)) dead[i] = true;
        }
      for (size_t i = links.size(); i-- > 0;)
        if (dead[i]) {
          drop(links[i]);
          links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
        }
      if (fds[0].revents & POLLIN) {
        const int game = accept(listener_, nullptr, nullptr);
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in to = Loopback(serverPort_);
        if (game >= 0 && connect(server, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
          links.push_back({game, server});
        else
          drop({game, server});
      }
    }
    for (const auto& l : links) drop(l);
  }

  int serverPort_, listener_ = -1, port_ = 0;
  std::atomic<bool> stop_{false}, cut_{false};
  std::thread thread_;
};

// The guest's connection cut mid-song: its run goes on solo for a moment while the game gets back to
// its seat, within the time the server keeps it, and then plays on in the battle. Its whole score
// reaches the host, and as both bots hit every tile the battle is a draw.
TEST_F(BattleEndToEnd, AGuestWhoseConnectionDropsGetsBackToItsSeatAndPlaysOn) {
  const std::string url = StartServer();
  ASSERT_FALSE(url.empty());
  CuttableHop hop(std::stoi(url.substr(url.rfind(':') + 1)));
  ASSERT_GT(hop.port(), 0);
  auto host = Game("owner", {"--battle", url, "--battle-create", "--song", "kr_twinkle"});
  auto line = host->ReadLine(30);
  ASSERT_TRUE(line);
  const std::string code = nlohmann::json::parse(*line)["invite"];
  auto guest = Game("guest", {"--battle", "ws://127.0.0.1:" + std::to_string(hop.port()), "--battle-join", code});
  ASSERT_TRUE(WaitForText(work_ / "guest.log", "Battle: the run started", 60));
  sleep(5);
  hop.Cut();
  EXPECT_TRUE(WaitForText(work_ / "guest.log", "after the connection dropped", 20)) << ReadText(work_ / "guest.log");
  ASSERT_EQ(guest->Wait(120), 0);
  ASSERT_EQ(host->Wait(60), 0);
  const auto a = ReadJson(work_ / "owner.json"), b = ReadJson(work_ / "guest.json");
  ASSERT_TRUE(a.contains("battle") && b.contains("battle"));
  const auto &ba = a["battle"], &bb = b["battle"];
  EXPECT_NE(ReadText(work_ / "guest.log").find("Battle: connection lost"), std::string::npos) << "the cut was seen";
  EXPECT_EQ(bb["reconnects"], 1);
  EXPECT_FALSE(bb["connectionLost"].get<bool>());
  EXPECT_TRUE(b["allTilesHit"].get<bool>()) << "the run went on through the cut";
  ASSERT_EQ(ba["players"].size(), 2u);
  EXPECT_EQ(bb["players"], ba["players"]);
  for (const auto& p : ba["players"]) EXPECT_EQ(p["score"], b["score"]) << "the host saw the guest's whole score";
  EXPECT_TRUE(ba["won"].is_null() && bb["won"].is_null()) << "a draw: the seat was kept";
  std::vector<std::string> heard;
  for (const auto& l : ba["chat"]) heard.push_back(l["kind"]);
  EXPECT_NE(std::find(heard.begin(), heard.end(), "dropped"), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "rejoined"), heard.end());
}

// A player with a friend on the room screen: claims the day's reward, says hello, sends an emotion
// and only then marks ready; the friend (autoplay, ready at once) hears it all through the server.
TEST_F(BattleEndToEnd, TheRoomsChatTravelsAndTheOwnerStartsWhenReady) {
  const std::string url = StartServer();
  ASSERT_FALSE(url.empty());
  // Canvas points: the daily reward's Claim, the room's chat field, its heart, its Ready.
  std::ofstream(work_ / "owner.txt") << "2.50 touch down 0 320 1428\n2.55 touch up 0\n"
                                        "9.00 touch down 0 400 1620\n9.05 touch up 0\n"
                                        "9.30 text Hello there\n9.50 key down Return\n9.55 key up Return\n"
                                        "10.00 touch down 0 350 1510\n10.05 touch up 0\n"
                                        "11.00 touch down 0 540 1050\n11.05 touch up 0\n";
  auto owner = Game("owner", {"--battle", url, "--battle-create", "--song", "kr_twinkle", "--input-script",
                              (work_ / "owner.txt").string()},
                    {}, false);
  auto line = owner->ReadLine(30);
  ASSERT_TRUE(line);
  auto guest = Game("guest", {"--battle", url, "--battle-join", nlohmann::json::parse(*line)["invite"]});
  ASSERT_EQ(guest->Wait(180), 0);
  ASSERT_EQ(owner->Wait(60), 0);
  const auto a = ReadJson(work_ / "owner.json"), b = ReadJson(work_ / "guest.json");
  ASSERT_TRUE(a.contains("battle") && b.contains("battle")) << a << b;
  auto said = [](const nlohmann::json& chat, const std::string& kind, const std::string& text = {}) {
    std::string who;
    for (const auto& l : chat)
      if (l["kind"] == kind && (text.empty() || l["text"] == text)) who = l["who"];
    return who;
  };
  const auto& heard = b["battle"]["chat"];
  const std::string ownerName = said(heard, "said", "Hello there");
  ASSERT_FALSE(ownerName.empty()) << "the words said in the room reached the friend: " << heard;
  EXPECT_EQ(said(heard, "emotion", "heart"), ownerName) << heard;
  EXPECT_EQ(said(heard, "ready"), ownerName) << "the owner's ready mark came after the words: " << heard;
  const auto& seen = a["battle"]["chat"];
  EXPECT_FALSE(said(seen, "joined").empty()) << seen;
  EXPECT_EQ(said(seen, "ready"), said(seen, "joined")) << "the friend was ready at once: " << seen;
  EXPECT_EQ(said(seen, "said", "Hello there"), ownerName) << "the owner's own words came back through the room";
  // Nobody played the owner's tiles: the friend won.
  EXPECT_EQ(b["battle"]["won"], true);
  EXPECT_EQ(a["battle"]["won"], false);
}

// Over wss:// with a server whose certificate (made here by openssl) chains to no system root: the
// players who trust its CA file race by invitation code; a game that does not trust it, or that
// reaches the server by a name the certificate is not made out to, is refused with the reason.
TEST_F(BattleEndToEnd, WssPlayersTrustingTheServersCaRaceOthersAreRefused) {
  const std::string cert = (work_ / "cert.pem").string(), key = (work_ / "key.pem").string();
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                           "subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert + "' 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate";
  const std::string plain = StartServer({"--tls-cert", cert, "--tls-key", key});
  ASSERT_FALSE(plain.empty()) << "the server did not start";
  const std::string port = plain.substr(plain.rfind(':') + 1);
  const std::string url = "wss://127.0.0.1:" + port;

  struct Refused {
    std::string name, url;
    std::vector<std::string> ca;
    std::string why;
  };
  for (const Refused& r : std::vector<Refused>{
           {"untrusting", url, {}, "the server's certificate is not trusted"},
           {"wrong-name", "wss://localhost:" + port, {"--battle-ca", cert}, "not made out to localhost"},
       }) {
    std::vector<std::string> args{"--battle", r.url, "--battle-create", "--song", "kr_twinkle"};
    args.insert(args.end(), r.ca.begin(), r.ca.end());
    auto game = Game(r.name, args);
    EXPECT_EQ(game->Wait(60), 1) << r.name;
    const std::string err = ReadText(work_ / (r.name + ".err"));
    EXPECT_NE(err.find(r.why), std::string::npos) << r.name << ": " << err;
  }

  auto owner = Game("owner", {"--battle", url, "--battle-ca", cert, "--battle-create", "--song", "kr_twinkle"});
  auto line = owner->ReadLine(30);
  ASSERT_TRUE(line) << "no invitation code over wss://: " << ReadText(work_ / "owner.err");
  auto guest = Game("guest", {"--battle", url, "--battle-ca", cert, "--battle-join",
                              nlohmann::json::parse(*line, nullptr, false).value("invite", std::string())});
  ASSERT_EQ(owner->Wait(180), 0) << ReadText(work_ / "owner.err");
  ASSERT_EQ(guest->Wait(60), 0) << ReadText(work_ / "guest.err");
  const auto a = ReadJson(work_ / "owner.json"), b = ReadJson(work_ / "guest.json");
  ASSERT_TRUE(a.contains("battle") && b.contains("battle"));
  EXPECT_EQ(a["battle"]["room"], b["battle"]["room"]);
  EXPECT_EQ(a["battle"]["players"].size(), 2u);
  EXPECT_GT(a["battle"]["liveUpdates"].get<int>(), 100) << "live scores travelled over TLS";
  EXPECT_FALSE(b["battle"]["connectionLost"].get<bool>());
}

}  // namespace
