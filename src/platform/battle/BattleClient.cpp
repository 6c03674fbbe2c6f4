/*
 * Runs a WebSocket session as a chain of asynchronous steps on one io thread: resolve, connect,
 * TLS if asked for, the WebSocket handshake, then a read loop, a write queue and a ping timer side
 * by side. The public methods post closures to that thread, so the session state needs no lock;
 * the clock estimate is also read from outside and sits behind clockMutex. Responses are matched
 * to requests by order alone, through `pending`. Failures meet in Io::Fail, which ends the session
 * once. Callbacks reach the game through ToGame, which drops them when the client is gone.
 */
#include "platform/battle/BattleClient.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

namespace Vellora::KeyRush::Battle {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// The first clock samples go out quickly, one after another; then one ping every interval.
constexpr int kClockSampleGapMs = 25;

}  // namespace

std::optional<ServerAddress> ParseServerUrl(const std::string& url) {
  ServerAddress a;
  a.tls = std::string_view(url).starts_with("wss://");
  const std::string_view scheme = a.tls ? "wss://" : "ws://";
  if (!std::string_view(url).starts_with(scheme)) return std::nullopt;
  std::string rest = url.substr(scheme.size());
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    a.path = rest.substr(slash);
    rest.resize(slash);
  }
  // An IPv6 address is full of colons, so its brackets must be handled before the search for a
  // port colon.
  if (!rest.empty() && rest.front() == '[') {  // [v6 address]:port
    const size_t close = rest.find(']');
    if (close == std::string::npos) return std::nullopt;
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') return std::nullopt;
      a.port = rest.substr(close + 2);
    }
    rest = rest.substr(1, close - 1);
  } else if (const size_t colon = rest.rfind(':'); colon != std::string::npos) {
    a.port = rest.substr(colon + 1);
    rest.resize(colon);
    // "host:" is refused, while "host" without a colon gets the default port below.
    if (a.port.empty()) return std::nullopt;
  }
  if (a.port.empty()) a.port = std::to_string(kDefaultPort);
  if (rest.empty() || a.port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  a.host = rest;
  return a;
}

// The session itself, held by shared_ptr so that asynchronous handlers can keep it alive through
// shared_from_this. Apart from the clock fields, its state is touched on the io thread once the
// session runs.
struct BattleClient::Io : std::enable_shared_from_this<BattleClient::Io> {
  struct Pending {
    int32_t type = 0;
    OnResponse onResponse;
    double sentSteadyMs = 0;
    double sentUnixMs = 0;
  };

  Post post;
  // Game-thread callbacks live on the client; this flag tells posted work whether it still does.
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
  BattleClient* owner = nullptr;

  using PlainWs = websocket::stream<beast::tcp_stream>;
  using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

  asio::io_context io;
  // Keeps io.run() from returning while nothing is queued, such as between the constructor and
  // Connect.
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  tcp::resolver resolver{io};
  ssl::context tlsContext{ssl::context::tls_client};
  // One session for both schemes: the stream is chosen when the address is known.
  std::variant<std::monostate, PlainWs, TlsWs> ws;
  asio::steady_timer pingTimer{io};
  beast::flat_buffer buffer;
  // Frames to send; the front one is being written and must stay in place until that write
  // completes.
  std::deque<std::shared_ptr<std::string>> outbox;
  // Requests awaiting their response, in the order they were sent.
  std::deque<Pending> pending;
  // Requests made before the handshake finished; Handshake sends them once the connection is open.
  std::deque<std::pair<std::string, OnResponse>> beforeOpen;
  ServerAddress address;
  std::string caFile;
  std::string token;
  int32_t songId = 0;
  bool open = false, closed = false;
  bool wrongName = false;  // the TLS handshake failed on the certificate's name
  double lastHeardMs = 0;
  int pingsSent = 0;

  mutable std::mutex clockMutex;
  std::optional<double> offsetMs;
  int samples = 0;
  // Larger than a real round trip, so the first sample is taken as the best.
  double bestRtt = 1e9;

  std::thread thread;

  // Hands work to the game thread. The lambda holds its own copy of the `alive` pointer, so the
  // flag can still be read after the client and its Io are gone; `this` or `owner` inside the work
  // is used only when the flag is still true.
  void ToGame(std::function<void()> work) {
    post([alive = alive, work = std::move(work)] {
      if (*alive) work();
    });
  }

  // Runs `f` on the WebSocket stream, whichever it is (nothing before Start).
  template <class F>
  void OnWs(F&& f) {
    std::visit([&](auto& s) {
      if constexpr (!std::is_same_v<std::decay_t<decltype(s)>, std::monostate>) f(s);
    }, ws);
  }

