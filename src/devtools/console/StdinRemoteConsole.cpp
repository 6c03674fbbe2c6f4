#include "devtools/console/StdinRemoteConsole.h"

#include <cerrno>
#include <deque>
#include <mutex>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "devtools/console/RemoteConsole.h"
#include "platform/core/Engine.h"

namespace Vellora::Utils {
namespace {
constexpr int kPollMilliseconds = 50;
}

struct StdinRemoteConsole::State {
  platform::Engine* engine = nullptr;
  RemoteConsole* console = nullptr;
  Ready ready;
  int fd = 0;

  std::mutex mutex;
  std::deque<std::string> lines;  // read, not yet run
  bool eof = false;
  bool drainPosted = false;
  bool stop = false;
  // Game thread only.
  bool ended = false;
  size_t run = 0;
};

namespace {

// On the game thread: runs what has arrived once the game is ready, else looks again next frame.
void Drain(const std::shared_ptr<StdinRemoteConsole::State>& s);

void PostDrain(const std::shared_ptr<StdinRemoteConsole::State>& s) {
  s->engine->mainThread().Post([s] { Drain(s); });
}

void Drain(const std::shared_ptr<StdinRemoteConsole::State>& s) {
  if (s->ready && !s->ready()) {
    PostDrain(s);  // work posted while the queue runs waits for the next frame
    return;
  }
  std::deque<std::string> lines;
  bool eof;
  {
    std::lock_guard lock(s->mutex);
    lines.swap(s->lines);
    eof = s->eof;
    s->drainPosted = false;
  }
  for (const std::string& line : lines) {
    s->console->Execute(line);
    ++s->run;
  }
  if (eof) {
    std::lock_guard lock(s->mutex);
    s->ended = s->lines.empty();
  }
}

}  // namespace

StdinRemoteConsole::StdinRemoteConsole(platform::Engine& engine, RemoteConsole& console, int fd, Ready ready)
    : state_(std::make_shared<State>()) {
  state_->engine = &engine;
  state_->console = &console;
  state_->ready = std::move(ready);
  state_->fd = fd;
  reader_ = std::thread([this] { Read(); });
}

StdinRemoteConsole::~StdinRemoteConsole() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  if (reader_.joinable()) reader_.join();
}

bool StdinRemoteConsole::inputEnded() const {
  std::lock_guard lock(state_->mutex);
  return state_->ended;
}

size_t StdinRemoteConsole::linesRun() const { return state_->run; }

size_t StdinRemoteConsole::linesWaiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines.size();
}

void StdinRemoteConsole::Read() {
  std::shared_ptr<State> s = state_;
  std::string partial;
  auto deliver = [&](std::deque<std::string>& complete, bool eof) {
    std::lock_guard lock(s->mutex);
    for (std::string& line : complete) s->lines.push_back(std::move(line));
    complete.clear();
    s->eof = s->eof || eof;
    if (!s->drainPosted && !s->stop) {
      s->drainPosted = true;
      PostDrain(s);
    }
  };
  for (;;) {
    {
      std::lock_guard lock(s->mutex);
      if (s->stop) return;
    }
    // Poll with a timeout so that the destructor can stop a reader waiting for input.
    pollfd p{s->fd, POLLIN, 0};
    int ready = ::poll(&p, 1, kPollMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    char buffer[4096];
    ssize_t n = ready > 0 ? ::read(s->fd, buffer, sizeof buffer) : -1;
    if (n < 0 && errno == EINTR) continue;
    std::deque<std::string> complete;
    if (n <= 0) {
      // End of input (or an input that cannot be read): the last unterminated line still counts.
      if (!partial.empty()) complete.push_back(std::move(partial));
      deliver(complete, true);
      return;
    }
    partial.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1) {
      std::string line = partial.substr(start, nl - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      complete.push_back(std::move(line));
    }
    partial.erase(0, start);
    if (!complete.empty()) deliver(complete, false);
  }
}

}  // namespace Vellora::Utils
