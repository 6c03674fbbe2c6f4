/*
 * Pins down how MessageBus stores subscriptions and when it delivers. Annouce puts a message in a
 * queue, and a routine started by Initialize empties that queue frame by frame within a time
 * budget; DispatchMessage and an immediate SendMessage call the handlers directly. The tests
 * therefore either dispatch by hand, to study the walk over handlers, or call StartBus and step
 * frames, to study the queue. Handlers write to a shared trace or a local counter, and a
 * replaceable clock makes the time budget predictable.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/bus/MessageBus.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "support/EngineFixture.h"

using namespace Vellora::Utils;
using testing_support::EngineFixture;

namespace {

// Records which listener saw which message, in call order.
struct Listener {
  std::string name;
  // Not owned: it points to the fixture's trace, so several listeners can write into one list and
  // their relative order can be checked.
  std::vector<std::string>* trace;
  void OnMessage(const MessagePtr& m) {
    // The type is written as its number, so listener a seeing DiamondChanged leaves "a:6".
    trace->push_back(name + ":" + std::to_string(static_cast<int>(m->messageType)));
  }
  // Same signature as OnMessage, which lets a test show that unsubscribing compares the method as
  // well as the object.
  void OnOther(const MessagePtr&) { trace->push_back(name + ":other"); }
};

// A plain function has no object to carry a trace pointer, so it goes through this global. The
// test that uses FreeHandler sets it first and resets it at the end.
std::vector<std::string>* g_freeTrace = nullptr;
void FreeHandler(const MessagePtr&) { g_freeTrace->push_back("free"); }

MessagePtr Msg(MessageBusType type) { return std::make_shared<Message>(type); }

class MessageBusTest : public EngineFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first, since the bus lives on a scene node and needs a running
    // engine.
    EngineFixture::SetUp();
    bus_ = &MessageBus::Instance();
  }
  MessageBus& bus() { return *bus_; }
  // Initialises and lets the delivery routine pass its first, idle resumption.
  void StartBus() {
    bus().Initialize();
    // Once this frame has passed, each further step gives the queue one delivery round. The frame
    // counts in the tests rely on that.
    StepFrames(1);
  }
  std::vector<std::string> trace;

 private:
  MessageBus* bus_ = nullptr;
};

}  // namespace

TEST(MessageTest, ConstructorsSetTypeAndData) {
  Message empty;
  EXPECT_EQ(empty.messageType, MessageBusType::NONE);
  EXPECT_FALSE(empty.data.has_value());
  Message typed(MessageBusType::LifeChanged);
  EXPECT_EQ(typed.messageType, MessageBusType::LifeChanged);
  EXPECT_FALSE(typed.data.has_value());
  Message withData(MessageBusType::LanguageChanged, std::string("French"));
  EXPECT_EQ(std::any_cast<std::string>(withData.data), "French");
}

TEST(MessageBusTypeTest, ValuesAreFixed) {
  // The numbers appear in log messages and traces, and an entry inserted into the enum could shift
  // those after it. The samples are spread over the range to catch that.
  EXPECT_EQ(static_cast<int32_t>(MessageBusType::TimeLifeCountDown), 8);
  EXPECT_EQ(static_cast<int32_t>(MessageBusType::LanguageChanged), 11);
  EXPECT_EQ(static_cast<int32_t>(MessageBusType::PlaySongAction), 20);
  EXPECT_EQ(static_cast<int32_t>(MessageBusType::Evt_Kick_out), 209);
  EXPECT_EQ(static_cast<int32_t>(MessageBusType::Evt_HasError), 1000);
  EXPECT_EQ(static_cast<int32_t>(MessageBusType::OnMeDieOnline), 2001);
}

TEST_F(MessageBusTest, LivesOnASurvivingSceneNode) {
  EXPECT_EQ(bus().node().name(), "[@MessageBus]");
  EXPECT_TRUE(bus().node().dontDestroyOnLoad());
  EXPECT_EQ(&MessageBus::Instance(), &bus());
}

TEST_F(MessageBusTest, MessageWithoutSubscriberIsTakenFromTheQueueAndDropped) {
  Listener a{"a", &trace};
  // Subscribed to a different type, so the bus has a listener, but none for the message that
  // follows. The message must still leave the queue instead of waiting for a subscriber.
  bus().Subscribe(MessageBusType::LifeChanged, &a, &Listener::OnMessage);
  StartBus();
  MessageBus::Annouce(Msg(MessageBusType::DiamondChanged));
  EXPECT_EQ(bus().PendingCount(), 1u);
  StepFrames(1);
  EXPECT_EQ(bus().PendingCount(), 0u);
  EXPECT_TRUE(trace.empty());
}

TEST_F(MessageBusTest, HandlerRunsInTheFrameAfterTheAnnouncement) {
  Listener a{"a", &trace};
  bus().Subscribe(MessageBusType::DiamondChanged, &a, &Listener::OnMessage);
  StartBus();

  MessageBus::Annouce(Msg(MessageBusType::DiamondChanged));
  // Annouce only queues; the handler has not run when it returns.
  EXPECT_TRUE(trace.empty());
  StepFrames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"a:6"}));

  // Announced from game code running inside a frame (a component's Update, a routine): still later.
  struct Announcer : platform::Component {
    bool fire = false;
    void Update() override {
      if (fire) MessageBus::Annouce(Msg(MessageBusType::DiamondChanged));
      // Reset at once, so that the component announces a single time however many frames follow.
      fire = false;
    }
  };
  auto& announcer = engine().scene().CreateNode("announcer").AddComponent<Announcer>();
  // Lets the new component go through one quiet frame before the trace is cleared and the measured
  // part begins.
  StepFrames(1);
  trace.clear();
  announcer.fire = true;
  StepFrames(1);
  // The announcement was made during the frame just stepped, so it has to wait for the next one.
  EXPECT_TRUE(trace.empty());
  StepFrames(1);
  EXPECT_EQ(trace.size(), 1u);

  trace.clear();
  int owner = 0;
  // The address of owner merely identifies who started the routine. The lambda captures nothing,
  // which matters because the lambda object is gone before the coroutine resumes.
  engine().routines().Start(&owner, []() -> platform::Routine {
    // Moves the announcement into a stepped frame; without it, it could be made while the routine
    // is being started.
    co_await platform::NextFrame{};
    MessageBus::Annouce(Msg(MessageBusType::DiamondChanged));
  }());
  StepFrames(1);
  EXPECT_TRUE(trace.empty());
  StepFrames(1);
  EXPECT_EQ(trace.size(), 1u);
}

TEST_F(MessageBusTest, SharedMessageAnnouncedTwiceIsDeliveredTwiceInItsStateAtDelivery) {
  std::vector<int> seen;
  int owner = 0;
  // any_cast needs the exact stored type and throws otherwise, which is why the test stores
  // int32_t values explicitly.
  bus().Subscribe(MessageBusType::TimeLifeCountDown, &owner,
                  [&](const MessagePtr& m) { seen.push_back(std::any_cast<int32_t>(m->data)); });
  StartBus();
  auto countDown = std::make_shared<Message>(MessageBusType::TimeLifeCountDown, int32_t{5});
  MessageBus::Annouce(countDown);
  countDown->data = int32_t{4};
  MessageBus::Annouce(countDown);
  // The queue holds pointers to the same message, not copies. By the time of delivery its data is
  // 3, so the values 5 and 4 are never seen.
  countDown->data = int32_t{3};
  StepFrames(1);
  EXPECT_EQ(seen, (std::vector<int>{3, 3}));
}

TEST_F(MessageBusTest, BurstBeyondTheBudgetIsSpreadOverFramesInOrder) {
  double now = 100.0;
  // The clock reads a local variable that only the handler moves, so the test does not depend on
  // the real speed of the machine.
  bus().SetRealtimeClock([&] { return now; });
  // Starts with one list for the first frame; the loop below opens a new one after each step.
  std::vector<std::vector<int>> perFrame(1);
  int owner = 0;
  bus().Subscribe(MessageBusType::ExpIncreased, &owner, [&](const MessagePtr& m) {
    perFrame.back().push_back(std::any_cast<int32_t>(m->data));
    now += 0.005;  // each handler costs 5 ms of the 16.7 ms budget
  });
  StartBus();
  for (int32_t i = 0; i < 10; ++i) MessageBus::Annouce(std::make_shared<Message>(MessageBusType::ExpIncreased, i));
  for (int f = 0; f < 4; ++f) {
    StepFrames(1);
    perFrame.emplace_back();
  }
  // After three messages 15 ms are used, still below 16.7, so a fourth runs and brings the total
  // to 20 ms, which ends the frame. Ten messages thus split into 4, 4 and 2.
  EXPECT_EQ(perFrame[0], (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(perFrame[1], (std::vector<int>{4, 5, 6, 7}));
  EXPECT_EQ(perFrame[2], (std::vector<int>{8, 9}));
  EXPECT_TRUE(perFrame[3].empty());
}

TEST_F(MessageBusTest, SlowHandlerStillGetsOneMessagePerFrame) {
  double now = 0;
  bus().SetRealtimeClock([&] { return now; });
  int calls = 0;
  int owner = 0;
  bus().Subscribe(MessageBusType::LifeChanged, &owner, [&](const MessagePtr&) {
    ++calls;
    // One call costs a full second, far more than the budget. At least one message must still go
    // out per frame, or the queue would never move.
    now += 1.0;
  });
  StartBus();
  for (int i = 0; i < 3; ++i) MessageBus::Annouce(Msg(MessageBusType::LifeChanged));
  StepFrames(1);
  EXPECT_EQ(calls, 1);
  StepFrames(2);
  EXPECT_EQ(calls, 3);
}

TEST_F(MessageBusTest, DeliveryKeepsGoingWhileTheGameClockIsPaused) {
  int calls = 0;
  int owner = 0;
  bus().Subscribe(MessageBusType::LifeChanged, &owner, [&](const MessagePtr&) { ++calls; });
  StartBus();
  // With a time scale of 0 game time stands still, so delivery must not wait on scaled time.
  engine().time().SetTimeScale(0);
  MessageBus::Annouce(Msg(MessageBusType::LifeChanged));
  StepFrames(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(MessageBusTest, SameHandlerTwiceIsCalledTwiceAndUnsubscribeTakesTheFirstEqualOne) {
  Listener a{"a", &trace}, b{"b", &trace};
  const auto type = MessageBusType::SongRecordChanged;
  bus().Subscribe(type, &a, &Listener::OnMessage);
  bus().Subscribe(type, &b, &Listener::OnMessage);
  // Equal subscriptions are not merged; this second entry for a is called in its own place, after
  // b.
  bus().Subscribe(type, &a, &Listener::OnMessage);
  bus().DispatchMessage(Msg(type));
  EXPECT_EQ(trace, (std::vector<std::string>{"a:7", "b:7", "a:7"}));

  // Neither another method of the same object nor another type matches.
  bus().Unsubscribe(type, &a, &Listener::OnOther);
  bus().Unsubscribe(MessageBusType::LifeChanged, &a, &Listener::OnMessage);
  // Type, object and method must all match before an entry is removed, so the two attempts above
  // leave all three in place.
  EXPECT_EQ(bus().SubscriberCount(type), 3u);

  bus().Unsubscribe(type, &a, &Listener::OnMessage);
  trace.clear();
  bus().DispatchMessage(Msg(type));
  // The remaining order shows which entry went: removing the later one would have left a before b.
  EXPECT_EQ(trace, (std::vector<std::string>{"b:7", "a:7"}));
}

TEST_F(MessageBusTest, FunctionAndFreeFunctionHandlersAreIdentifiedToo) {
  g_freeTrace = &trace;
  // Only the addresses of these variables are used. Function objects cannot be compared, so a
  // lambda is identified by the owner it was registered with.
  int screen = 0, other = 0;
  const auto type = MessageBusType::UserDataChanged;
  bus().Subscribe(type, &screen, [&](const MessagePtr&) { trace.push_back("screen"); });
  bus().Subscribe(type, &FreeHandler);
  // An owner that never subscribed matches nothing, so both handlers stay.
  bus().Unsubscribe(type, &other);
  bus().DispatchMessage(Msg(type));
  EXPECT_EQ(trace, (std::vector<std::string>{"screen", "free"}));

  bus().Unsubscribe(type, &screen);
  bus().Unsubscribe(type, &FreeHandler);
  EXPECT_EQ(bus().SubscriberCount(type), 0u);
  // The trace belongs to the fixture and ends with this test, so the global must not keep pointing
  // to it.
  g_freeTrace = nullptr;
}

TEST_F(MessageBusTest, HandlerAddedDuringDispatchIsReachedInTheSameWalk) {
  Listener late{"late", &trace};
  int owner = 0;
  const auto type = MessageBusType::LanguageChanged;
  bus().Subscribe(type, &owner, [&](const MessagePtr&) {
    trace.push_back("first");
    // Enough subscriptions to make the list grow under the walk.
    for (int i = 0; i < 40; ++i) bus().Subscribe(MessageBusType::FriendsLoaded, &late, &Listener::OnMessage);
    // Added behind the entry that is running now, so the current walk still reaches it. The 40
    // others listen to another type and leave no trace here.
    bus().Subscribe(type, &late, &Listener::OnMessage);
  });
  bus().DispatchMessage(Msg(type));
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "late:11"}));
}

TEST_F(MessageBusTest, UnsubscribingDuringDispatchSkipsNobodyElse) {
  const auto type = MessageBusType::DiamondChanged;
  int self = 0, victim = 0, last = 0;
  bus().Subscribe(type, &self, [&](const MessagePtr&) {
    trace.push_back("self");
    // Removes the entry that is being called. If the later entries moved up by one during the
    // walk, victim would be skipped.
    bus().Unsubscribe(type, &self);
  });
  bus().Subscribe(type, &victim, [&](const MessagePtr&) { trace.push_back("victim"); });
  bus().Subscribe(type, &last, [&](const MessagePtr&) {
    trace.push_back("last");
    // Takes out an entry the walk has already passed. In the second dispatch it is gone and the
    // call finds nothing to remove.
    bus().Unsubscribe(type, &victim);
  });
  bus().DispatchMessage(Msg(type));
  EXPECT_EQ(trace, (std::vector<std::string>{"self", "victim", "last"}));
  // self and victim are both gone, leaving last.
  EXPECT_EQ(bus().SubscriberCount(type), 1u);

  trace.clear();
  bus().DispatchMessage(Msg(type));
  EXPECT_EQ(trace, (std::vector<std::string>{"last"}));
}

TEST_F(MessageBusTest, HandlerRemovedBeforeItsTurnIsNotCalled) {
  const auto type = MessageBusType::DiamondChanged;
  int first = 0, second = 0;
  bus().Subscribe(type, &first, [&](const MessagePtr&) {
    trace.push_back("first");
    // The second handler is registered when the dispatch begins but removed before the walk gets
    // to it, and the removal must count at once.
    bus().Unsubscribe(type, &second);
  });
  bus().Subscribe(type, &second, [&](const MessagePtr&) { trace.push_back("second"); });
  bus().DispatchMessage(Msg(type));
  EXPECT_EQ(trace, (std::vector<std::string>{"first"}));
}

TEST_F(MessageBusTest, ImmediateSendDispatchesOnTheCallersStack) {
  int calls = 0;
  int owner = 0;
  bus().Subscribe(MessageBusType::LifeChanged, &owner, [&](const MessagePtr&) { ++calls; });
  StartBus();
  // The flag true bypasses the queue: the handler has finished when the call returns, and nothing
  // is left pending.
  bus().SendMessage(Msg(MessageBusType::LifeChanged), true);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bus().PendingCount(), 0u);
}

TEST_F(MessageBusTest, AnnouncementBeforeInitializeIsDroppedWithAWarning) {
  int calls = 0;
  int owner = 0;
  bus().Subscribe(MessageBusType::LifeChanged, &owner, [&](const MessagePtr&) { ++calls; });
  MessageBus::Annouce(Msg(MessageBusType::LifeChanged));
  // The number 5 is the value of LifeChanged.
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "MessageBus: message announced before Initialize was dropped: 5"));
  EXPECT_EQ(bus().PendingCount(), 0u);

  // Subscriptions made this early stay in force.
  StartBus();
  // Gives a message that was wrongly kept two frames to turn up before the count is checked.
  StepFrames(2);
  EXPECT_EQ(calls, 0);
  MessageBus::Annouce(Msg(MessageBusType::LifeChanged));
  StepFrames(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(MessageBusTest, ThrowingHandlerIsLoggedAndDeliveryGoesOn) {
  int calls = 0;
  int bad = 0, good = 0;
  // Registered first on purpose, so the exception is thrown before the good handler has had its
  // turn.
  bus().Subscribe(MessageBusType::LifeChanged, &bad, [](const MessagePtr&) { throw std::runtime_error("boom"); });
  bus().Subscribe(MessageBusType::LifeChanged, &good, [&](const MessagePtr&) { ++calls; });
  StartBus();
  MessageBus::Annouce(Msg(MessageBusType::LifeChanged));
  StepFrames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log().Contains(platform::LogLevel::Exception, "MessageBus: handler for 5 threw: boom"));
  // A second message shows that the delivery routine itself survived the exception, not just the
  // walk over the handlers.
  MessageBus::Annouce(Msg(MessageBusType::LifeChanged));
  StepFrames(1);
  EXPECT_EQ(calls, 2);
}

TEST_F(MessageBusTest, NullMessageIsIgnored) {
  StartBus();
  MessageBus::Annouce(nullptr);
  bus().SendMessage(nullptr, true);
  EXPECT_EQ(bus().PendingCount(), 0u);
  // Runs a delivery round after the null messages, to show that it finds nothing to stumble over.
  StepFrames(1);
}

TEST_F(MessageBusTest, LongQueueDrainsInOrderAcrossTrims) {
  // A clock that stands still never uses up the budget, so the whole queue is emptied in one
  // frame.
  bus().SetRealtimeClock([] { return 0.0; });
  std::vector<int> seen;
  int owner = 0;
  bus().Subscribe(MessageBusType::ExpIncreased, &owner, [&](const MessagePtr& m) {
    const int v = std::any_cast<int32_t>(m->data);
    seen.push_back(v);
    // Announcing during delivery keeps the queue busy while it is trimmed.
    if (v < 300) MessageBus::Annouce(std::make_shared<Message>(MessageBusType::ExpIncreased, int32_t{v + 1000}));
  });
  StartBus();
  for (int32_t i = 0; i < 300; ++i) MessageBus::Annouce(std::make_shared<Message>(MessageBusType::ExpIncreased, i));
  // Messages announced by a handler go to the back of the same queue and are still delivered in
  // this frame: message 0 announces 1000, which lands behind 299 and becomes entry 300. The limit
  // v < 300 in the handler keeps these follow-ups from announcing more, which under the stopped
  // clock would never end.
  StepFrames(1);
  ASSERT_EQ(seen.size(), 600u);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(seen[i], i);
    EXPECT_EQ(seen[300 + i], 1000 + i);
  }
}