  void CloseSocket() {
    OnWs([](auto& s) {
      beast::error_code ignored;
      beast::get_lowest_layer(s).socket().close(ignored);
    });
  }

  // Ends the session and reports the first reason only. Closing the socket makes the outstanding
  // operations complete with errors; their handlers call Fail again and stop at the `closed`
  // check.
  void Fail(const std::string& why) {
    if (closed) return;
    closed = true;
    open = false;
    pingTimer.cancel();
    CloseSocket();
    ToGame([this, why] {
      if (owner->onClosed) owner->onClosed(why);
    });
  }

  // TLS 1.2 or later; the server's certificate must chain to the system's roots or to the CA file.
  bool SetUpTls() {
    tlsContext.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                           ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    SSL_CTX_set_min_proto_version(tlsContext.native_handle(), TLS1_2_VERSION);
    beast::error_code ec;
    tlsContext.set_default_verify_paths(ec);
    if (!caFile.empty()) {
      // Adds to the default roots loaded above instead of replacing them.
      tlsContext.load_verify_file(caFile, ec);
      if (ec) {
        Fail("cannot read the battle CA file " + caFile + ": " + ec.message());
        return false;
      }
    }
    tlsContext.set_verify_mode(ssl::verify_peer);
    return true;
  }

  // The stream must be in `ws` before anything is connected, because OnWs silently does nothing on
  // an empty variant.
  void Start() {
    if (!address.tls) {
      ws.emplace<PlainWs>(io);
    } else {
      if (!SetUpTls()) return;
      ws.emplace<TlsWs>(io, tlsContext);
    }
    resolver.async_resolve(address.host, address.port, [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
      if (ec) return self->Fail("cannot find the server: " + ec.message());
      self->OnWs([&](auto& s) {
        // The five seconds start after the name is resolved and also cover the TLS handshake,
        // since the deadline stays until Handshake lifts it.
        beast::get_lowest_layer(s).expires_after(std::chrono::seconds(5));
        beast::get_lowest_layer(s).async_connect(results, [self](beast::error_code ec, const tcp::endpoint&) {
          if (ec) return self->Fail("cannot reach the server: " + ec.message());
          // A ping and a live update sent back to back must not wait for the server's delayed ack.
          self->OnWs([](auto& s) {
            beast::error_code ignored;
            beast::get_lowest_layer(s).socket().set_option(tcp::no_delay(true), ignored);
          });
          if (self->address.tls) return self->TlsHandshake();
          self->Handshake();
        });
      });
    });
  }

  void TlsHandshake() {
    auto& stream = std::get<TlsWs>(ws).next_layer();
    beast::error_code ec;
    // SNI carries names only, never an address literal.
    asio::ip::make_address(address.host, ec);
    if (ec) SSL_set_tlsext_host_name(stream.native_handle(), address.host.c_str());
    // Runs for the certificates of the chain in turn. A failure with `preverified` set means the
    // chain was accepted so far and the name was the problem, which `wrongName` records so that
    // the message can tell this from an untrusted chain.
    stream.set_verify_callback([this, check = ssl::host_name_verification(address.host)](bool preverified, ssl::verify_context& ctx) {
      const bool ok = check(preverified, ctx);
      if (preverified && !ok) wrongName = true;
      return ok;
    });
    stream.async_handshake(ssl::stream_base::client, [self = shared_from_this()](beast::error_code ec) {
      if (!ec) return self->Handshake();
      if (self->wrongName)
        return self->Fail("the server's certificate is not made out to " + self->address.host);
      // A certificate problem leaves its cause in the verify result; X509_V_OK here means that the
      // handshake failed for another reason.
      const long verdict = SSL_get_verify_result(std::get<TlsWs>(self->ws).next_layer().native_handle());
      if (verdict != X509_V_OK)
        return self->Fail(std::string("the server's certificate is not trusted (") + X509_verify_cert_error_string(verdict) +
                          "); for a server with a CA of its own, give its CA file (--battle-ca FILE)");
      self->Fail("the TLS handshake with the server failed: " + ec.message());
    });
  }

  void Handshake() {
    OnWs([this](auto& ws) { Handshake(ws); });
  }

