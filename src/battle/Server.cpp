#include "battle/Server.h"

#include "battle/RedisDirectory.h"
#include "battle/RequestBudget.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

namespace Vellora::KeyRush::Battle {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

namespace {

// "song=1010&x=y" -> 1010
int32_t SongFromTarget(std::string_view target) {
  const size_t q = target.find('?');
  if (q == std::string_view::npos) return 0;
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (pair.starts_with("song=")) return std::atoi(std::string(pair.substr(5)).c_str());
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return 0;
}

// KEYRUSH_BATTLE_CAPTURE=DIR: the first messages of each kind that pass through the server, one
// file each (DIR/<kind>-<request type or message>-<n>.bin), as seeds for the frame fuzzer.
class Capture {
 public:
  explicit Capture(const char* dir) : dir_(dir && *dir ? dir : "") {}
  void Keep(const std::string& bytes) {
    if (dir_.empty() || bytes.empty()) return;
    const DecodeResult d = DecodeFrame(bytes);
    std::string what = "bad";
    if (d.frame && d.frame->kind == Kind::Request) what = "request-" + std::to_string(d.frame->request.type());
    if (d.frame && d.frame->kind == Kind::Response) what = "response-" + std::to_string(d.frame->response.result_code());
    if (d.frame && d.frame->kind == Kind::Emit) {
      std::vector<const google::protobuf::FieldDescriptor*> set;
      d.frame->emit.GetReflection()->ListFields(d.frame->emit, &set);
      what = "emit-" + (set.empty() ? std::string("empty") : set.front()->name());
    }
    std::lock_guard lock(mutex_);
    int& n = counts_[what];
    if (n >= kPerKind) return;
    std::ofstream(dir_ + "/" + what + "-" + std::to_string(n++) + ".bin", std::ios::binary) << bytes;
  }

 private:
  static constexpr int kPerKind = 3;
  std::string dir_;
  std::mutex mutex_;
  std::map<std::string, int> counts_;
};

// A strand of the io threads, with one timer for the wake its owner asks for.
class AsioStrand : public Strand {
 public:
  explicit AsioStrand(asio::io_context& io) : impl_(std::make_shared<Impl>(io)) {}
  ~AsioStrand() override { impl_->timer.cancel(); }
  void Post(std::function<void()> work) override { asio::post(impl_->strand, std::move(work)); }
  // On this strand.
  void WakeAt(int64_t atMs, std::function<void()> wake) override {
    if (atMs >= impl_->armedForMs) return;
    impl_->armedForMs = atMs;
    impl_->timer.expires_after(std::chrono::milliseconds(std::max<int64_t>(0, atMs - UnixMs())));
    impl_->timer.async_wait([weak = std::weak_ptr<Impl>(impl_), wake = std::move(wake)](beast::error_code ec) {
      auto impl = weak.lock();
      if (ec || !impl) return;  // re-armed for a sooner wake, or its owner is gone
      impl->armedForMs = std::numeric_limits<int64_t>::max();
      wake();
    });
  }
  asio::strand<asio::io_context::executor_type>& strand() { return impl_->strand; }

 private:
  struct Impl {
    explicit Impl(asio::io_context& io) : strand(asio::make_strand(io)), timer(strand) {}
    asio::strand<asio::io_context::executor_type> strand;
    asio::steady_timer timer;
    int64_t armedForMs = std::numeric_limits<int64_t>::max();
  };
  std::shared_ptr<Impl> impl_;
};

}  // namespace

// What the hub's side keeps of a player's connection, whatever carries it.
class Session : public std::enable_shared_from_this<Session>, public Peer {
 public:
  virtual void Ping() = 0;
  std::shared_ptr<Peer> Keep() override { return shared_from_this(); }
};

// The io threads carry every connection, each on a strand of its own. The hub (connections,
// codes, the queue, rooms being formed), its timer and the session list live on one more strand,
// and every room in play on a strand of its own, so neither needs locks.
struct Server::State {
  ServerOptions options;
  asio::io_context io{std::max(1, options.threads)};
  AsioStrand hubStrand{io};
  tcp::acceptor acceptor{asio::make_strand(io)};
  asio::signal_set signals{hubStrand.strand(), SIGTERM, SIGINT};
  asio::steady_timer tick{hubStrand.strand()};
  std::optional<asio::ssl::context> tls;  // set: every connection speaks TLS (wss://, https://)
  Capture capture{std::getenv("KEYRUSH_BATTLE_CAPTURE")};
  Metrics metrics;
  std::unique_ptr<Directory> directory;  // declared before the hub, which uses it to the end
  Hub hub;
  std::set<std::shared_ptr<Session>> sessions;
  bool stopping = false;
  int64_t stopStartedMs = 0;

