#pragma once
// Resumable routines: C++20 coroutines driven once per frame by the engine's scheduler.
//
//   platform::Routine Blink(Node& n) {
//     while (true) { n.SetActive(!n.activeSelf()); co_await platform::WaitSeconds{0.5f}; }
//   }
//
// A routine is started with RoutineScheduler::Start (or Component::StartRoutine), which runs its
// first step before returning. Awaiting another Routine runs that one to its end first; its first
// step runs at once. Destroying a suspended routine is a safe cancel: nothing of it runs again.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace platform {

struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds { float seconds = 0; };   // scaled game time
struct WaitRealtime { float seconds = 0; };  // real time, ignores the time scale
struct WaitUntil { std::function<bool()> predicate; };

enum class WaitKind : uint8_t { None, NextFrame, EndOfFrame, Seconds, Realtime, Until, Child };

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

 private:
  Handle handle_;
};

// Awaiting a routine from inside another runs it to its end, then continues.
struct ChildAwaiter {
  Routine child;
  bool await_ready() const noexcept { return child.Done(); }
  void await_suspend(Routine::Handle parent) noexcept;
  void await_resume() const noexcept {}
};

struct WaitAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};

struct Routine::promise_type {
  // What the routine waits for; the scheduler stamps `frame`, `serial` and `until` after each step.
  WaitKind kind = WaitKind::None;
  float seconds = 0;
  double until = 0;
  uint64_t frame = 0;
  uint64_t serial = 0;
  std::function<bool()> predicate;
  Handle child;   // the routine this one awaits, if any
  Handle parent;  // the routine awaiting this one, if any
  std::exception_ptr error;

  Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept { error = std::current_exception(); }

  WaitAwaiter await_transform(NextFrame) { return Set(WaitKind::NextFrame); }
  WaitAwaiter await_transform(EndOfFrame) { return Set(WaitKind::EndOfFrame); }
  WaitAwaiter await_transform(WaitSeconds w) { seconds = w.seconds; return Set(WaitKind::Seconds); }
  WaitAwaiter await_transform(WaitRealtime w) { seconds = w.seconds; return Set(WaitKind::Realtime); }
  WaitAwaiter await_transform(WaitUntil w) {
    predicate = std::move(w.predicate);
    return Set(WaitKind::Until);
  }
  ChildAwaiter await_transform(Routine&& r) { return ChildAwaiter{std::move(r)}; }
  ChildAwaiter await_transform(Routine& r) { return ChildAwaiter{std::move(r)}; }

 private:
  WaitAwaiter Set(WaitKind k) {
    kind = k;
    return {};
  }
};

inline void ChildAwaiter::await_suspend(Routine::Handle parent) noexcept {
  parent.promise().kind = WaitKind::Child;
  parent.promise().child = child.handle();
  child.handle().promise().parent = parent;
}

}  // namespace platform
