/*
 * Plays the load: each room is a host and a guest on one io thread, and each player takes itself
 * from login to live updates by reacting to what the server sends. RunLoad stays on the caller's
 * thread, starts the rooms with a limit on setups in flight, opens the measuring window once every
 * player is playing, then stops them all and merges the per-thread figures. The two sides meet in
 * Shared, through atomics and a locked error text. Once started, a player is touched on its io
 * thread alone, so a room's two players read each other without locking.
 */
#include "LoadClients.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "protocol/BattleFraming.h"

namespace Vellora::KeyRush::BattleLoad {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace Vellora::KeyRush::Battle;

namespace {

double Ms(Clock::time_point t) { return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count(); }

// What one io thread gathers; read by the main thread only after the threads have stopped.
struct ThreadStats {
  std::vector<double> relayMs, wireMs;
  int64_t sent = 0, refused = 0;
};

// Outlives the io threads, since RunLoad joins them before it returns; players hold it by
// reference.
struct Shared {
  const LoadOptions& options;
  std::atomic<bool> measuring{false}, stopping{false};
  std::atomic<int> playing{0}, failed{0};
  std::mutex errorMutex;
  std::string firstError;
  // The text is stored before the count goes up, so RunLoad finds a reason whenever it sees a
  // failure; later failures leave the first text alone.
  void Fail(const std::string& why) {
    {
      std::lock_guard lock(errorMutex);
      if (firstError.empty()) firstError = why;
    }
    ++failed;
  }
};

// Handlers hold a shared_ptr to their player, so it lives as long as an operation is pending, even
// after RunLoad has dropped its own.
class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(asio::io_context& io, Shared& shared, ThreadStats& stats, std::string userId, bool host)
      : shared_(shared), stats_(stats), ws_(io), timer_(io), userId_(std::move(userId)), host_(host) {}

  std::shared_ptr<Player> opponent;  // set before either connects; a cycle broken at the end