  explicit State(ServerOptions o)
      : options(std::move(o)), hub(WithStrands(options.hub), TokenSigner(options.tokenKey), metrics) {}
  HubOptions WithStrands(HubOptions h) {
    h.hubStrand = &hubStrand;
    h.roomStrands = [this] { return std::make_unique<AsioStrand>(io); };
    return h;
  }
  template <class F>
  void OnHub(F&& f) {
    asio::post(hubStrand.strand(), std::forward<F>(f));
  }
  void Accept();
  void Tick();
  void BeginStop();
};

// One player's WebSocket. Its socket work runs on its own strand; what the hub or a room calls
// (Send, Answer, Route, Close, Ping) is posted there. Its requests are handled one at a time, in the
// order they came: each goes to the room in play the connection is routed to when it is about that
// room, else to the hub, and the next goes once the answer is back.
// `Stream` is a TCP stream, or a TLS stream over one.
template <class Stream>
class SocketSession : public Session {
 public:
  SocketSession(Server::State& s, Stream stream)
      : s_(s), ws_(std::move(stream)), budget_(s.options.hub.requestsPerSecond, UnixMs()) {}

  void Start(http::request<http::string_body> upgrade) {
    ws_.read_message_max(kMaxMessageBytes);
    ws_.binary(true);
    ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(10), std::chrono::milliseconds(kDropAfterMs), false});
    auto bearer = upgrade[http::field::authorization];
    if (bearer.starts_with("Bearer ")) info_.token = std::string(bearer.substr(7));
    info_.songId = SongFromTarget(upgrade.target());
    ws_.control_callback([self = std::weak_ptr<SocketSession>(Self())](websocket::frame_type kind, beast::string_view) {
      if (auto s = self.lock(); s && kind == websocket::frame_type::pong && s->pingSentMs_)
        s->rttMs_ = static_cast<int>(SteadyMs() - s->pingSentMs_);
    });
    ws_.async_accept(upgrade, [self = Self()](beast::error_code ec) {
      if (ec) return self->Gone();
      self->open_ = true;
      self->s_.OnHub([self] {
        self->s_.sessions.insert(std::static_pointer_cast<Session>(self));
        self->hubOpen_ = true;
        self->s_.hub.Connected(*self, self->info_, UnixMs());
      });
      self->Read();
    });
  }

  void Send(std::shared_ptr<const std::string> frame) override {
    asio::post(ws_.get_executor(), [self = Self(), frame = std::move(frame)]() mutable { self->Queue(std::move(frame)); });
  }
  void Answer(std::shared_ptr<const std::string> frame) override {
    asio::post(ws_.get_executor(), [self = Self(), frame = std::move(frame)]() mutable {
      self->Queue(std::move(frame));
      self->inFlight_ = false;
      self->Dispatch();
    });
  }
  void Route(std::shared_ptr<RoomCell> room, const std::string& userId) override {
    asio::post(ws_.get_executor(), [self = Self(), room = std::move(room), userId] {
      self->room_ = room;
      self->userId_ = userId;
    });
  }
  // On the hub's strand: the hub forgets the connection now, the socket closes on its own strand.
  void Close(const std::string& why) override {
    if (!hubOpen_) return;
    hubOpen_ = false;
    s_.hub.Disconnected(*this, UnixMs());
    asio::post(ws_.get_executor(), [self = Self(), why] { self->CloseSocket(why); });
  }
  int RoundTripMs() const override { return rttMs_; }
  void Ping() override {
    asio::post(ws_.get_executor(), [self = Self()] {
      if (!self->open_ || self->pinging_) return;
      self->pinging_ = true;
      self->pingSentMs_ = SteadyMs();
      self->ws_.async_ping({}, [self](beast::error_code) { self->pinging_ = false; });
    });
  }

 private:
  std::shared_ptr<SocketSession> Self() { return std::static_pointer_cast<SocketSession>(shared_from_this()); }

  // Nothing more is queued; what is queued goes out, then the close.
  void CloseSocket(const std::string& why) {
    if (!open_) return;
    open_ = false;
    closeWhy_ = why;
    if (queue_.empty()) SendClose();
  }
  void SendClose() {
    ws_.async_close(websocket::close_reason(websocket::close_code::policy_error, *closeWhy_),
                    [self = Self()](beast::error_code) { self->Gone(); });
  }

  // The hub forgets this connection and the socket closes.
  void Drop(const char* why) {
    s_.OnHub([self = Self()] {
      if (!self->hubOpen_) return;
      self->hubOpen_ = false;
      self->s_.hub.Disconnected(*self, UnixMs());
    });
    CloseSocket(why);
  }

  void Read() {
    ws_.async_read(buffer_, [self = Self()](beast::error_code ec, size_t) {
      if (ec) {
        if (ec == websocket::error::message_too_big) self->Refuse("message over 64 KiB");
        return self->Gone();
      }
      const std::string bytes = beast::buffers_to_string(self->buffer_.data());
      self->s_.capture.Keep(bytes);
      DecodeResult d = DecodeFrame(bytes);
      self->buffer_.consume(self->buffer_.size());
      if (!d.frame || d.frame->kind != Kind::Request) {
        self->Refuse(d.frame ? "not a request" : DescribeDecodeError(d.error));
        return self->Drop("bad message");
      }
      const RequestBudget::Verdict verdict = self->budget_.Take(UnixMs());
      if (verdict == RequestBudget::Verdict::Refused) ++self->s_.metrics.rateLimited;
      self->pending_.push_back({std::move(d.frame->request), verdict});
      self->Dispatch();
      // Far over the rate: what came before is answered, then the connection goes.
      if (verdict != RequestBudget::Verdict::Close) self->Read();
    });
  }

  // The next request, once the one before is answered.
  void Dispatch() {
    while (!inFlight_ && !pending_.empty() && open_) {
      Pending next = std::move(pending_.front());
      pending_.pop_front();
      if (next.verdict == RequestBudget::Verdict::Close) {
        std::fprintf(stderr, "keyrush-battle: closed the connection of %s: far over the request rate\n",
                     userId_.empty() ? "a player" : userId_.c_str());
        pending_.clear();
        return Drop("rate limit");
      }
      if (next.verdict == RequestBudget::Verdict::Refused) {
        pb::GeneralResponse r = ResultOnly(ResultCode::RateLimited);
        r.set_time_server(UnixMs());
        Queue(std::make_shared<const std::string>(EncodeResponse(r)));
        continue;
      }
      inFlight_ = true;
      const pb::GeneralRequest& r = next.request;
      const auto type = static_cast<RequestType>(r.type());
      const bool roomsOwn = room_ && AnsweredByTheRoom(type) &&
                            (type != RequestType::GetRoomInfo || r.rq_get_room_info().room_id() == room_->id());
      if (roomsOwn) {
        room_->Post([room = room_, self = Self(), userId = userId_, request = std::move(next.request)] {
          room->Request(*self, userId, request, UnixMs());
        });
      } else {
        s_.OnHub([self = Self(), request = std::move(next.request)] {
          if (self->hubOpen_) self->s_.hub.Request(*self, request, UnixMs());
        });
      }
    }
  }

  void Refuse(const char* why) {
    std::fprintf(stderr, "keyrush-battle: closed a connection: %s\n", why);
    ++s_.metrics.badFrames;
  }

  void Queue(std::shared_ptr<const std::string> frame) {
    if (!open_) return;
    s_.capture.Keep(*frame);
    queue_.push_back(std::move(frame));
    if (queue_.size() == 1) Write();
  }

  void Write() {
    ws_.async_write(asio::buffer(*queue_.front()), [self = Self()](beast::error_code ec, size_t) {
      if (ec) return self->Gone();
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->Write();
      else if (self->closeWhy_) self->SendClose();
    });
  }

  void Gone() {
    open_ = false;
    queue_.clear();
    pending_.clear();
    room_.reset();
    s_.OnHub([self = Self()] {
      if (self->hubOpen_) {
        self->hubOpen_ = false;
        self->s_.hub.Disconnected(*self, UnixMs());
      }
      self->s_.sessions.erase(std::static_pointer_cast<Session>(self));
    });
  }

  struct Pending {
    pb::GeneralRequest request;
    RequestBudget::Verdict verdict = RequestBudget::Verdict::Allowed;
  };

  Server::State& s_;
  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  Hub::ConnectInfo info_;
  // The socket's strand:
  bool open_ = false;       // the WebSocket is up
  std::optional<std::string> closeWhy_;  // set: closing once the queue is out
  RequestBudget budget_;
  std::deque<Pending> pending_;
  bool inFlight_ = false;   // a request is with the hub or the room, not yet answered
  std::shared_ptr<RoomCell> room_;  // the room in play this connection's room requests go to
  std::string userId_;
  // The hub's strand:
  bool hubOpen_ = false;  // the hub knows this connection
  double pingSentMs_ = 0;
  std::atomic<int> rttMs_{0};  // written on the socket's strand, read by the hub and the room
  bool pinging_ = false;
};

