#pragma once
// Feeds the remote console from a file descriptor (the program's standard input) without holding
// up the frame loop: a reader thread collects whole lines and posts them to the engine's
// main-thread queue; they run there, in order, once `ready` holds (checked once a frame).
//
// Destroy it before the engine: the destructor stops and joins the reader.
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace platform {
class Engine;
}

namespace Vellora::Utils {

class RemoteConsole;

class StdinRemoteConsole {
 public:
  using Ready = std::function<bool()>;

  // `ready` empty: lines run as soon as they arrive.
  StdinRemoteConsole(platform::Engine& engine, RemoteConsole& console, int fd = 0, Ready ready = {});
  ~StdinRemoteConsole();
  StdinRemoteConsole(const StdinRemoteConsole&) = delete;
  StdinRemoteConsole& operator=(const StdinRemoteConsole&) = delete;

  // The input has ended and every line read from it has run.
  bool inputEnded() const;
  size_t linesRun() const;
  // Read from the input, not run yet.
  size_t linesWaiting() const;

  // Shared by the reader thread and the work it posts.
  struct State;

 private:
  void Read();

  std::shared_ptr<State> state_;
  std::thread reader_;
};

}  // namespace Vellora::Utils
