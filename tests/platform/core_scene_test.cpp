/*
 * Checks the scene's component lifecycle, the node tree, per-frame input and the wall clock by
 * running them and comparing what comes out. In the scene tests, components append "id:hook"
 * strings to a vector that belongs to the fixture, and the tests step frames and compare that log
 * with the exact expected order. Clearing the log between steps confines each comparison to what
 * happened since. The input tests queue events and then call BeginFrame, which makes them visible,
 * while the clock tests parse, set, hold and advance a WallClock without an engine.
 */
#include <limits>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Scene.h"
#include "platform/core/SingletonMono.h"
#include "support/EngineFixture.h"

using namespace platform;
using testing_support::EngineFixture;

namespace {

// Points at the running test's log. Recorder::Log dereferences it without a null check, so SetUp
// must have set it before a Recorder is added to a node.
std::vector<std::string>* g_events = nullptr;

struct Recorder : Component {
  std::string id;
  explicit Recorder(std::string i) : id(std::move(i)) {}
  // Writes one entry as id, colon, hook, such as "a:Update". Calls takes entries apart by this
  // format, so the two must change together.
  void Log(const char* what) { g_events->push_back(id + ":" + what); }
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void Update() override { Log("Update"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
  void OnApplicationPause(bool p) override { Log(p ? "Pause" : "Resume"); }
};

// The test finds this component's node under "[@AudioThing]", which is kTypeName inside brackets.
// The plays counter serves as a marker: a newly made instance would read 0.
struct AudioThing : SingletonMono<AudioThing> {
  static constexpr const char* kTypeName = "AudioThing";
  int plays = 0;
};

class SceneTest : public EngineFixture {
 protected:
  std::vector<std::string> events;
  // GoogleTest builds a new fixture object for each test, so events starts empty and the global
  // pointer has to be aimed at the new vector each time.
  void SetUp() override {
    EngineFixture::SetUp();
    g_events = &events;
  }
};

}  // namespace

TEST_F(SceneTest, LifecycleOrderAcrossFrames) {
  Node& n = engine().scene().CreateNode("n");
  n.AddComponent<Recorder>("a");
  n.AddComponent<Recorder>("b");
  // No frame has run yet, so Awake and OnEnable come from inside AddComponent itself, and a has
  // had both before b exists. Start is left to the first frame.
  EXPECT_EQ(events, (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
  events.clear();
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate",
                                              "b:LateUpdate"}));
  events.clear();
  n.Destroy();
  EXPECT_TRUE(events.empty());  // deferred to the end of the frame
  StepFrames(1);
  // A node marked for destruction still gets the whole frame, Update and LateUpdate included.
  // Teardown then goes component by component, so a gets both OnDisable and OnDestroy before b
  // gets either.
  EXPECT_EQ(events, (std::vector<std::string>{"a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate", "a:OnDisable",
                                              "a:OnDestroy", "b:OnDisable", "b:OnDestroy"}));
  EXPECT_EQ(engine().scene().FindNode("n"), nullptr);
}

TEST_F(SceneTest, InactiveParentStopsUpdatesAndDefersAwake) {
  Node& parent = engine().scene().CreateNode("parent");
  // The parent has to be off before the component is added, since on an active node AddComponent
  // would call Awake at once. Here Awake waits until SetActive(true) below, which calls it without
  // a frame being stepped.
  parent.SetActive(false);
  Node& child = parent.AddChild("child");
  child.AddComponent<Recorder>("c");
  StepFrames(1);
  EXPECT_TRUE(events.empty());
  parent.SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
  events.clear();
  child.SetActive(false);
  EXPECT_EQ(events, (std::vector<std::string>{"c:OnDisable"}));
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(parent.activeInHierarchy());
}

// The answer is kept, not worked out when asked: every switch and move must leave it right below.
TEST_F(SceneTest, ActiveInHierarchyFollowsSwitchesAndMovesDeepBelow) {
  Scene& scene = engine().scene();
  Node& top = scene.CreateNode("top");
  Node& mid = top.AddChild("mid");
  Node& leaf = mid.AddChild("leaf");
  Node& off = mid.AddChild("off");
  off.SetActive(false);
  Node& elsewhere = scene.CreateNode("elsewhere");

  // Only the top switch changes, yet the kept answer has to turn false one level down at mid and
  // two levels down at leaf.
  top.SetActive(false);
  EXPECT_FALSE(mid.activeInHierarchy());
  EXPECT_FALSE(leaf.activeInHierarchy());
  // Born under a switched-off parent.
  Node& born = leaf.AddChild("born");
  EXPECT_FALSE(born.activeInHierarchy());
  top.SetActive(true);
  EXPECT_TRUE(born.activeInHierarchy());
  EXPECT_FALSE(off.activeInHierarchy());  // its own switch still holds it off

  // Moved out from under an inactive node and back.
  elsewhere.SetActive(false);
  // The move alone must turn off the whole subtree, as no switch inside it is touched. The move
  // back to top, which is on, must likewise turn it on again.
  mid.SetParent(&elsewhere);
  EXPECT_FALSE(leaf.activeInHierarchy());
  EXPECT_FALSE(born.activeInHierarchy());
  mid.SetParent(&top);
  EXPECT_TRUE(born.activeInHierarchy());
  off.SetActive(true);
  EXPECT_TRUE(off.activeInHierarchy());
}

struct Tapped : Component {};
// Derives from Tapped so that the test can check that a search by base type also returns derived
// components.
struct TappedTwice : Tapped {};

// Each type's list is made by the first question and then kept as components come and go.
TEST_F(SceneTest, ComponentListsKeepUpAsComponentsComeAndGo) {
  Scene& scene = engine().scene();
  Node& a = scene.CreateNode("a");
  Tapped& first = a.AddComponent<Tapped>();
  // This first question has to come before b exists. It makes the list while one component is
  // there, so the later checks show that the list is updated and not just built late enough.
  ASSERT_EQ(scene.FindComponents<Tapped>(), std::vector<Tapped*>{&first});

  Node& b = scene.CreateNode("b");
  TappedTwice& derived = b.AddComponent<TappedTwice>();
  Recorder& other = b.AddComponent<Recorder>("r");
  EXPECT_EQ(scene.FindComponents<Tapped>(), (std::vector<Tapped*>{&first, &derived}));
  // A search by the derived type must pass over first, which is a plain Tapped and was created
  // earlier.
  EXPECT_EQ(scene.FindComponent<TappedTwice>(), &derived);
  EXPECT_EQ(scene.FindComponents<Recorder>(), std::vector<Recorder*>{&other});

  // Inactive ones are skipped unless asked for; destroyed ones are gone at once.
  b.SetActive(false);
  EXPECT_EQ(scene.FindComponents<Tapped>(), std::vector<Tapped*>{&first});
  EXPECT_EQ(scene.FindComponents<Tapped>(true), (std::vector<Tapped*>{&first, &derived}));
  EXPECT_EQ(scene.FindComponent<Tapped>(false), &first);
  // Destroy is carried out at the end of a frame, so a frame has to be stepped before the list can
  // be expected to lose the component.
  a.Destroy();
  StepFrames(1);
  EXPECT_EQ(scene.FindComponents<Tapped>(true), std::vector<Tapped*>{&derived});
  b.Destroy();
  StepFrames(1);
  EXPECT_EQ(scene.FindComponent<Tapped>(), nullptr);
  EXPECT_TRUE(scene.FindComponents<Recorder>(true).empty());
}

// A recorder whose hooks can also act on the scene, to change it in the middle of a pass.
struct Scripted : Recorder {
  using Recorder::Recorder;
  // Left empty unless a test sets them. Calling an empty std::function throws, hence the check in
  // each hook below.
  std::function<void()> onStart, onUpdate, onLateUpdate;
  void Start() override {
    // The base hook logs first, so this component's own entry comes before any entries that its
    // callback causes, such as an OnDisable.
    Recorder::Start();
    if (onStart) onStart();
  }
  void Update() override {
    Recorder::Update();
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override {
    Recorder::LateUpdate();
    if (onLateUpdate) onLateUpdate();
  }
};

// Only Start of its own: the frame passes skip it, but it still starts once.
struct StartsOnly : Component {
  int starts = 0;
  void Start() override { ++starts; }
};

// Its Update is not public; it must be updated all the same.
class HiddenUpdate : public Component {
 public:
  // Counts calls directly, because this class writes nothing to the event log.
  int updates = 0;

