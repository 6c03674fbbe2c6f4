/*
 * Drives chains of coroutines. Each entry owns the outermost routine and points at the innermost,
 * which is the one that gets resumed. Start and RunPhase both hand entries to Drive, which keeps
 * resuming until the chain waits for something other than a child, or ends. Entries leave the
 * vector only in Compact, once depth_ is back to 0, so routines may start or stop others from
 * inside a step.
 */
#include "platform/core/RoutineScheduler.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace platform {
namespace {

void ReportError(Routine::promise_type& p) {
  if (!p.error) return;
  try {
    std::rethrow_exception(p.error);
  } catch (const std::exception& e) {
    Log::Exception(std::string("Routine ended by exception: ") + e.what());
  } catch (...) {
    Log::Exception("Routine ended by an unknown exception");
  }
  p.error = nullptr;
}

}  // namespace

RoutineScheduler::~RoutineScheduler() {
  // Outermost first: destroying a root frame also destroys the routines it awaits.
  for (auto& e : entries_) e->root.Reset();
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine routine) {
  if (!routine.Valid() || routine.Done()) return {};
  auto entry = std::make_unique<Entry>();
  entry->id = nextId_++;
  entry->owner = owner;
  entry->current = routine.handle();
  entry->root = std::move(routine);
  Entry* raw = entry.get();
  entries_.push_back(std::move(entry));
  ++depth_;
  Drive(*raw);
  --depth_;
  // Read before Compact, which may delete the entry that raw points to.
  RoutineHandle handle{raw->finished ? 0 : raw->id};
  Compact();
  return handle;
}

bool RoutineScheduler::Ready(const Routine::promise_type& p, Phase phase) const {
  if (phase == Phase::EndOfFrame) return p.kind == WaitKind::EndOfFrame && serial_ > p.serial;
  // A routine that stepped in frame 7 is held back until frameCount is 8, so even a wait of 0
  // seconds costs one frame.
  if (p.frame >= time_.frameCount()) return false;
  switch (p.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame: return true;
    case WaitKind::Seconds: return time_.time() >= p.until;
    case WaitKind::Realtime: return time_.realtimeSinceStartup() >= p.until;
    case WaitKind::Until:
      try {
        return !p.predicate || p.predicate();
      } catch (const std::exception& e) {
        Log::Exception(std::string("Routine wait condition threw: ") + e.what());
        // A throwing condition counts as met: the routine goes on instead of throwing again every
        // frame.
        return true;
      }
    case WaitKind::EndOfFrame:
    case WaitKind::Child: return false;
  }
  return false;
}

// Steps one chain, moving down into a child when one is awaited and back up when it ends, all
// within the same call.
void RoutineScheduler::Drive(Entry& entry) {
  Routine::Handle h = entry.current;
  while (true) {
    auto& p = h.promise();
    p.kind = WaitKind::None;
    p.predicate = nullptr;
    entry.running = true;
    h.resume();
    entry.running = false;
    // The frames stay allocated here; Compact frees them, now that running is false.
    if (entry.finished) return;  // stopped from inside its own step
    if (h.done()) {
      // An exception ends only the routine that threw it. It is logged here, and an awaiting
      // parent resumes as after a normal end.
      ReportError(p);
      if (h == entry.root.handle()) {
        // Set before the frame is destroyed, so a Stop or StopAll called by a destructor in it
        // passes over this entry.
        entry.finished = true;
        entry.root.Reset();
        return;
      }
      // A finished child hands control back to the routine that awaited it, in the same step.
      Routine::Handle parent = p.parent;
      // The child's frame dies with the awaiter once the parent resumes, so the pointer must not
      // outlive this step.
      parent.promise().child = {};
      h = parent;
      entry.current = h;
      continue;
    }
    if (p.kind == WaitKind::Child) {
      h = p.child;
      entry.current = h;
      continue;
    }
    p.frame = time_.frameCount();
    p.serial = serial_;
    // At time 10, a wait of 0.5 seconds gives 10.5; the first frame phase at or past that resumes
    // the routine.
    if (p.kind == WaitKind::Seconds) p.until = time_.time() + p.seconds;
    if (p.kind == WaitKind::Realtime) p.until = time_.realtimeSinceStartup() + p.seconds;
    return;
  }
}

void RoutineScheduler::RunPhase(Phase phase) {
  ++serial_;
  ++depth_;
  // Routines started during this phase are appended and, having just run their first step, are not
  // ready yet; indexing keeps the walk valid while the vector grows.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry& e = *entries_[i];
    // A running entry is still on the stack, and resuming a coroutine that is not suspended is
    // undefined behaviour.
    if (e.finished || e.running) continue;
    if (!Ready(e.current.promise(), phase)) continue;
    Drive(e);
  }
  --depth_;
  Compact();
}

void RoutineScheduler::RunFramePhase() { RunPhase(Phase::Frame); }
void RoutineScheduler::RunEndOfFramePhase() { RunPhase(Phase::EndOfFrame); }

void RoutineScheduler::StopEntry(Entry& e) {
  if (e.finished) return;
  e.finished = true;
  // A routine that stops itself is still on the stack: its frame is freed once it suspends.
  if (!e.running) e.root.Reset();
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (!handle) return;
  for (auto& e : entries_)
    if (e->id == handle.id) StopEntry(*e);
  Compact();
}

// Owners are compared by address and not read through; nullptr matches the routines started with a
// null owner.
void RoutineScheduler::StopAll(const void* owner) {
  for (auto& e : entries_)
    if (e->owner == owner) StopEntry(*e);
  Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  for (const auto& e : entries_)
    if (e->id == handle.id) return !e->finished;
  return false;
}

size_t RoutineScheduler::RunningCount() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->finished; }));
}

void RoutineScheduler::Compact() {
  if (depth_ > 0) return;
  for (auto& e : entries_)
    if (e->finished && !e->running) e->root.Reset();
  std::erase_if(entries_, [](const auto& e) { return e->finished && !e->running; });
}

}  // namespace platform
