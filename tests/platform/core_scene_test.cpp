#include <limits>
#include <gtest/gtest.h>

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

std::vector<std::string>* g_events = nullptr;

struct Recorder : Component {
  std::string id;
  explicit Recorder(std::string i) : id(std::move(i)) {}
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

struct AudioThing : SingletonMono<AudioThing> {
  static constexpr const char* kTypeName = "AudioThing";
  int plays = 0;
};

class SceneTest : public EngineFixture {
 protected:
  std::vector<std::string> events;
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
  EXPECT_EQ(events, (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
  events.clear();
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate",
                                              "b:LateUpdate"}));
  events.clear();
  n.Destroy();
  EXPECT_TRUE(events.empty());  // deferred to the end of the frame
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate", "a:OnDisable",
                                              "a:OnDestroy", "b:OnDisable", "b:OnDestroy"}));
  EXPECT_EQ(engine().scene().FindNode("n"), nullptr);
}

TEST_F(SceneTest, InactiveParentStopsUpdatesAndDefersAwake) {
  Node& parent = engine().scene().CreateNode("parent");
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
  mid.SetParent(&elsewhere);
  EXPECT_FALSE(leaf.activeInHierarchy());
  EXPECT_FALSE(born.activeInHierarchy());
  mid.SetParent(&top);
  EXPECT_TRUE(born.activeInHierarchy());
  off.SetActive(true);
  EXPECT_TRUE(off.activeInHierarchy());
}

struct Tapped : Component {};
struct TappedTwice : Tapped {};

// Each type's list is made by the first question and then kept as components come and go.
TEST_F(SceneTest, ComponentListsKeepUpAsComponentsComeAndGo) {
  Scene& scene = engine().scene();
  Node& a = scene.CreateNode("a");
  Tapped& first = a.AddComponent<Tapped>();
  ASSERT_EQ(scene.FindComponents<Tapped>(), std::vector<Tapped*>{&first});

  Node& b = scene.CreateNode("b");
  TappedTwice& derived = b.AddComponent<TappedTwice>();
  Recorder& other = b.AddComponent<Recorder>("r");
  EXPECT_EQ(scene.FindComponents<Tapped>(), (std::vector<Tapped*>{&first, &derived}));
  EXPECT_EQ(scene.FindComponent<TappedTwice>(), &derived);
  EXPECT_EQ(scene.FindComponents<Recorder>(), std::vector<Recorder*>{&other});

  // Inactive ones are skipped unless asked for; destroyed ones are gone at once.
  b.SetActive(false);
  EXPECT_EQ(scene.FindComponents<Tapped>(), std::vector<Tapped*>{&first});
  EXPECT_EQ(scene.FindComponents<Tapped>(true), (std::vector<Tapped*>{&first, &derived}));
  EXPECT_EQ(scene.FindComponent<Tapped>(false), &first);
  a.Destroy();
  StepFrames(1);
  EXPECT_EQ(scene.FindComponents<Tapped>(true), std::vector<Tapped*>{&derived});
  b.Destroy();
  StepFrames(1);
  EXPECT_EQ(scene.FindComponent<Tapped>(), nullptr);
  EXPECT_TRUE(scene.FindComponents<Recorder>(true).empty());
}

TEST_F(SceneTest, WorldTransformFollowsParents) {
  Node& parent = engine().scene().CreateNode("p");
  parent.SetLocalPosition({100, 200, 0});
  parent.SetLocalScale({2, 2});
  Node& child = parent.AddChild("c");
  child.SetLocalPosition({10, -10, 1});
  EXPECT_EQ(child.position(), Vec3(120, 180, 1));
  child.SetPosition({0, 0, 0});
  EXPECT_EQ(child.localPosition(), Vec3(-50, -100, -0));
  EXPECT_EQ(parent.Find("c"), &child);
  EXPECT_EQ(engine().scene().FindNode("c"), &child);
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
  EXPECT_EQ(AudioThing::Instance().plays, 3);
}

TEST_F(SceneTest, ScreensAreBuiltUnderTheirOwnNameAndUnknownOnesLogged) {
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
  events.clear();
  engine().SetApplicationPaused(true);
  engine().SetApplicationPaused(true);
  engine().SetApplicationPaused(false);
  EXPECT_EQ(events, (std::vector<std::string>{"r:Pause", "r:Resume"}));
}

TEST_F(SceneTest, ServicesAreCreatedOnceAndEngineLocal) {
  struct Counter { int n = 0; };
  engine().Service<Counter>().n = 5;
  EXPECT_EQ(engine().Service<Counter>().n, 5);
  RestartEngine();
  EXPECT_EQ(engine().Service<Counter>().n, 0);
}

TEST(InputTest, QuickTapBetweenFramesShowsBeganThenEnded) {
  Input in;
  in.PushTouch(0, {10, 20}, TouchPhase::Began);
  in.PushTouch(0, {12, 20}, TouchPhase::Ended);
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
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  in.PushTouch(4, {55, 7}, TouchPhase::Moved);
  in.PushTouch(9, {1, 1}, TouchPhase::Moved);  // unknown finger: ignored
  in.BeginFrame();
  EXPECT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::Moved);
  EXPECT_EQ(in.GetTouch(1).deltaPosition, Vec2(5, 7));
}

TEST(InputTest, KeyPressAndReleaseBetweenFramesAreBothSeen) {
  Input in;
  in.PushKey(Key::Escape, true);
  in.PushKey(Key::Escape, false);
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
  EXPECT_DOUBLE_EQ(in.GetTouch(0).time, 1.26);
  EXPECT_DOUBLE_EQ(in.frameTime(), 1.35);
}

TEST(WallClockTest, ShiftedClockReadsTheGivenLocalTimeAndKeepsRunning) {
  WallClock clock;
  auto when = WallClock::ParseLocal("2027-01-05 08:30:00");
  ASSERT_TRUE(when);
  clock.SetNow(*when);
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
  for (const char* bad : {"", "2027-01-05", "2027-13-01 00:00:00", "2027-02-31 10:00:00", "2027-01-05 08:30:00x",
                          "tomorrow", "1969-12-31 23:59:59", "0001-01-01 00:00:00", "-001-01-01 00:00:00",
                          "9999-12-31 23:59:60"})
    EXPECT_FALSE(WallClock::ParseLocal(bad)) << bad;
}

TEST(WallClockTest, EveryYearFrom1970To9999IsHeldAndReadBackExactly) {
  for (const char* text : {"1970-01-01 00:00:00", "1970-01-01 00:59:59", "2038-01-19 03:14:08", "2262-04-12 00:00:00",
                           "9999-12-31 23:59:59"}) {
    auto when = WallClock::ParseLocal(text);
    ASSERT_TRUE(when) << text;
    EXPECT_EQ(WallClock::FormatLocal(*when), text);
    WallClock clock;
    clock.SetNow(*when);
    EXPECT_EQ(WallClock::FormatLocal(clock.Now()).substr(0, 4), std::string(text).substr(0, 4));
    EXPECT_EQ(WallClock::Local(*when).tm_year + 1900, std::stoi(text));
  }
  // Stepping far past the end stops at the clock's end instead of wrapping into the past.
  WallClock clock;
  clock.SetNow(*WallClock::ParseLocal("9999-12-31 23:59:59"));
  clock.Advance(std::chrono::seconds(std::numeric_limits<int64_t>::max()));
  EXPECT_GT(clock.UnixSeconds(), 2.5e11);
  clock.Advance(std::chrono::seconds(std::numeric_limits<int64_t>::min()));
  EXPECT_LT(clock.UnixSeconds(), 0);
}
