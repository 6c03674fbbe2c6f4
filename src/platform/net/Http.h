#pragma once
// HTTP GET over libcurl's multi interface, driven by Http::Poll() once per frame on the game
// thread: no download thread and no callbacks into game code. Callers hold the request and read
// its state whenever they like. Accepts http://, https:// and file:// addresses; anything else
// fails at once without a transfer. Nothing here throws.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct HttpOptions {
  // Zero means no limit.
  std::chrono::milliseconds connectTimeout{0};
  std::chrono::milliseconds totalTimeout{0};
  // The largest body taken: a larger announced size, or more bytes than this, ends the transfer
  // with an error. Zero means no limit.
  std::uint64_t maxBytes = 0;
  // When set, the body goes here as it arrives instead of into memory; false ends the transfer.
  std::function<bool(std::span<const std::uint8_t>)> sink;
};

namespace detail {
struct HttpMulti;
struct HttpAccess;
}

// The "file://" address of a local path, every byte but letters, digits, "/" and "-._~" escaped,
// "%" included: a folder named "100%25" is read as itself, not as "100%".
std::string FileUrl(const std::string& path);

class HttpRequest {
 public:
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest();  // an unfinished transfer is stopped

  const std::string& Url() const { return url_; }
  bool IsDone() const { return done_; }
  // Download progress in [0, 1]. While the server has not announced the body's size (no
  // Content-Length, chunked replies) it stays 0 until the transfer is done; watch
  // BytesReceived() to see such a transfer move. A successful transfer ends at 1.
  float Progress() const;
  std::size_t BytesReceived() const { return received_; }
  // Announced body size, or -1 while unknown.
  std::int64_t TotalBytes() const { return totalBytes_; }
  // Empty while running and on success; "HTTP <status>" for a non-2xx reply, "Aborted" when
  // stopped before the end, otherwise libcurl's description of what went wrong.
  const std::string& Error() const { return error_; }
  long StatusCode() const { return status_; }  // 0 for file:// and for failed connections
  const std::vector<std::uint8_t>& Bytes() const { return body_; }
  std::string Text() const { return std::string(body_.begin(), body_.end()); }
  // For a body that went to a sink: the bytes as the receiver kept them, for readers of Bytes().
  void SetBytes(std::vector<std::uint8_t> bytes) { body_ = std::move(bytes); }

  // Stops an unfinished transfer (it then reports "Aborted") and frees its curl handle.
  void Abort();
  // Abort() and drop the received bytes. Both are safe to call any number of times.
  void Release();

 private:
  friend class Http;
  friend struct detail::HttpAccess;
  explicit HttpRequest(std::string url) : url_(std::move(url)) {}

  void Finish(std::string error);
  void Detach();  // frees the easy handle, leaves the state alone

  std::string url_;
  bool done_ = false;
  std::string error_;
  long status_ = 0;
  std::int64_t totalBytes_ = -1;
  std::vector<std::uint8_t> body_;
  std::size_t received_ = 0;
  std::uint64_t maxBytes_ = 0;
  std::function<bool(std::span<const std::uint8_t>)> sink_;
  std::string stopReason_;  // why a callback ended the transfer
  void* easy_ = nullptr;  // CURL*, null once finished, aborted or released
  std::weak_ptr<detail::HttpMulti> multi_;
  char errorBuffer_[256] = {};
};

class Http {
 public:
  explicit Http(HttpOptions defaults = {});
  ~Http();  // pending transfers are stopped and report "Aborted"
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  std::shared_ptr<HttpRequest> Get(const std::string& url);
  std::shared_ptr<HttpRequest> Get(const std::string& url, const HttpOptions& options);

  // Moves every transfer along as far as it can without blocking.
  void Poll();

  std::size_t ActiveCount() const;

  // Off (the default), an address on another machine fails at once with "Network access is off",
  // before any name is looked up; files and this machine's own addresses (localhost, 127.x.x.x,
  // [::1]) still work, and no redirect leaves this machine. The engine turns it on only when the
  // settings name a server.
  void SetRemoteAllowed(bool allowed) { remoteAllowed_ = allowed; }
  bool RemoteAllowed() const { return remoteAllowed_; }

 private:
  HttpOptions defaults_;
  bool remoteAllowed_ = false;
  std::shared_ptr<detail::HttpMulti> multi_;
};

}  // namespace platform
