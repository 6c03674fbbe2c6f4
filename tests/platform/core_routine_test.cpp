/*
 * Drives coroutine routines through the engine's scheduler frame by frame and checks when each one
 * resumes, stops or fails. A routine runs up to its first wait inside Start; after that StepFrames
 * moves it on. Every routine is started for an owner, by whose address it can be stopped as a
 * group. The routines keep references to locals of the tests, so those have to outlive the last
 * resumption.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "support/EngineFixture.h"

using namespace platform;
using testing_support::EngineFixture;

namespace {

// Has no behaviour of its own; it lets a routine belong to a component whose node can be
// destroyed.
struct Owner : Component {};

class RoutineTest : public EngineFixture {
 protected:
  std::vector<std::string> trace;
  RoutineScheduler& sched() { return engine().routines(); }
  uint64_t frame() { return engine().time().frameCount(); }
};

// The reference is kept across the waits, so the vector has to live as long as the routine does.
Routine Steps(std::vector<std::string>& t) {
  auto frame = [] { return std::to_string(Engine::Current().time().frameCount()); };
  t.push_back("a@" + frame());
  co_await NextFrame{};
  t.push_back("b@" + frame());
  co_await NextFrame{};
  t.push_back("c@" + frame());
}

}  // namespace

TEST_F(RoutineTest, FirstStepRunsAtStartThenOncePerFrame) {
  // Just the address serves as owner; the value is never set or read.
  int dummy;
  RoutineHandle h = sched().Start(&dummy, Steps(trace));
  // The first entry is there before any frame has been stepped.
  EXPECT_EQ(trace, (std::vector<std::string>{"a@0"}));
  EXPECT_TRUE(sched().IsRunning(h));
  StepFrames(1);
  EXPECT_EQ(trace.back(), "b@1");
  StepFrames(1);
  EXPECT_EQ(trace.back(), "c@2");
  EXPECT_FALSE(sched().IsRunning(h));
  StepFrames(3);
  EXPECT_EQ(trace.size(), 3u);
}

TEST_F(RoutineTest, RoutineThatEndsInItsFirstStepGivesEmptyHandle) {
  auto r = []() -> Routine { co_return; };
  int dummy;
  // Nothing is left to resume, so the handle tests false and the scheduler keeps no entry.
  EXPECT_FALSE(sched().Start(&dummy, r()));
  EXPECT_EQ(sched().RunningCount(), 0u);
}

TEST_F(RoutineTest, WaitSecondsFollowsScaledTimeAndRealtimeIgnoresScale) {
  int dummy;
  bool scaledDone = false, realDone = false;
  // A lambda's captures live in the lambda object, not in the coroutine. It therefore has to be a
  // named local that outlasts the wait; a temporary would be gone at the first resumption.
  auto scaled = [&]() -> Routine { co_await WaitSeconds{0.5f}; scaledDone = true; };
  auto real = [&]() -> Routine { co_await WaitRealtime{0.5f}; realDone = true; };
  sched().Start(&dummy, scaled());
  sched().Start(&dummy, real());
  engine().time().SetTimeScale(0);
  StepFrames(40);  // 0.66 s of real time, no game time
  EXPECT_FALSE(scaledDone);
  EXPECT_TRUE(realDone);
  engine().time().SetTimeScale(1);
  // 29 frames are 0.483 s of game time, and two more make 0.517 s. The test steps over frame 30,
  // where rounding would decide whether 0.5 s has been reached.
  StepFrames(29);
  EXPECT_FALSE(scaledDone);
  StepFrames(2);
  EXPECT_TRUE(scaledDone);
}

TEST_F(RoutineTest, WaitUntilAndEndOfFrame) {
  int dummy;
  bool flag = false;
  std::vector<std::string> order;
  auto waiter = [&]() -> Routine {
    co_await WaitUntil{[&] { return flag; }};
    order.push_back("until");
    co_await EndOfFrame{};
    order.push_back("end");
  };
  sched().Start(&dummy, waiter());
  StepFrames(5);
  EXPECT_TRUE(order.empty());
  flag = true;
  // The render entry marks the place between the two resumptions; without it the order would not
  // show that EndOfFrame comes after drawing.
  engine().SetRenderer([&] { order.push_back("render"); });
  StepFrames(1);
  // Resumed after Update, then again after rendering in the same frame.
  EXPECT_EQ(order, (std::vector<std::string>{"until", "render", "end"}));
}

TEST_F(RoutineTest, AwaitingAnotherRoutineRunsItsFirstStepAtOnceAndContinuesWhenItEnds) {
  int dummy;
  auto child = [&]() -> Routine {
    trace.push_back("child1@" + std::to_string(frame()));
    co_await NextFrame{};
    trace.push_back("child2@" + std::to_string(frame()));
  };
  auto parent = [&]() -> Routine {
    trace.push_back("parent1@" + std::to_string(frame()));
    // The child's first step runs in frame 0 with the parent's, and the parent goes on in the
    // frame the child ends in, so nesting costs no extra frame.
    co_await child();
    trace.push_back("parent2@" + std::to_string(frame()));
  };
  sched().Start(&dummy, parent());
  EXPECT_EQ(trace, (std::vector<std::string>{"parent1@0", "child1@0"}));
  StepFrames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"parent1@0", "child1@0", "child2@1", "parent2@1"}));
}

TEST_F(RoutineTest, StopByHandleOwnerAndDestroyedOwnerEndSilently) {
  int resumed = 0;
  auto loop = [&]() -> Routine {
    while (true) {
      co_await NextFrame{};
      ++resumed;
    }
  };
  int a, b;
  RoutineHandle ha = sched().Start(&a, loop());
  sched().Start(&b, loop());
  sched().Start(&b, loop());
  Node& n = engine().scene().CreateNode("owner");
  Owner& owner = n.AddComponent<Owner>();
  owner.StartRoutine(loop());
  StepFrames(1);
  // One routine for a, two for b and one for the component: four resumptions in one frame.
  EXPECT_EQ(resumed, 4);
  sched().Stop(ha);
  sched().StopAll(&b);
  n.Destroy();
  StepFrames(1);  // the node goes at the end of this frame, after its routine ran once more
  EXPECT_EQ(resumed, 5);
  StepFrames(3);
  EXPECT_EQ(resumed, 5);
  EXPECT_EQ(sched().RunningCount(), 0u);
}

TEST_F(RoutineTest, RoutineMayStopItselfAndStartOthers) {
  int dummy;
  // Declared before the routine that captures it. Start assigns it when the first step has ended
  // at its wait, so it is set by the time Stop uses it.
  RoutineHandle self;
  int after = 0, started = 0;
  auto other = [&]() -> Routine { ++started; co_await NextFrame{}; ++started; };
  auto r = [&]() -> Routine {
    co_await NextFrame{};
    sched().Start(&dummy, other());
    // A running coroutine cannot be destroyed in the middle of a step. It goes on to its next wait
    // and is not resumed from there, so after stays 0.
    sched().Stop(self);
    co_await NextFrame{};
    ++after;
  };
  self = sched().Start(&dummy, r());
  StepFrames(1);
  EXPECT_EQ(started, 1);  // its first step ran at once, not again in the same frame
  StepFrames(2);
  EXPECT_EQ(started, 2);
  EXPECT_EQ(after, 0);
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutineAndIsLogged) {
  int dummy;
  auto bad = [&]() -> Routine {
    co_await NextFrame{};
    // Thrown after a wait, so it comes out while the scheduler resumes the routine, not inside
    // Start, and must not leave StepFrames.
    throw std::runtime_error("boom");
  };
  sched().Start(&dummy, bad());
  StepFrames(2);
  EXPECT_TRUE(log().Contains(LogLevel::Exception, "boom"));
  EXPECT_EQ(sched().RunningCount(), 0u);
}
