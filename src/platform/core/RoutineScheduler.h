#pragma once
// Runs routines in start order: once per frame after Update, and again at the end of the frame
// for those that wait for it. Each routine resumes at most once per phase.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Routine.h"

namespace platform {

class Time;

struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine's first step now; an empty handle if it finished in that step.
  RoutineHandle Start(const void* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const void* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const;

  void RunFramePhase();       // after Update
  void RunEndOfFramePhase();  // after rendering

 private:
  enum class Phase { Start, Frame, EndOfFrame };
  struct Entry {
    uint64_t id = 0;
    const void* owner = nullptr;
    Routine root;
    Routine::Handle current;  // the innermost routine of the chain
    bool running = false;
    bool finished = false;
  };

  void RunPhase(Phase phase);
  bool Ready(const Routine::promise_type& p, Phase phase) const;
  void Drive(Entry& entry);
  void StopEntry(Entry& entry);
  void Compact();

  const Time& time_;
  std::vector<std::unique_ptr<Entry>> entries_;
  uint64_t nextId_ = 1;
  uint64_t serial_ = 1;  // one per phase run, so a wait set in a phase never resumes in it
  int depth_ = 0;        // phases and starts in progress; compaction waits until it is 0
};

}  // namespace platform