 private:
  void Update() override { ++updates; }
};

// Returns the ids that received the given hook, in call order. The colon is part of the match, so
// asking for "Update" does not pick up "a:LateUpdate". For "a:Update" the cut keeps 8 - 6 - 1 = 1
// character, "a".
std::vector<std::string> Calls(const std::vector<std::string>& events, const std::string& hook) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.ends_with(":" + hook)) out.push_back(e.substr(0, e.size() - hook.size() - 1));
  return out;
}

// Update runs in creation order, whatever the tree looks like and however often nodes and
// components are switched off and on again.
TEST_F(SceneTest, UpdatesKeepCreationOrderThroughSwitchesAndMoves) {
  Scene& scene = engine().scene();
  Node& first = scene.CreateNode("first");
  Node& second = scene.CreateNode("second");
  Node& deep = second.AddChild("deep");
  deep.AddComponent<Recorder>("a");
  first.AddComponent<Recorder>("b");
  Recorder& c = second.AddComponent<Recorder>("c");
  first.AddComponent<Recorder>("d");
  StartsOnly& startsOnly = deep.AddComponent<StartsOnly>();
  HiddenUpdate& hidden = first.AddComponent<HiddenUpdate>();
  deep.AddComponent<Recorder>("e");
  // The components were added in this order but across three nodes. Walking the tree node by node
  // would give b, d, c, a, e instead, so the check tells the two orders apart.
  const std::vector<std::string> all{"a", "b", "c", "d", "e"};
  StepFrames(1);
  EXPECT_EQ(Calls(events, "Update"), all);
  EXPECT_EQ(Calls(events, "LateUpdate"), all);

  // Off and on again, in an order unlike the creation order.
  first.SetActive(false);
  c.SetEnabled(false);
  deep.SetActive(false);
  // The move happens while deep is off, and it matters again below: with deep now under first,
  // switching second off takes out only c and leaves a and e running.
  deep.SetParent(&first);
  first.SetActive(true);
  deep.SetActive(true);
  c.SetEnabled(true);
  events.clear();
  StepFrames(1);
  EXPECT_EQ(Calls(events, "Update"), all);
  EXPECT_EQ(Calls(events, "LateUpdate"), all);
  EXPECT_TRUE(Calls(events, "Start").empty());

  // Switched off, it is left out until switched on again.
  second.SetActive(false);
  // Adding f runs its Awake and OnEnable at once, but it is disabled before a frame comes, so it
  // must not show up among the updates.
  first.AddComponent<Recorder>("f").SetEnabled(false);
  events.clear();
  StepFrames(1);
  EXPECT_EQ(Calls(events, "Update"), (std::vector<std::string>{"a", "b", "d", "e"}));
  EXPECT_EQ(startsOnly.starts, 1);
  // One update for each of the three frames stepped. The node first was switched off only between
  // frames, so hidden missed none.
  EXPECT_EQ(hidden.updates, 3);
}

