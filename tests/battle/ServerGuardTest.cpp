// The real listener on a free loopback port: what a connection sends that the server cannot take
// closes that connection and no other, and the plain HTTP pages answer.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <thread>
#include <vector>

#include "battle/Server.h"

namespace Vellora::KeyRush::Battle {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Runs a real Server on its own thread and talks to it with blocking client calls from the test
// thread. SetUp listens before that thread starts, so the port is known by the time Connect and
// Get dial it; TearDown asks the server to stop, then joins. Ask sends one message and waits for
// the reply or the close, while Get fetches a page from the same port, which is how the tests read
// the server's counters.
class ServerGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions o;
    // Port 0 lets the system pick a free port, which port() gives once Listen has bound it.
    o.port = 0;
    o.hub.requestsPerSecond = 5;  // a burst of 10
    server_ = std::make_unique<Server>(o);
    ASSERT_TRUE(server_->Listen());
    thread_ = std::thread([this] { server_->Run(); });
  }
  void TearDown() override {
    server_->RequestStop();
    thread_.join();
  }
  std::unique_ptr<websocket::stream<tcp::socket>> Connect() {
    auto ws = std::make_unique<websocket::stream<tcp::socket>>(io_);
    ws->next_layer().connect({asio::ip::make_address("127.0.0.1"), server_->port()});
    ws->handshake("127.0.0.1", kPath);
    // Frames hold arbitrary bytes, and a WebSocket text message has to be valid UTF-8.
    ws->binary(true);
    ws->read_message_max(kMaxMessageBytes);
    return ws;
  }
  // The server's answer to one request, or nothing when it closed the connection instead.
  static std::optional<pb::GeneralResponse> Ask(websocket::stream<tcp::socket>& ws, const std::string& bytes) {
    beast::error_code ec;
    ws.write(asio::buffer(bytes), ec);
    if (ec) return std::nullopt;
    beast::flat_buffer buffer;
    ws.read(buffer, ec);
    if (ec) return std::nullopt;
    DecodeResult d = DecodeFrame(beast::buffers_to_string(buffer.data()));
    if (!d.frame || d.frame->kind != Kind::Response) return std::nullopt;
    return d.frame->response;
  }
  static std::string Ping() {
    pb::GeneralRequest r;
    r.set_type(static_cast<int32_t>(RequestType::Ping));
    return EncodeRequest(r);
  }
  std::string Get(const std::string& target) {
    tcp::socket socket(io_);
    socket.connect({asio::ip::make_address("127.0.0.1"), server_->port()});
    http::request<http::empty_body> req(http::verb::get, target, 11);
    req.set(http::field::host, "127.0.0.1");
    http::write(socket, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    return std::to_string(res.result_int()) + " " + res.body();
  }

  // Only gives the sockets their context: the client calls all block, so nothing ever runs it.
  asio::io_context io_;
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

TEST_F(ServerGuard, ABadMessageClosesOnlyTheConnectionThatSentIt) {
  auto good = Connect();
  ASSERT_TRUE(Ask(*good, Ping())) << "a ping is answered";
  // The first byte is joined on as its own string because a hex escape swallows every hex digit
  // after it: "\x07abc" would be one escape. The first case is one byte over kMaxMessageBytes; in
  // the last, 05 announces five bytes of a protobuf field and one follows.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"over 64 KiB", std::string(1, '\x01') + std::string(kMaxMessageBytes, '\x00')},
      {"an unknown kind", std::string(1, '\x07') + "abc"},
      {"a response sent to the server", std::string(1, '\x02')},
      {"an envelope that does not parse", std::string(1, '\x01') + "\x12\x05\x0a"},
  };
  for (const Case& c : cases) {
    auto bad = Connect();
    EXPECT_FALSE(Ask(*bad, c.bytes)) << c.what << ": the connection should have been closed";
    EXPECT_TRUE(Ask(*good, Ping())) << c.what << ": another connection should go on";
  }
  const std::string metrics = Get("/metrics");
  // One for each of the four cases, while the pings on the good connection add none; another case
  // raises this number.
  EXPECT_NE(metrics.find("keyrush_battle_bad_frames_total 4"), std::string::npos) << metrics;
}

// Requests come one answer each, in order: a burst over the limit is refused, and a connection far
// over it is closed, while others go on.
TEST_F(ServerGuard, RequestsOverTheRateAreRefusedAndFarOverItCloseTheConnection) {
  auto flood = Connect();
  // Sent back to back before any reply is read, so that the server meets them as one burst.
  for (int i = 0; i < 30; ++i) flood->write(asio::buffer(Ping()));
  std::vector<int32_t> codes;
  beast::error_code ec;
  while (!ec) {
    beast::flat_buffer buffer;
    flood->read(buffer, ec);
    if (ec) break;
    DecodeResult d = DecodeFrame(beast::buffers_to_string(buffer.data()));
    ASSERT_TRUE(d.frame && d.frame->kind == Kind::Response);
    codes.push_back(d.frame->response.result_code());
  }
  ASSERT_GE(codes.size(), 11u);
  EXPECT_LT(codes.size(), 30u) << "the connection should have been closed";
  const auto limited = static_cast<int32_t>(ResultCode::RateLimited);
  // Replies 0 to 9 use up the burst of ten and carry code 0; from index 10 on they are refusals.
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], i < 10 ? 0 : limited) << i;
  auto other = Connect();
  EXPECT_TRUE(Ask(*other, Ping()));
  // Ten replies were accepted and the rest are refusals, so 25 replies would call for a count of
  // 15.
  EXPECT_NE(Get("/metrics").find("keyrush_battle_rate_limited_total " + std::to_string(codes.size() - 10)),
            std::string::npos);
}

TEST_F(ServerGuard, HealthAndMetricsAnswerOnTheSamePort) {
  EXPECT_EQ(Get("/healthz"), "200 {\"status\":\"ok\",\"rooms\":0,\"redis\":\"none\"}\n");
  const std::string metrics = Get("/metrics");
  // The space ending a name keeps a longer name with the same start from matching.
  for (const char* name : {"keyrush_battle_connections ", "keyrush_battle_rooms ", "keyrush_battle_messages_relayed_total ",
                           "keyrush_battle_relay_latency_ms_bucket{le=\"20\"}"})
    EXPECT_NE(metrics.find(name), std::string::npos) << name;
  EXPECT_EQ(Get("/nothing").substr(0, 3), "404");
}

}  // namespace
}  // namespace Vellora::KeyRush::Battle