// One HTTP request: an upgrade becomes a Session, /healthz and /metrics are answered, anything else 404.
template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;
  HttpSession(Server::State& s, Stream stream) : s_(s), stream_(std::move(stream)) {}
  using State = Server::State;
  void Start() {
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(10));
    if constexpr (kTls) {
      stream_.async_handshake(asio::ssl::stream_base::server, [self = Self()](beast::error_code ec) {
        if (!ec) self->Read();
      });
    } else {
      Read();
    }
  }

 private:
  std::shared_ptr<HttpSession> Self() { return this->shared_from_this(); }

  void Read() {
    parser_.emplace();
    parser_->body_limit(8 * 1024);
    http::async_read(stream_, buffer_, *parser_, [self = Self()](beast::error_code ec, size_t) {
      if (ec) return;
      self->Handle(self->parser_->release());
    });
  }

  // What the answer needs of the hub is read on the hub's strand; the answer goes out on this one's.
  void Handle(http::request<http::string_body> req) {
    auto shared = std::make_shared<http::request<http::string_body>>(std::move(req));
    s_.OnHub([self = Self(), req = shared] {
      const std::string_view target(req->target().data(), req->target().size());
      const std::string_view path = target.substr(0, target.find('?'));
      State& s = self->s_;
      http::status status = http::status::not_found;
      std::string body = "not found\n";
      const char* type = "text/plain";
      if (websocket::is_upgrade(*req)) {
        if (path == kPath && !s.stopping)
          return asio::post(self->stream_.get_executor(), [self, req] { self->Upgrade(std::move(*req)); });
        body = "no battles here\n";
      } else if (req->method() == http::verb::get && path == "/healthz") {
        status = s.stopping ? http::status::service_unavailable : http::status::ok;
        body = std::string("{\"status\":\"") + (s.stopping ? "stopping" : "ok") + "\",\"rooms\":" +
               std::to_string(s.hub.RoomCount()) + ",\"redis\":\"" + s.directory->Health() + "\"" +
               (s.directory->Health() != "up" && s.directory->Health() != "none" ? ",\"alone\":true" : "") + "}\n";
        type = "application/json";
      } else if (req->method() == http::verb::get && path == "/metrics") {
        status = http::status::ok;
        body = s.metrics.Text(s.hub.ConnectionCount(), s.hub.RoomCount());
        type = "text/plain; version=0.0.4";
      }
      asio::post(self->stream_.get_executor(), [self, req, status, body = std::move(body), type]() mutable {
        self->Reply(*req, status, std::move(body), type);
      });
    });
  }

  void Upgrade(http::request<http::string_body> req) {
    beast::get_lowest_layer(stream_).expires_never();
    std::make_shared<SocketSession<Stream>>(s_, std::move(stream_))->Start(std::move(req));
  }

  void Reply(const http::request<http::string_body>& req, http::status status, std::string body,
             const char* type = "text/plain") {
    auto res = std::make_shared<http::response<http::string_body>>(status, req.version());
    res->set(http::field::content_type, type);
    res->keep_alive(false);
    res->body() = std::move(body);
    res->prepare_payload();
    http::async_write(stream_, *res, [self = Self(), res](beast::error_code, size_t) {
      if constexpr (kTls) {
        self->stream_.async_shutdown([self](beast::error_code) {});
      } else {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      }
    });
  }

  Server::State& s_;
  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