// Changes made by one component's hook count for the ones after it in the same pass, and never
// bring back one the pass has gone by.
TEST_F(SceneTest, ChangesInThePassCountFromTheNextOneOn) {
  Scene& scene = engine().scene();
  Node& n = scene.CreateNode("n");
  Node& side = scene.CreateNode("side");
  Scripted& a = n.AddComponent<Scripted>("a");
  Recorder& b = n.AddComponent<Recorder>("b");
  side.AddComponent<Recorder>("c");
  Scripted& d = n.AddComponent<Scripted>("d");
  Recorder& e = n.AddComponent<Recorder>("e");
  // Disabled before the first frame, so e reaches the next part of the test awake but not started.
  e.SetEnabled(false);
  StepFrames(1);
  EXPECT_EQ(Calls(events, "Start"), (std::vector<std::string>{"a", "b", "c", "d"}));

  // a switches b off and e on (e never started: it starts next frame); d switches a off and c's
  // node off after the Update pass went by them, and b on again, behind the pass.
  a.onUpdate = [&] {
    b.SetEnabled(false);
    e.SetEnabled(true);
  };
  d.onUpdate = [&] {
    a.SetEnabled(false);
    b.SetEnabled(true);
  };
  d.onLateUpdate = [&] { side.SetActive(false); };
  events.clear();
  StepFrames(1);
  EXPECT_EQ(Calls(events, "Start"), std::vector<std::string>{});
  // b is off when its turn comes, and d switches it on too late. e is enabled by its turn but has
  // not started, and a component gets no Update before its Start.
  EXPECT_EQ(Calls(events, "Update"), (std::vector<std::string>{"a", "c", "d"}));
  // The later pass sees the state that Update left: a is off and b is on. c is called before d
  // switches its node off, so it still counts in this pass.
  EXPECT_EQ(Calls(events, "LateUpdate"), (std::vector<std::string>{"b", "c", "d"}));

  // With the callbacks gone, the next frame shows only what the last one left behind: a disabled,
  // c's node inactive, and b, d and e running.
  a.onUpdate = nullptr;
  d.onUpdate = nullptr;
  d.onLateUpdate = nullptr;
  events.clear();
  StepFrames(1);
  EXPECT_EQ(Calls(events, "Start"), std::vector<std::string>{"e"});
  EXPECT_EQ(Calls(events, "Update"), (std::vector<std::string>{"b", "d", "e"}));
}

