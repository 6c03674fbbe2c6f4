// The listener given a certificate: WebSockets and the plain pages go over TLS, and a client that
// does not speak TLS gets nothing. The certificate is made for the test by the openssl program.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "battle/Server.h"

namespace Vellora::KeyRush::Battle {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

// Makes a throwaway certificate, starts a real Server with it on its own thread, and connects to
// it with blocking clients. The fixture's client context trusts just that certificate, so a
// finished TLS handshake also shows that the server presented the one it was given. The files have
// to exist before both Listen and the client context read them, and the directory is removed after
// the server has stopped.
class Tls : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("keyrush-battle-tls-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    cert_ = (dir_ / "cert.pem").string();
    key_ = (dir_ / "key.pem").string();
    // Self-signed, with -nodes so that the key file needs no passphrase. The address goes into
    // subjectAltName as an IP entry because that is what the client's name check compares an IP
    // address with.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                             "subjectAltName=IP:127.0.0.1 -keyout '" + key_ + "' -out '" + cert_ + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate";
    ServerOptions o;
    o.port = 0;
    o.tlsCert = cert_;
    o.tlsKey = key_;
    server_ = std::make_unique<Server>(o);
    ASSERT_TRUE(server_->Listen());
    thread_ = std::thread([this] { server_->Run(); });
    // A self-signed certificate is its own root, so loading this file is enough for verify_peer to
    // accept the server.
    client_.load_verify_file(cert_);
    client_.set_verify_mode(asio::ssl::verify_peer);
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT ended SetUp early; the thread was then never started and
    // server_ may still be null.
    if (thread_.joinable()) {
      server_->RequestStop();
      thread_.join();
    }
    fs::remove_all(dir_);
  }
  tcp::endpoint Endpoint() const { return {asio::ip::make_address("127.0.0.1"), server_->port()}; }

  fs::path dir_;
  std::string cert_, key_;
  asio::io_context io_;
  asio::ssl::context client_{asio::ssl::context::tls_client};
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

TEST_F(Tls, WebSocketAndPagesGoOverTlsWithTheGivenCertificate) {
  websocket::stream<beast::ssl_stream<tcp::socket>> ws(io_, client_);
  beast::get_lowest_layer(ws).connect(Endpoint());
  // Set before the handshake, which is when it is called. It adds the match with the address to
  // the check against the trusted certificate that the context asks for.
  ws.next_layer().set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
  ws.next_layer().handshake(asio::ssl::stream_base::client);
  ws.handshake("127.0.0.1", kPath);
  ws.binary(true);
  pb::GeneralRequest ping;
  ping.set_type(static_cast<int32_t>(RequestType::Ping));
  ws.write(asio::buffer(EncodeRequest(ping)));
  beast::flat_buffer buffer;
  ws.read(buffer);
  const DecodeResult answer = DecodeFrame(beast::buffers_to_string(buffer.data()));
  ASSERT_TRUE(answer.frame);
  EXPECT_EQ(answer.frame->kind, Kind::Response);

  beast::ssl_stream<tcp::socket> https(io_, client_);
  https.next_layer().connect(Endpoint());
  https.handshake(asio::ssl::stream_base::client);
  http::request<http::empty_body> req(http::verb::get, "/healthz", 11);
  req.set(http::field::host, "127.0.0.1");
  http::write(https, req);
  beast::flat_buffer body;
  http::response<http::string_body> res;
  http::read(https, body, res);
  EXPECT_EQ(res.result(), http::status::ok);
  EXPECT_NE(res.body().find("\"status\":\"ok\""), std::string::npos);
}

TEST_F(Tls, AClientWithoutTlsIsNotAnswered) {
  tcp::socket plain(io_);
  plain.connect(Endpoint());
  http::request<http::empty_body> req(http::verb::get, "/healthz", 11);
  req.set(http::field::host, "127.0.0.1");
  http::write(plain, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  // Failure is the expected outcome here, so the read reports it in ec instead of throwing.
  beast::error_code ec;
  http::read(plain, buffer, res, ec);
  EXPECT_TRUE(ec) << "a plain request got an answer: " << res.result_int();
}

// Needs no fixture, as the server is never run: Listen itself has to return false when the files
// cannot be read, rather than go on without TLS.
TEST(TlsOptions, AMissingCertificateStopsTheServerFromListening) {
  ServerOptions o;
  o.port = 0;
  o.tlsCert = "/nonexistent/cert.pem";
  o.tlsKey = "/nonexistent/key.pem";
  Server server(o);
  EXPECT_FALSE(server.Listen());
}

}  // namespace
}  // namespace Vellora::KeyRush::Battle