void Server::State::Accept() {
  // Each accepted socket gets a strand of its own on the io threads.
  acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor.is_open()) return;
    if (!ec) {
      // Small frames go out at once: a response and a relay back to back would otherwise wait
      // for the peer's delayed acknowledgement.
      socket.set_option(tcp::no_delay(true), ec);
      if (tls)
        std::make_shared<HttpSession<TlsStream>>(*this, TlsStream(std::move(socket), *tls))->Start();
      else
        std::make_shared<HttpSession<beast::tcp_stream>>(*this, beast::tcp_stream(std::move(socket)))->Start();
    }
    Accept();
  });
}

void Server::State::Tick() {
  // A fixed rhythm: the next tick counts from this one's deadline, not from when its work ended.
  const auto next = tick.expiry() + std::chrono::milliseconds(kSyncIntervalMs);
  tick.expires_at(std::max(next, asio::steady_timer::clock_type::now()));
  tick.async_wait([this](beast::error_code ec) {
    if (ec) return;
    const int64_t now = UnixMs();
    hub.Tick(now);
    // Each connection is pinged every two seconds to know its round trip.
    static_assert(2000 % kSyncIntervalMs == 0);
    if (now / kSyncIntervalMs % (2000 / kSyncIntervalMs) == 0)
      for (const auto& s : std::set<std::shared_ptr<Session>>(sessions)) s->Ping();
    if (stopping && (hub.Drained() || SteadyMs() - stopStartedMs > 10 * 60 * 1000)) {
      for (const auto& s : std::set<std::shared_ptr<Session>>(sessions)) s->Close("the server is stopping");
      // A moment for the close frames to go out.
      tick.expires_after(std::chrono::milliseconds(200));
      tick.async_wait([this](beast::error_code) { io.stop(); });
      return;
    }
    Tick();
  });
}