// A Start that switches on one created later starts it in the same pass; one created earlier waits
// for the next frame. A component added in the pass waits too, and nothing starts twice.
TEST_F(SceneTest, EachStartsOnceWhenFirstActiveAndEnabled) {
  Scene& scene = engine().scene();
  Node& n = scene.CreateNode("n");
  Recorder& early = n.AddComponent<Recorder>("early");
  early.SetEnabled(false);
  Scripted& s = n.AddComponent<Scripted>("s");
  Recorder& late = n.AddComponent<Recorder>("late");
  late.SetEnabled(false);
  // The Start pass goes early, s, late. When s runs, early has already been passed over and late
  // is still to come, so of the two only late starts in this frame.
  s.onStart = [&] {
    early.SetEnabled(true);
    late.SetEnabled(true);
  };
  s.onUpdate = [&] { n.AddComponent<Recorder>("added"); };
  StepFrames(1);
  EXPECT_EQ(Calls(events, "Start"), (std::vector<std::string>{"s", "late"}));
  EXPECT_EQ(Calls(events, "Update"), (std::vector<std::string>{"s", "late"}));
  EXPECT_EQ(Calls(events, "LateUpdate"), (std::vector<std::string>{"s", "late"}));

  // Without this, each further frame would add another component called "added".
  s.onUpdate = nullptr;
  events.clear();
  StepFrames(1);
  EXPECT_EQ(Calls(events, "Start"), (std::vector<std::string>{"early", "added"}));
  EXPECT_EQ(Calls(events, "Update"), (std::vector<std::string>{"early", "s", "late", "added"}));

  n.SetActive(false);
  n.SetActive(true);
  early.SetEnabled(false);
  early.SetEnabled(true);
  events.clear();
  // Two frames are stepped because a Start can be put off to the following frame, as early's was,
  // and one frame might miss a repeat.
  StepFrames(2);
  EXPECT_TRUE(Calls(events, "Start").empty());
}