  template <class Ws>
  void Handshake(Ws& ws) {
    // The WebSocket stream has timeouts of its own, and a deadline left on the TCP stream below
    // would cut a healthy session.
    beast::get_lowest_layer(ws).expires_never();
    // Five seconds for the handshake, then kDropAfterMs without traffic ends the connection. The
    // last value turns off Beast's own keep-alive pings, as SchedulePing sends the protocol's.
    ws.set_option(websocket::stream_base::timeout{std::chrono::seconds(5), std::chrono::milliseconds(kDropAfterMs), false});
    ws.read_message_max(kMaxMessageBytes);
    ws.binary(true);
    const std::string bearer = token.empty() ? std::string() : "Bearer " + token;
    ws.set_option(websocket::stream_base::decorator([bearer](websocket::request_type& req) {
      if (!bearer.empty()) req.set(beast::http::field::authorization, bearer);
    }));
    // Song 12 on the path "/battle" asks for "/battle?song=12"; song 0 adds nothing.
    std::string target = address.path + (songId ? "?song=" + std::to_string(songId) : "");
    ws.async_handshake(address.host + ":" + address.port, target, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->Fail("the server refused the connection: " + ec.message());
      // Must be set before the loop below: while `open` is false, Queue would put each request
      // back into beforeOpen and the loop would not end.
      self->open = true;
      self->lastHeardMs = SteadyMs();
      self->ToGame([self] {
        if (self->owner->onOpen) self->owner->onOpen();
      });
      self->Read();
      self->SchedulePing(0);
      while (!self->beforeOpen.empty()) {
        auto [bytes, cb] = std::move(self->beforeOpen.front());
        self->beforeOpen.pop_front();
        self->Queue(std::move(bytes), std::move(cb));
      }
    });
  }

  // Arms the timer for one ping, and its handler arms the next. Until kClockSamples pings have
  // gone out the gap is 25 ms, which fills the clock estimate quickly; after that it is
  // kPingIntervalMs.
  void SchedulePing(int afterMs) {
    pingTimer.expires_after(std::chrono::milliseconds(afterMs));
    pingTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
      // A cancelled timer arrives here with an error, and a closed session sends nothing more.
      if (ec || !self->open) return;
      if (SteadyMs() - self->lastHeardMs > kDropAfterMs) return self->Fail("connection lost");
      pb::GeneralRequest ping;
      ping.set_type(static_cast<int32_t>(RequestType::Ping));
      // Called for its effect: it marks the ping body as present, though it has no fields to fill.
      ping.mutable_rq_ping();
      self->Queue(EncodeRequest(ping), {});
      ++self->pingsSent;
      self->SchedulePing(self->pingsSent < kClockSamples ? kClockSampleGapMs : kPingIntervalMs);
    });
  }

  // On the io thread.
  void Queue(std::string bytes, OnResponse onResponse) {
    if (closed) return;
    if (!open) {
      beforeOpen.emplace_back(std::move(bytes), std::move(onResponse));
      return;
    }
    Pending p;
    pb::GeneralRequest peek;
    // The frame's first byte comes before the protobuf message and is skipped. The type is read
    // back so that Read can tell which responses answer a ping.
    peek.ParseFromArray(bytes.data() + 1, static_cast<int>(bytes.size() - 1));
    p.type = peek.type();
    p.onResponse = std::move(onResponse);
    // Taken when the request is queued, so time spent waiting behind other writes counts towards
    // the round trip. The steady clock measures that duration, the Unix clock is compared with the
    // server's.
    p.sentSteadyMs = SteadyMs();
    p.sentUnixMs = UnixMsPrecise();
    pending.push_back(std::move(p));
    outbox.push_back(std::make_shared<std::string>(std::move(bytes)));
    // Only one write may be in flight on the stream. A size of 1 means the queue was empty;
    // otherwise the running write's handler goes on to this frame.
    if (outbox.size() == 1) Write();
  }

  void Write() {
    OnWs([this](auto& ws) {
      ws.async_write(asio::buffer(*outbox.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
        if (ec) return self->Fail("connection lost: " + ec.message());
        self->outbox.pop_front();
        if (!self->outbox.empty()) self->Write();
      });
    });
  }

  void Read() {
    OnWs([this](auto& ws) { Read(ws); });
  }

  template <class Ws>
  void Read(Ws& ws) {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Fail(ec == websocket::error::closed ? "the server closed the connection" : "connection lost");
      // Both clocks are read before decoding, so that work does not lengthen the measured round
      // trip.
      const double nowMs = SteadyMs();
      const double nowUnix = UnixMsPrecise();
      self->lastHeardMs = nowMs;
      DecodeResult d = DecodeFrame(beast::buffers_to_string(self->buffer.data()));
      self->buffer.consume(self->buffer.size());
      // A server sends responses and announcements; an undecodable frame or a request from it ends
      // the session.
      if (!d.frame || d.frame->kind == Kind::Request) return self->Fail("the server sent a bad message");
      if (d.frame->kind == Kind::Emit) {
        self->ToGame([self, emit = std::move(d.frame->emit)] {
          if (self->owner->onEmit) self->owner->onEmit(emit);
        });
      } else if (!self->pending.empty()) {
        // Each response takes the oldest waiting request, which holds only while the server
        // answers in order. With nothing pending the response is dropped.
        Pending p = std::move(self->pending.front());
        self->pending.pop_front();
        if (p.type == static_cast<int32_t>(RequestType::Ping)) self->Sample(p, nowMs, nowUnix, d.frame->response.time_server());
        if (p.onResponse)
          self->ToGame([cb = std::move(p.onResponse), response = std::move(d.frame->response)] { cb(response); });
      }
      // The next read starts after the buffer was emptied, so there is one read at a time and
      // `buffer` holds one message.
      self->Read();
    });
  }

  // Estimates server time minus local time. Sent at 1000 and answered at 1040 with server time
  // 5020, the offset is 5020.5 - 1020 = 4000.5 ms; the half stands for the fraction lost in whole
  // milliseconds.
  void Sample(const Pending& p, double nowMs, double nowUnix, int64_t serverMs) {
    const double rtt = nowMs - p.sentSteadyMs;
    // The server read its clock (to the ms) about half way through the round trip.
    const double offset = static_cast<double>(serverMs) + 0.5 - (p.sentUnixMs + nowUnix) / 2;
    std::lock_guard lock(clockMutex);
    ++samples;
    // A shorter round trip leaves less room for error about when the server read its clock. On a
    // tie the newer sample wins.
    if (rtt <= bestRtt) {
      bestRtt = rtt;
      offsetMs = offset;
    }
  }
};