void Server::State::BeginStop() {
  if (stopping) return;
  stopping = true;
  stopStartedMs = SteadyMs();
  std::fprintf(stderr, "keyrush-battle: stopping: rooms in play finish first\n");
  asio::post(acceptor.get_executor(), [this] {
    beast::error_code ignored;
    acceptor.close(ignored);
  });
  hub.BeginShutdown();
}

Server::Server(ServerOptions options) : state_(std::make_unique<State>(std::move(options))) {}
Server::~Server() = default;

bool Server::Listen() {
  beast::error_code ec;
  const auto address = asio::ip::make_address(state_->options.bind, ec);
  if (ec) {
    std::fprintf(stderr, "keyrush-battle: --bind: not an address: %s\n", state_->options.bind.c_str());
    return false;
  }
  tcp::endpoint endpoint(address, state_->options.port);
  auto& a = state_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    std::fprintf(stderr, "keyrush-battle: cannot listen on %s:%u: %s\n", state_->options.bind.c_str(),
                 state_->options.port, ec.message().c_str());
    return false;
  }
  State& s = *state_;
  if (!s.options.tlsCert.empty()) {
    s.tls.emplace(asio::ssl::context::tls_server);
    s.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    s.tls->use_certificate_chain_file(s.options.tlsCert, ec);
    if (ec) {
      std::fprintf(stderr, "keyrush-battle: --tls-cert %s: %s\n", s.options.tlsCert.c_str(), ec.message().c_str());
      return false;
    }
    s.tls->use_private_key_file(s.options.tlsKey, asio::ssl::context::pem, ec);
    if (ec) {
      std::fprintf(stderr, "keyrush-battle: --tls-key %s: %s\n", s.options.tlsKey.c_str(), ec.message().c_str());
      return false;
    }
  }
  if (s.options.redis.empty()) {
    s.directory = std::make_unique<LoneDirectory>();  // for /healthz; the hub keeps its own
  } else {
    // A player's seat token must hold on whichever node it comes back to.
    if (s.options.tokenKey.empty()) {
      std::fprintf(stderr, "keyrush-battle: --redis needs a seat token key shared by every node "
                           "(--token-key-file or $KEYRUSH_BATTLE_TOKEN_KEY)\n");
      return false;
    }
    if (s.options.publicUrl.empty())
      s.options.publicUrl = std::string(s.tls ? "wss://" : "ws://") + s.options.bind + ":" + std::to_string(port()) + kPath;
    auto redis = std::make_unique<RedisDirectory>(s.options.redis, s.options.publicUrl,
                                                  TokenSigner(s.options.tokenKey).Fingerprint());
    if (redis->KeyRefused()) {
      std::fprintf(stderr, "keyrush-battle: not started: this node's --token-key-file differs from the other nodes'\n");
      return false;
    }
    s.directory = std::move(redis);
    s.hub.SetDirectory(*s.directory);
  }
  return true;
}

uint16_t Server::port() const { return state_->acceptor.local_endpoint().port(); }

void Server::Run() {
  State& s = *state_;
  s.signals.async_wait([&s](beast::error_code ec, int) {
    if (!ec) s.BeginStop();
  });
  s.OnHub([&s] {
    s.Accept();
    s.Tick();
  });
  std::vector<std::thread> more;
  for (int i = 1; i < std::max(1, s.options.threads); ++i) more.emplace_back([&s] { s.io.run(); });
  s.io.run();
  for (std::thread& t : more) t.join();
}

void Server::RequestStop() {
  state_->OnHub([s = state_.get()] { s->BeginStop(); });
}

}  // namespace Vellora::KeyRush::Battle