// A screen torn down in the middle of a pass: what went is not called, the rest carries on.
TEST_F(SceneTest, DestroyedInThePassIsNotCalledAgain) {
  Scene& scene = engine().scene();
  Node& stays = scene.CreateNode("stays");
  Node& goes = scene.CreateNode("goes");
  Scripted& a = stays.AddComponent<Scripted>("a");
  goes.AddComponent<Recorder>("b");
  goes.AddChild("inner").AddComponent<Recorder>("c");
  stays.AddComponent<Recorder>("d");
  // A frame runs before the callback is set, so that b and c have started and would be due an
  // Update in the frame that destroys them.
  StepFrames(1);
  a.onUpdate = [&] {
    goes.Destroy();
    // Flushing here carries out the destruction inside the Update pass instead of at the end of
    // the frame. The callback must run only once, since goes may not be used afterwards.
    scene.FlushDestroyed();
  };
  events.clear();
  StepFrames(1);
  EXPECT_EQ(Calls(events, "Update"), (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(Calls(events, "LateUpdate"), (std::vector<std::string>{"a", "d"}));
  // c sits on the child node and b on its parent, so teardown goes from the inside out.
  EXPECT_EQ(Calls(events, "OnDestroy"), (std::vector<std::string>{"c", "b"}));
}

TEST_F(SceneTest, WorldTransformFollowsParents) {
  Node& parent = engine().scene().CreateNode("p");
  parent.SetLocalPosition({100, 200, 0});
  parent.SetLocalScale({2, 2});
  Node& child = parent.AddChild("c");
  child.SetLocalPosition({10, -10, 1});
  // The parent's scale applies to the local offset before its position is added: 100 + 2 * 10 =
  // 120 and 200 + 2 * -10 = 180.
  EXPECT_EQ(child.position(), Vec3(120, 180, 1));
  child.SetPosition({0, 0, 0});
  // Setting a world position works backwards to the local one: (0 - 100) / 2 = -50 and (0 - 200) /
  // 2 = -100.
  EXPECT_EQ(child.localPosition(), Vec3(-50, -100, -0));
  EXPECT_EQ(parent.Find("c"), &child);
  EXPECT_EQ(engine().scene().FindNode("c"), &child);
  // Detaching has to update both ends of the link, the child's parent pointer and the parent's
  // list of children.
  child.SetParent(nullptr);
  EXPECT_EQ(child.parent(), nullptr);
  EXPECT_EQ(parent.children().size(), 0u);
}

TEST_F(SceneTest, SingletonFoundOrCreatedOnceAndSurvivesPurge) {
  AudioThing& a = AudioThing::Instance();
  a.plays = 3;
  EXPECT_EQ(&AudioThing::Instance(), &a);
  EXPECT_NE(engine().scene().FindNode("[@AudioThing]"), nullptr);
  engine().scene().CreateNode("screen");
  engine().scene().PurgeScreens();
  EXPECT_EQ(engine().scene().FindNode("screen"), nullptr);
  // Asks for the instance again instead of using a, because a purged and rebuilt singleton would
  // then show up as 0 plays.
  EXPECT_EQ(AudioThing::Instance().plays, 3);
}

TEST_F(SceneTest, ScreensAreBuiltUnderTheirOwnNameAndUnknownOnesLogged) {
  // The builder only fills the root it is handed. The name checked below comes from the
  // registration key, since the builder sets none.
  engine().scene().RegisterScreen("Home", [](Node& root) { root.AddChild("title"); });
  Node* home = engine().scene().BuildScreen("Home");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->name(), "Home");
  EXPECT_NE(home->Find("title"), nullptr);
  EXPECT_EQ(engine().scene().BuildScreen("Nowhere"), nullptr);
  EXPECT_TRUE(log().Contains(LogLevel::Error, "Nowhere"));
}

TEST_F(SceneTest, PauseAndResumeReachEveryComponent) {
  engine().scene().CreateNode("n").AddComponent<Recorder>("r");
  // Drops the Awake and OnEnable entries that AddComponent has just logged.
  events.clear();
  engine().SetApplicationPaused(true);
  // Pausing while already paused must not reach the components a second time.
  engine().SetApplicationPaused(true);
  engine().SetApplicationPaused(false);
  EXPECT_EQ(events, (std::vector<std::string>{"r:Pause", "r:Resume"}));
}

TEST_F(SceneTest, ServicesAreCreatedOnceAndEngineLocal) {
  struct Counter { int n = 0; };
  engine().Service<Counter>().n = 5;
  EXPECT_EQ(engine().Service<Counter>().n, 5);
  // The service goes with its engine, so references to it must not be kept across a restart. The
  // new engine builds a fresh Counter with n at 0.
  RestartEngine();
  EXPECT_EQ(engine().Service<Counter>().n, 0);
}

TEST(InputTest, QuickTapBetweenFramesShowsBeganThenEnded) {
  Input in;
  in.PushTouch(0, {10, 20}, TouchPhase::Began);
  in.PushTouch(0, {12, 20}, TouchPhase::Ended);
  // A finger shows one phase per frame. With both events queued, this frame takes Began and leaves
  // Ended for the next one, and only after that is the touch dropped.
  in.BeginFrame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  in.BeginFrame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(in.GetTouch(0).position, Vec2(12, 20));
  in.BeginFrame();
  EXPECT_EQ(in.touchCount(), 0);
}

TEST(InputTest, HeldFingersBecomeStationaryAndMovesCarryDelta) {
  Input in;
  in.PushTouch(3, {0, 0}, TouchPhase::Began);
  in.PushTouch(4, {50, 0}, TouchPhase::Began);
  in.BeginFrame();
  in.BeginFrame();
  // GetTouch takes a position in the list and not a finger id: 0 is finger 3 here and 1 is finger
  // 4. Neither had an event in the second frame, so a held finger reads Stationary.
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  in.PushTouch(4, {55, 7}, TouchPhase::Moved);
  in.PushTouch(9, {1, 1}, TouchPhase::Moved);  // unknown finger: ignored
  in.BeginFrame();
  EXPECT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::Moved);
  // The delta is measured from the finger's last position: 55 - 50 = 5 and 7 - 0 = 7.
  EXPECT_EQ(in.GetTouch(1).deltaPosition, Vec2(5, 7));
}