BattleClient::BattleClient(Post post) : io_(std::make_shared<Io>()) {
  io_->post = std::move(post);
  io_->owner = this;
  // The thread gets a raw pointer, so it does not keep Io alive; the destructor joins it while io_
  // still holds the object.
  io_->thread = std::thread([io = io_.get()] { io->io.run(); });
}

BattleClient::~BattleClient() {
  *io_->alive = false;
  // Shuts down on the io thread, where the socket and timer are used. `closed` is set directly
  // instead of through Fail, so no onClosed is posted.
  asio::post(io_->io, [io = io_.get()] {
    io->closed = true;
    io->CloseSocket();
    io->pingTimer.cancel();
    io->resolver.cancel();
    io->work.reset();
    io->io.stop();
  });
  // Waits for the io thread, so the client must not be destroyed on that thread.
  io_->thread.join();
}

// The arguments are copied into the closure, so the caller's may go away at once.
void BattleClient::Connect(const ServerAddress& address, const std::string& token, int32_t songId, const std::string& caFile) {
  asio::post(io_->io, [io = io_, address, token, songId, caFile] {
    io->address = address;
    io->caFile = caFile;
    io->token = token;
    io->songId = songId;
    io->Start();
  });
}

void BattleClient::Send(pb::GeneralRequest request, OnResponse onResponse) {
  // Encoded on the calling thread; the io thread receives finished bytes.
  std::string bytes = EncodeRequest(request);
  asio::post(io_->io, [io = io_, bytes = std::move(bytes), cb = std::move(onResponse)]() mutable {
    io->Queue(std::move(bytes), std::move(cb));
  });
}

void BattleClient::Close() {
  asio::post(io_->io, [io = io_] {
    if (!io->open) return;
    io->open = false;
    // Set before the close handshake, so the read that ends with it finds Fail doing nothing: a
    // close asked for here does not call onClosed.
    io->closed = true;
    io->pingTimer.cancel();
    io->OnWs([&](auto& ws) { ws.async_close(websocket::close_code::normal, [io](beast::error_code) {}); });
  });
}

std::optional<double> BattleClient::ServerOffsetMs() const {
  std::lock_guard lock(io_->clockMutex);
  if (io_->samples < kClockSamples) return std::nullopt;
  return io_->offsetMs;
}

int BattleClient::clockSamples() const {
  std::lock_guard lock(io_->clockMutex);
  return io_->samples;
}

double BattleClient::bestRoundTripMs() const {
  // Stays at 1e9 until the first ping is answered.
  std::lock_guard lock(io_->clockMutex);
  return io_->bestRtt;
}

}  // namespace Vellora::KeyRush::Battle
