#include "platform/net/Http.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace platform {

namespace detail {
// Http shares ownership of this while requests keep a weak_ptr, so a request that outlives its
// Http finds the multi handle gone instead of using a dangling one.
struct HttpMulti {
  CURLM* handle = nullptr;
  std::vector<HttpRequest*> active;
};
}  // namespace detail

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class Scheme { Unsupported, Http, File };

Scheme SchemeOf(const std::string& url) {
  auto colon = url.find("://");
  if (colon == std::string::npos) return Scheme::Unsupported;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme == "http" || scheme == "https") return Scheme::Http;
  if (scheme == "file") return Scheme::File;
  return Scheme::Unsupported;
}

// The host part as libcurl reads it, lower case; empty when the address does not parse.
std::string HostOf(const std::string& url) {
  std::string host;
  CURLU* parsed = curl_url();
  char* part = nullptr;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    curl_free(part);
  }
  curl_url_cleanup(parsed);
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return host;
}

bool IsThisMachine(const std::string& url) {
  const std::string host = HostOf(url);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return host == "localhost" || host == "[::1]";
}

// Local addresses are built as "file://" + a raw path; libcurl would reject spaces and read
// '#' or '?' as URL syntax, so such bytes are escaped. '%' is kept, so escaped addresses work too.
std::string EscapeFileUrl(const std::string& url) {
  static constexpr char kKeep[] = "/:@!$&'()*+,;=%~-._";
  // Needs an address that contains "://", which Get ensures by calling this for Scheme::File
  // alone; npos + 3 would wrap round to a wrong start.
  const std::size_t start = url.find("://") + 3;
  std::string out = url.substr(0, start);
  for (std::size_t i = start; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c != 0 && std::char_traits<char>::find(kKeep, sizeof kKeep - 1, static_cast<char>(c))) {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // The high four bits give the first digit and the low four the second: '#' is 0x23 and
      // becomes "%23".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

std::string FileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if ((std::isalnum(c) && c < 0x80) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// Friend of HttpRequest so that the C callbacks can reach its state.
struct detail::HttpAccess {
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* request = static_cast<HttpRequest*>(user);
    const std::size_t n = size * count;
    // The check comes before the chunk is stored, so the body never grows past the limit: with a
    // limit of 100 and 90 received, a chunk of 20 is refused whole. Returning fewer bytes than
    // offered makes libcurl end the transfer with a write error, and Poll then reports stopReason_
    // instead of that error.
    if (request->maxBytes_ > 0 && request->received_ + n > request->maxBytes_) {
      request->stopReason_ = TooLarge(request->maxBytes_);
      return 0;
    }
    request->received_ += n;
    if (request->sink_) {
      if (!request->sink_(std::span(reinterpret_cast<const std::uint8_t*>(data), n))) {
        request->stopReason_ = "The download could not be stored";
        return 0;
      }
      return n;
    }
    request->body_.insert(request->body_.end(), data, data + n);
    return n;
  }
  static std::string TooLarge(std::uint64_t limit) {
    return "The download is larger than its limit of " + std::to_string(limit) + " bytes";
  }
  static int Progress(void* user, curl_off_t downloadTotal, curl_off_t, curl_off_t, curl_off_t) {
    auto* request = static_cast<HttpRequest*>(user);
    // libcurl passes 0 while the size is unknown; that becomes -1, which HttpRequest::Progress
    // reads as no progress to show.
    request->totalBytes_ = downloadTotal > 0 ? static_cast<std::int64_t>(downloadTotal) : -1;
    // An announced size over the limit ends it before the body comes.
    if (request->maxBytes_ > 0 && downloadTotal > 0 && static_cast<std::uint64_t>(downloadTotal) > request->maxBytes_) {
      request->stopReason_ = TooLarge(request->maxBytes_);
      // A non-zero return tells libcurl to abort the transfer.
      return 1;
    }
    return 0;
  }
};

HttpRequest::~HttpRequest() { Detach(); }

float HttpRequest::Progress() const {
  // A failed transfer does not jump to 1 but keeps the share it reached: 300 of 1200 bytes stays
  // at 0.25.
  if (done_ && error_.empty()) return 1.0f;
  if (totalBytes_ <= 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(received_) / static_cast<float>(totalBytes_));
}

// An empty error means success.
void HttpRequest::Finish(std::string error) {
  Detach();
  error_ = std::move(error);
  done_ = true;
}

void HttpRequest::Detach() {
  if (!easy_) return;
  CURL* easy = static_cast<CURL*>(easy_);
  // The easy handle has to leave the multi handle before it is cleaned up. If Http is already
  // gone, lock() gives null and just the easy handle is freed.
  if (auto multi = multi_.lock()) {
    curl_multi_remove_handle(multi->handle, easy);
    std::erase(multi->active, this);
  }
  curl_easy_cleanup(easy);
  easy_ = nullptr;
}

void HttpRequest::Abort() {
  // A request that is already done keeps its outcome; "Aborted" never replaces an earlier result.
  if (!done_) Finish("Aborted");
  Detach();
}

void HttpRequest::Release() {
  Abort();
  body_.clear();
  // clear() alone keeps the capacity, so this asks for the memory back as well.
  body_.shrink_to_fit();
  sink_ = nullptr;
  received_ = 0;
}

Http::Http(HttpOptions defaults) : defaults_(defaults), multi_(std::make_shared<detail::HttpMulti>()) {
  GlobalInit();
  multi_->handle = curl_multi_init();
}

Http::~Http() {
  // Loops over a copy because Finish calls Detach, which erases the request from active. This also
  // takes the easy handles out before the multi handle is cleaned up.
  for (HttpRequest* request : std::vector<HttpRequest*>(multi_->active)) request->Finish("Aborted");
  if (multi_->handle) curl_multi_cleanup(multi_->handle);
  multi_->handle = nullptr;
}

std::shared_ptr<HttpRequest> Http::Get(const std::string& url) { return Get(url, defaults_); }

// Never returns null: an address that is refused or a transfer that cannot start comes back as a
// request that is already done, with its error set.
std::shared_ptr<HttpRequest> Http::Get(const std::string& url, const HttpOptions& options) {
  std::shared_ptr<HttpRequest> request(new HttpRequest(url));
  const Scheme scheme = SchemeOf(url);
  if (scheme == Scheme::Unsupported) {
    request->Finish("Unsupported address: " + url);
    return request;
  }
  // Decided before a curl handle exists, so a refused address causes no name lookup.
  const bool local = scheme == Scheme::File || IsThisMachine(url);
  if (!remoteAllowed_ && !local) {
    request->Finish("Network access is off");
    return request;
  }
  CURL* easy = multi_->handle ? curl_easy_init() : nullptr;
  if (!easy) {
    request->Finish("Could not start a transfer");
    return request;
  }
  const std::string address = scheme == Scheme::File ? EscapeFileUrl(url) : url;
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  // Lets Poll find the request again from the easy handle. The pointers given to curl here stay
  // valid because the request's destructor detaches the handle first.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorBuffer_);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &detail::HttpAccess::Write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  // libcurl leaves the progress callback off unless this is cleared.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &detail::HttpAccess::Progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, request.get());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // A web server must not be able to send us to a local file.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // With remote access off, a redirect from a local server is not followed, so a 302 ends as the
  // error "HTTP 302".
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, remoteAllowed_ ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "KeyRush");
  request->maxBytes_ = options.maxBytes;
  request->sink_ = options.sink;
  // libcurl checks an announced size against this before the body starts, for file:// too.
  if (options.maxBytes > 0)
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  if (options.connectTimeout.count() > 0)
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  if (options.totalTimeout.count() > 0)
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));

  // easy_ is not set yet, so Finish would not free the handle; on failure it is cleaned up here.
  if (curl_multi_add_handle(multi_->handle, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    request->Finish("Could not start a transfer");
    return request;
  }
  request->easy_ = easy;
  request->multi_ = multi_;
  // The list does not keep the request alive: when the caller drops its last shared_ptr, the
  // transfer stops.
  multi_->active.push_back(request.get());
  return request;
}

void Http::Poll() {
  if (!multi_->handle || multi_->active.empty()) return;
  int running = 0;
  curl_multi_perform(multi_->handle, &running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_->handle, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    // Copied out first, because the message is no longer valid once Finish removes the handle from
    // the multi handle.
    const CURLcode code = message->data.result;
    HttpRequest* request = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&request));
    if (!request) continue;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    request->status_ = status;
    std::string error;
    // The most specific cause wins: a callback's own reason, then the size limit, then libcurl's
    // text, and last the HTTP status of a transfer that itself succeeded.
    if (code != CURLE_OK && !request->stopReason_.empty()) {
      error = request->stopReason_;
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
      error = detail::HttpAccess::TooLarge(request->maxBytes_);
    } else if (code != CURLE_OK) {
      error = request->errorBuffer_[0] ? std::string(request->errorBuffer_) : curl_easy_strerror(code);
    } else if (SchemeOf(request->url_) == Scheme::Http && (status < 200 || status > 299)) {
      error = "HTTP " + std::to_string(status);
    }
    request->Finish(std::move(error));
  }
}

std::size_t Http::ActiveCount() const { return multi_->active.size(); }

}  // namespace platform