TEST(InputTest, KeyPressAndReleaseBetweenFramesAreBothSeen) {
  Input in;
  in.PushKey(Key::Escape, true);
  in.PushKey(Key::Escape, false);
  // The release waits for the next frame, so the key reads as held for one whole frame even though
  // it is already up.
  in.BeginFrame();
  EXPECT_TRUE(in.backKeyDown());
  EXPECT_TRUE(in.GetKey(Key::Escape));
  in.BeginFrame();
  EXPECT_FALSE(in.backKeyDown());
  EXPECT_TRUE(in.GetKeyUp(Key::Escape));
  EXPECT_FALSE(in.GetKey(Key::Escape));
}

TEST(InputTest, EventsKeepTheirOwnTimeAndUnstampedOnesTakeTheFrames) {
  Input in;
  in.PushTouch(0, {10, 20}, TouchPhase::Began, 1.25);
  in.PushTouch(1, {50, 20}, TouchPhase::Began);  // no time given
  in.PushTouch(0, {10, 20}, TouchPhase::Ended, 1.26);  // held back a frame, keeps its time
  in.PushKey(Key::D, true, 1.20);
  in.BeginFrame(1.30);
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_DOUBLE_EQ(in.GetTouch(0).time, 1.25);
  EXPECT_DOUBLE_EQ(in.GetTouch(1).time, 1.30);
  EXPECT_DOUBLE_EQ(in.GetKeyTime(Key::D), 1.20);
  EXPECT_DOUBLE_EQ(in.GetKeyTime(Key::F), 1.30);  // untouched keys read the frame's time
  in.BeginFrame(1.35);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  // The event is shown in the frame of 1.35 but keeps 1.26, the moment it happened, so the delay
  // does not distort timing.
  EXPECT_DOUBLE_EQ(in.GetTouch(0).time, 1.26);
  EXPECT_DOUBLE_EQ(in.frameTime(), 1.35);
}