  void Start(std::string code = {}) {
    code_ = std::move(code);
    const tcp::endpoint server(asio::ip::make_address("127.0.0.1"), shared_.options.port);
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(30));
    beast::get_lowest_layer(ws_).async_connect(server, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->Fail("connect: " + ec.message());
      // The 30 s limit is for connecting; left on, it would also cut off later reads and writes.
      beast::get_lowest_layer(self->ws_).expires_never();
      // Small frames go out at once instead of waiting to be merged, which would add to the
      // measured latency.
      beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true));
      self->ws_.async_handshake("127.0.0.1", kPath, [self](beast::error_code ec) {
        if (ec) return self->Fail("handshake: " + ec.message());
        self->ws_.binary(true);
        self->Read();
        pb::GeneralRequest login;
        login.set_type(static_cast<int32_t>(RequestType::Login));
        login.mutable_rq_login()->set_user_id(self->userId_);
        login.mutable_rq_login()->set_user_name(self->userId_);
        login.mutable_rq_login()->set_version_client(1);
        self->Send(login);
      });
    });
  }

  // Ends the connection without a goodbye: the server is killed right after.
  void Stop() {
    // Cancelling and closing make the pending handlers complete with an error, which releases the
    // references they hold to this player.
    timer_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    opponent.reset();
  }

 private:
  // Takes effect once per player: Stop makes the other pending operations fail too, and those
  // errors are consequences, not causes. During the planned shutdown nothing is recorded.
  void Fail(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    if (!shared_.stopping) shared_.Fail(userId_ + ": " + why);
    Stop();
  }

  // A stream takes one write at a time. The front of the outbox stays there until its write
  // completes, so a size of 1 after the push means nothing is being written; otherwise the running
  // chain in Write gets to it.
  void Send(const pb::GeneralRequest& request) {
    pending_.push_back(static_cast<RequestType>(request.type()));
    outbox_.push_back(std::make_shared<std::string>(EncodeRequest(request)));
    if (outbox_.size() == 1) Write();
  }
  void Write() {
    ws_.async_write(asio::buffer(*outbox_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Fail("write: " + ec.message());
      self->outbox_.pop_front();
      if (!self->outbox_.empty()) self->Write();
    });
  }

  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Fail("read: " + ec.message());
      // Taken before decoding, so that parsing is not part of the relay latency.
      const auto arrived = Clock::now();
      DecodeResult decoded = DecodeFrame(beast::buffers_to_string(self->buffer_.data()));
      self->buffer_.consume(self->buffer_.size());
      if (!decoded.frame) return self->Fail(std::string("bad frame: ") + DescribeDecodeError(decoded.error));
      if (decoded.frame->kind == Kind::Response) self->OnResponse(decoded.frame->response);
      if (decoded.frame->kind == Kind::Emit) self->OnEmit(decoded.frame->emit, arrived);
      if (!self->failed_) self->Read();
    });
  }

  // A response is matched to its request by order alone: the oldest entry of pending_ is taken as
  // the one answered.
  void OnResponse(const pb::GeneralResponse& r) {
    if (pending_.empty()) return Fail("a response to no request");
    const RequestType type = pending_.front();
    pending_.pop_front();
    if (r.result_code() != 0) {
      // A refused live update is a figure to report; any other refusal ends the player.
      if (type == RequestType::BroadcastBehavior) {
        if (shared_.measuring) ++stats_.refused;
        return;
      }
      return Fail("request " + std::to_string(static_cast<int>(type)) + " answered " + std::to_string(r.result_code()) +
                  " " + r.extra());
    }
    pb::GeneralRequest next;
    if (type == RequestType::Login && host_) {
      next.set_type(static_cast<int32_t>(RequestType::CreateRoomInvite));
      next.mutable_rq_create_room_invite();
    } else if (type == RequestType::Login) {
      next.set_type(static_cast<int32_t>(RequestType::JoinRoomInvite));
      next.mutable_rq_join_room_invite()->set_invited_code(code_);
    } else if (type == RequestType::CreateRoomInvite) {
      // The guest comes once the room and its code exist.
      opponent->Start(r.rs_create_room_invite().invited_code());
    }
    if (type == RequestType::CreateRoomInvite || type == RequestType::JoinRoomInvite) {
      next.set_type(static_cast<int32_t>(RequestType::PlayerReadySyncToPlay));
      next.mutable_rq_pla_rd_sync_to_play()->set_total_node(100000);
    }
    if (next.type() != 0) Send(next);
  }

  void OnEmit(const pb::GeneralEmitFromServer& e, Clock::time_point arrived) {
    if (e.has_an_room_move_to_gplay()) {
      pb::GeneralRequest loaded;
      loaded.set_type(static_cast<int32_t>(RequestType::ChangeRoomToGameplay));
      Send(loaded);
    }
    // The guard keeps a repeated announcement from starting a second timer chain.
    if (e.has_an_room_ready_to_play() && !playing_) {
      playing_ = true;
      startUnixMs_ = e.an_room_ready_to_play().time_server();
      ++shared_.playing;
      // As the game does: one update as the song time crosses each 100 ms mark from the common
      // start, so both players of a room send together (rooms differ in phase by their start).
      const double untilStartMs = static_cast<double>(startUnixMs_) - UnixMsPrecise();
      // The server's wall-clock start becomes a steady-clock time: a start 250 ms ahead gives now
      // plus 250,000 microseconds.
      next_ = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(untilStartMs * 1000));
      Tick();
    }
    if (e.has_an_sync_behavior_room() && shared_.measuring && opponent) {
      const auto& an = e.an_sync_behavior_room();
      for (const pb::DataPlayerInfor& p : an.new_sync_data()) {
        if (p.user_id() != opponent->userId_) continue;
        // Score 70 lies in slot 6 of 64 until update 134 takes it over; the test on seq tells the
        // two apart.
        const Stamp& s = opponent->stamps_[static_cast<size_t>(p.score()) % opponent->stamps_.size()];
        if (s.seq != p.score()) continue;  // too old to still be held
        stats_.relayMs.push_back(Ms(arrived) - Ms(s.sent));
        // The two processes' wall clocks can be compared because the server is on this machine.
        stats_.wireMs.push_back(UnixMsPrecise() - static_cast<double>(an.time_server()));
      }
    }
  }

  // At each mark: the cumulative state so far. The score doubles as the update's number.
  void Tick() {
    timer_.expires_at(next_);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->failed_) return;
      // The next mark is counted from the last mark, not from now, so delays do not add up; a late
      // timer catches up with updates close together.
      self->next_ += std::chrono::milliseconds(kSyncIntervalMs);
      const int32_t seq = ++self->seq_;
      pb::GeneralRequest live;
      live.set_type(static_cast<int32_t>(RequestType::BroadcastBehavior));
      pb::DataSyncContent& s = *live.mutable_rq_broadcast_behavior()->mutable_sync_data();
      s.set_time((seq - 1) * kSyncIntervalMs);
      s.set_score(seq);
      s.set_perfect(seq);
      s.set_combo(seq);
      s.set_game_status(static_cast<int32_t>(GameStatus::Playing));
      // Stamped ahead of Send, so time spent in the outbox counts as latency.
      self->stamps_[static_cast<size_t>(seq) % self->stamps_.size()] = {seq, Clock::now()};
      self->Send(live);
      if (self->shared_.measuring) ++self->stats_.sent;
      self->Tick();
    });
  }

  struct Stamp {
    int32_t seq = 0;
    Clock::time_point sent;
  };

  Shared& shared_;
  ThreadStats& stats_;
  websocket::stream<beast::tcp_stream> ws_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<std::string>> outbox_;
  std::deque<RequestType> pending_;
  std::string userId_, code_;
  bool host_ = false, playing_ = false, failed_ = false;
  int64_t startUnixMs_ = 0;
  int32_t seq_ = 0;
  Clock::time_point next_;
  std::array<Stamp, 64> stamps_{};
};

void SleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

}  // namespace

// Takes a copy because nth_element reorders it. Five values at p = 0.5 give index 2, the third
// smallest; p = 1 would give index 5 and is held to 4. No values give -1.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  const size_t k = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

LoadResult RunLoad(const LoadOptions& options) {
  Shared shared{options};
  const int threads = std::max(1, options.threads);
  std::vector<std::unique_ptr<asio::io_context>> ios;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::vector<ThreadStats> stats(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    ios.push_back(std::make_unique<asio::io_context>(1));
    // Without a guard run() would return at once, as no player exists yet.
    work.push_back(asio::make_work_guard(*ios.back()));
  }
  std::vector<std::thread> runners;
  // Started after ios is complete, since each thread refers to an element of it.
  for (auto& io : ios) runners.emplace_back([&io] { io->run(); });

  LoadResult result;
  std::vector<std::shared_ptr<Player>> players;
  const auto setupStart = Clock::now();
  const auto setupDeadline = setupStart + std::chrono::seconds(120);
  // With setupsInFlight at 50, say, room 60 waits while 20 players are playing (60 - 10 = 50) and
  // starts at 22. A failure ends the loop.
  for (int room = 0; room < options.rooms && shared.failed == 0; ++room) {
    // Room setups in flight are rooms started and not yet playing (two players each).
    while (room - shared.playing / 2 - shared.failed >= options.setupsInFlight && shared.failed == 0 &&
           Clock::now() < setupDeadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const size_t t = static_cast<size_t>(room % threads);
    auto host = std::make_shared<Player>(*ios[t], shared, stats[t], "load-" + std::to_string(room) + "-a", true);
    auto guest = std::make_shared<Player>(*ios[t], shared, stats[t], "load-" + std::to_string(room) + "-b", false);
    host->opponent = guest;
    guest->opponent = host;
    players.push_back(host);
    players.push_back(guest);
    asio::post(*ios[t], [host] { host->Start(); });
  }
  while (shared.playing < 2 * options.rooms && shared.failed == 0 && Clock::now() < setupDeadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  result.setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();
  result.roomsPlaying = shared.playing / 2;

  if (shared.playing == 2 * options.rooms) {
    SleepSeconds(options.warmupSeconds);
    if (options.onWindowStart) options.onWindowStart();
    const auto windowStart = Clock::now();
    shared.measuring = true;
    SleepSeconds(options.measureSeconds);
    shared.measuring = false;
    // The real length of the window, which a sleep may stretch beyond measureSeconds. Both
    // callbacks run outside it, so their own duration is not counted.
    result.measuredSeconds = std::chrono::duration<double>(Clock::now() - windowStart).count();
    if (options.onWindowEnd) options.onWindowEnd();
  } else {
    std::lock_guard lock(shared.errorMutex);
    result.error = shared.firstError.empty()
                       ? "only " + std::to_string(result.roomsPlaying) + " of " + std::to_string(options.rooms) +
                             " rooms started within 120 s"
                       : shared.firstError;
  }

  // Set before any Stop, so errors from closing the sockets are not recorded as failures.
  shared.stopping = true;
  // Players lie in pairs, so i / 2 is the room: players 10 and 11 are room 5, which with 4 threads
  // is context 1, the one they were made on.
  for (size_t i = 0; i < players.size(); ++i)
    asio::post(*ios[(i / 2) % ios.size()], [p = players[i]] { p->Stop(); });
  players.clear();
  // With every socket closed and timer cancelled, the threads run out of work and return.
  work.clear();
  for (auto& r : runners) r.join();
  for (ThreadStats& s : stats) {
    result.relayMs.insert(result.relayMs.end(), s.relayMs.begin(), s.relayMs.end());
    result.wireMs.insert(result.wireMs.end(), s.wireMs.begin(), s.wireMs.end());
    result.updatesSent += s.sent;
    result.updatesRefused += s.refused;
  }
  return result;
}

}  // namespace Vellora::KeyRush::BattleLoad