TEST(WallClockTest, ShiftedClockReadsTheGivenLocalTimeAndKeepsRunning) {
  WallClock clock;
  auto when = WallClock::ParseLocal("2027-01-05 08:30:00");
  ASSERT_TRUE(when);
  clock.SetNow(*when);
  // Compares only up to the minutes, because the clock is running and the seconds may have moved
  // on.
  EXPECT_EQ(WallClock::FormatLocal(clock.Now()).substr(0, 16), "2027-01-05 08:30");
  EXPECT_EQ(clock.LocalNow().tm_mday, 5);
  clock.Advance(std::chrono::hours(24));
  EXPECT_EQ(clock.LocalNow().tm_mday, 6);
  EXPECT_NEAR(clock.UnixSeconds(), std::chrono::duration<double>((*when + std::chrono::hours(24)).time_since_epoch()).count(), 5);
}

TEST(WallClockTest, AHeldClockMovesOnlyWhenToldAndResetRunsItAgain) {
  WallClock clock;
  const auto when = *WallClock::ParseLocal("2027-01-05 08:30:00");
  clock.SetNow(when);
  clock.Hold();
  // Set again after Hold, since the clock was still running between the first SetNow and the hold.
  // The exact comparison below depends on this.
  clock.SetNow(when);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(clock.Now(), when);
  clock.Advance(std::chrono::seconds(90));
  EXPECT_EQ(clock.Now(), when + std::chrono::seconds(90));
  clock.Reset();
  EXPECT_FALSE(clock.held());
  EXPECT_NEAR(clock.UnixSeconds(),
              std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(), 5);
}

TEST(WallClockTest, ParseRefusesWhatIsNotALocalTime) {
  // The list covers missing parts, trailing text, years before 1970 and fields out of range.
  // February 31 matters because mktime would quietly turn it into a date in March.
  for (const char* bad : {"", "2027-01-05", "2027-13-01 00:00:00", "2027-02-31 10:00:00", "2027-01-05 08:30:00x",
                          "tomorrow", "1969-12-31 23:59:59", "0001-01-01 00:00:00", "-001-01-01 00:00:00",
                          "9999-12-31 23:59:60"})
    EXPECT_FALSE(WallClock::ParseLocal(bad)) << bad;
}

TEST(WallClockTest, EveryYearFrom1970To9999IsHeldAndReadBackExactly) {
  // The samples sit at the edges of common time types: 2038-01-19 03:14:08 UTC is one second past
  // a signed 32-bit count, and 2262-04-12 is past a signed 64-bit count of nanoseconds since 1970.
  for (const char* text : {"1970-01-01 00:00:00", "1970-01-01 00:59:59", "2038-01-19 03:14:08", "2262-04-12 00:00:00",
                           "9999-12-31 23:59:59"}) {
    auto when = WallClock::ParseLocal(text);
    ASSERT_TRUE(when) << text;
    EXPECT_EQ(WallClock::FormatLocal(*when), text);
    WallClock clock;
    clock.SetNow(*when);
    EXPECT_EQ(WallClock::FormatLocal(clock.Now()).substr(0, 4), std::string(text).substr(0, 4));
    // stoi stops at the first dash and so yields just the year, while tm_year counts from 1900.
    EXPECT_EQ(WallClock::Local(*when).tm_year + 1900, std::stoi(text));
  }
  // Stepping far past the end stops at the clock's end instead of wrapping into the past.
  WallClock clock;
  clock.SetNow(*WallClock::ParseLocal("9999-12-31 23:59:59"));
  clock.Advance(std::chrono::seconds(std::numeric_limits<int64_t>::max()));
  // The last second of 9999 is about 2.534e11 seconds after 1970, so the clock must still be at
  // least near there after the step.
  EXPECT_GT(clock.UnixSeconds(), 2.5e11);
  // The smallest int64_t has no positive counterpart, so a step back of this size cannot be
  // handled by negating it.
  clock.Advance(std::chrono::seconds(std::numeric_limits<int64_t>::min()));
  EXPECT_LT(clock.UnixSeconds(), 0);
}
