// Keyboard control over a screen: Tab order, arrows, Enter and Space, the ring, and a list that
// scrolls its next row into view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/KeyNames.h"
#include "platform/render/Label.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/ScrollList.h"
#include "ui_fixture.h"

using namespace platform;

namespace {

// Puts the buttons under one root that is the navigator's scope, and records their names in
// `pressed_` when they are pressed.
class FocusNavigatorTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    root_ = &engine().scene().CreateNode("Screen");
    camera_->node().SetParent(root_);
    // The navigator is a shared instance that asks this callback which subtrees may take focus; a
    // button outside root_ would never be reached.
    nav().SetScopeProvider([this] { return std::vector<Node*>{root_}; });
  }
  FocusNavigator& nav() { return FocusNavigator::Instance(); }
  Button& MakeButton(const std::string& name, Vec3 at, Node* parent = nullptr) {
    Node& n = MakeBox(name.c_str(), at, {200, 100}, parent ? parent : root_);
    Button& b = n.AddComponent<Button>();
    // The name is captured by value, as the callback runs long after the parameter has gone.
    b.onClick.Add([this, name] { pressed_.push_back(name); });
    return b;
  }
  void Key(platform::Key k, bool shift = false) {
    // Shift goes down before the key and up after it, so it is held on the frame that sees the
    // press. One call takes two frames: one for the press, one for the release.
    if (shift) engine().input().PushKey(Key::Shift, true);
    engine().input().PushKey(k, true);
    StepFrames(1);
    engine().input().PushKey(k, false);
    if (shift) engine().input().PushKey(Key::Shift, false);
    StepFrames(1);
  }
  std::string Focused() { return nav().focused() ? nav().focused()->node().name() : ""; }

  Node* root_ = nullptr;
  std::vector<std::string> pressed_;
};

TEST_F(FocusNavigatorTest, TabGoesInReadingOrderArrowsGoTheirWayAndEnterPresses) {
  // A B
  // C D    and a hidden one, and one that takes no presses
  MakeButton("A", {300, 1400, 0});
  MakeButton("B", {800, 1400, 0});
  MakeButton("C", {300, 900, 0});
  MakeButton("D", {800, 900, 0});
  // These two lie below the grid and would come after D in reading order. The wrap from D straight
  // to A shows that Tab skips both.
  MakeButton("Hidden", {540, 500, 0}).node().SetActive(false);
  MakeButton("Off", {540, 300, 0}).SetInteractable(false);
  StepFrames(1);
  EXPECT_EQ(Focused(), "");
  EXPECT_FALSE(nav().ringShown());

  // The first Tab lands on A, the next two go through B to C, and two more pass D and wrap to A.
  Key(Key::Tab);
  EXPECT_EQ(Focused(), "A");
  EXPECT_TRUE(nav().ringShown());
  Key(Key::Tab);
  Key(Key::Tab);
  EXPECT_EQ(Focused(), "C");
  Key(Key::Tab);
  Key(Key::Tab);
  EXPECT_EQ(Focused(), "A") << "wraps around";
  Key(Key::Tab, true);
  EXPECT_EQ(Focused(), "D") << "Shift+Tab goes back";

  // Arrows go by position: from D at (800, 900), Up finds B at (800, 1400), and Left then finds A.
  // Unlike Tab, they stop at the edge.
  Key(Key::Up);
  EXPECT_EQ(Focused(), "B");
  Key(Key::Left);
  EXPECT_EQ(Focused(), "A");
  Key(Key::Left);
  EXPECT_EQ(Focused(), "A") << "nothing further that way";
  Key(Key::Down);
  EXPECT_EQ(Focused(), "C");

  Key(Key::Return);
  Key(Key::Space);
  EXPECT_EQ(pressed_, (std::vector<std::string>{"C", "C"}));
  // Alt+Enter is the window's.
  engine().input().PushKey(Key::Alt, true);
  Key(Key::Return);
  engine().input().PushKey(Key::Alt, false);
  EXPECT_EQ(pressed_.size(), 2u);

  // A touch puts the keys away; the focus stays for the next key.
  Tap({50, 50});
  EXPECT_FALSE(nav().ringShown());
  // The focus was still on C with the ring hidden, so Right moves on to D at once instead of
  // merely showing C again.
  Key(Key::Right);
  EXPECT_EQ(Focused(), "D");
  EXPECT_TRUE(nav().ringShown());
  EXPECT_EQ(nav().ring()->parent(), &nav().focused()->node()) << "the ring sits on its element";
}

TEST_F(FocusNavigatorTest, TheFirstEnterOnlyShowsTheFocusAndAGoneElementHandsItOn) {
  Button& a = MakeButton("A", {540, 1400, 0});
  MakeButton("B", {540, 900, 0});
  StepFrames(1);
  Key(Key::Return);
  EXPECT_EQ(Focused(), "A");
  EXPECT_TRUE(pressed_.empty()) << "a player who cannot see the focus presses nothing";
  a.node().SetActive(false);
  // The focus moves on during a frame update, so one must pass after the element is hidden.
  StepFrames(1);
  EXPECT_EQ(Focused(), "B");
  // Outside the scope (another screen in front): nothing takes keys.
  nav().SetScopeProvider([] { return std::vector<Node*>{}; });
  // With an empty scope, B loses the focus although it is still active, and Return has nothing to
  // press.
  Key(Key::Return);
  EXPECT_TRUE(pressed_.empty());
  EXPECT_EQ(Focused(), "");
}

TEST_F(FocusNavigatorTest, ArrowsPastTheLastRowInViewScrollTheListAndPagesAndWheelScrollIt) {
  Node& n = root_->AddChild("Songs");
  n.SetPosition({540, 960, 0});
  ScrollList& list = n.AddComponent<ScrollList>();
  list.SetViewportSize({1000, 1000});
  list.SetRowHeight(100);
  list.SetRowBuilder([this](Node& row) {
    row.AddComponent<Label>();
    Node& play = MakeBox("Play", {0, 0, 0}, {150, 80}, &row);
    // MakeBox sets a world position, so the button's place within its row has to be set again in
    // local units.
    play.SetLocalPosition({400, 0, 0});
    // Rows are reused for other items, so the label is read at the time of the press, not when the
    // row is built.
    play.AddComponent<Button>().onClick.Add([this, &row] { pressed_.push_back(row.GetComponent<Label>()->text()); });
  });
  list.SetRowBinder([](Node& row, int index) { row.GetComponent<Label>()->SetText(std::to_string(index)); });
  list.SetItemCount(50);
  StepFrames(2);
  Key(Key::Down);
  // The Down before the loop only puts the focus on row 0; these twelve take it to row 12, past
  // the ten rows that fit in the viewport.
  for (int i = 0; i < 12; ++i) Key(Key::Down);
  StepFrames(1);
  Key(Key::Return);
  ASSERT_EQ(pressed_.size(), 1u);
  EXPECT_EQ(pressed_.back(), "12") << "twelve rows down from the first, scrolled into view";
  EXPECT_GT(list.scrollPosition(), 0);

  Key(Key::End);
  EXPECT_FLOAT_EQ(list.scrollPosition(), list.maxScrollPosition());
  Key(Key::Home);
  EXPECT_FLOAT_EQ(list.scrollPosition(), 0);
  // A page is 900 of the 1000 units in view, which leaves one 100-unit row as overlap. The wheel
  // step of 2 below then takes 500 off, ending at 400.
  Key(Key::PageDown);
  EXPECT_NEAR(list.scrollPosition(), 900, 0.5);
  engine().input().PushWheel(2);  // away from the player: back up
  StepFrames(1);
  EXPECT_NEAR(list.scrollPosition(), 400, 0.5);
}

}  // namespace

namespace {

TEST_F(FocusNavigatorTest, ARowGoesLeftToRightWhateverItsMiddlesAndSpotsForFingersAreNoStops) {
  // One row whose right element sits a little higher (a smaller button centred on it), a spot for
  // fingers only among them, and a row below.
  MakeButton("Left", {200, 1400, 0});
  MakeButton("Right", {800, 1420, 0});
  MakeButton("Spot", {500, 1410, 0}).SetNavigable(false);
  MakeButton("Below", {500, 1200, 0});
  StepFrames(1);
  std::vector<std::string> order;
  for (Selectable* s : nav().Candidates()) order.push_back(s->node().name());
  EXPECT_EQ(order, (std::vector<std::string>{"Left", "Right", "Below"}));
}

TEST_F(FocusNavigatorTest, TheFocusFallsOnNothingPaidAndComesBackToTheScreenAfterAPopup) {
  MakeButton("Video", {300, 1400, 0}).SetPaid(true);
  MakeButton("Play", {800, 1400, 0});
  Node* popup = &engine().scene().CreateNode("Popup");
  MakeCamera("PopupCamera", {540, 960, -10}, 1).node().SetParent(popup);
  MakeButton("Pay", {540, 1000, 0}, popup).SetPaid(true);
  MakeButton("NoThanks", {540, 800, 0}, popup);
  popup->SetActive(false);
  StepFrames(1);
  // The first Enter shows the focus: on the first element that costs nothing, and presses nothing.
  Key(Key::Return);
  EXPECT_EQ(Focused(), "Play");
  EXPECT_TRUE(pressed_.empty());
  Key(Key::Left);
  EXPECT_EQ(Focused(), "Video") << "a paid element is still in reach by the arrows";

  Node* front = root_;
  nav().SetScopeProvider([&front] { return std::vector<Node*>{front}; });
  popup->SetActive(true);
  front = popup;
  StepFrames(1);
  EXPECT_EQ(Focused(), "NoThanks");
  front = root_;
  popup->SetActive(false);
  StepFrames(1);
  EXPECT_EQ(Focused(), "Video") << "the screen's own focus, as it was left";
  // Shown again, the popup starts afresh.
  front = popup;
  popup->SetActive(true);
  StepFrames(1);
  Key(Key::Up);
  EXPECT_EQ(Focused(), "Pay");
  front = root_;
  popup->SetActive(false);
  StepFrames(1);
  front = popup;
  popup->SetActive(true);
  StepFrames(1);
  EXPECT_EQ(Focused(), "NoThanks");
  EXPECT_TRUE(pressed_.empty());
}

TEST_F(FocusNavigatorTest, AQuickAltEnterPressesNothing) {
  MakeButton("A", {300, 1400, 0});
  StepFrames(1);
  Key(Key::Tab);
  ASSERT_EQ(Focused(), "A");
  // Alt let go in the very frame Enter goes down.
  engine().input().PushKey(Key::Alt, true);
  StepFrames(1);
  engine().input().PushKey(Key::Return, true);
  engine().input().PushKey(Key::Alt, false);
  StepFrames(1);
  engine().input().PushKey(Key::Return, false);
  StepFrames(1);
  EXPECT_TRUE(pressed_.empty());
  Key(Key::Return);
  EXPECT_EQ(pressed_, std::vector<std::string>{"A"});
}

}  // namespace

namespace {

// A screen whose first and last elements start videos: the first Tab, Shift+Tab or arrow shows the
// focus on the nearest element from that end that costs nothing (Enter right after starts nothing).
TEST_F(FocusNavigatorTest, TheFirstTabOrArrowFromNoFocusPassesOverPaidElements) {
  MakeButton("VideoTop", {300, 1400, 0}).SetPaid(true);
  MakeButton("Play", {800, 1400, 0});
  MakeButton("Songs", {540, 900, 0});
  MakeButton("VideoBottom", {540, 400, 0}).SetPaid(true);
  StepFrames(1);
  const struct {
    platform::Key key;
    bool shift;
    const char* focused;
  } firsts[] = {{Key::Tab, false, "Play"}, {Key::Tab, true, "Songs"}, {Key::Down, false, "Play"}};
  for (const auto& first : firsts) {
    // A finger puts the keys aside; nothing has the focus.
    engine().input().PushTouch(9, {1, 1}, platform::TouchPhase::Began);
    StepFrames(1);
    engine().input().PushTouch(9, {1, 1}, platform::TouchPhase::Ended);
    StepFrames(1);
    nav().Focus(nullptr);
    Key(first.key, first.shift);
    EXPECT_EQ(Focused(), first.focused) << KeyName(first.key) << (first.shift ? " with Shift" : "");
  }
  Key(Key::Tab, true);
  EXPECT_EQ(Focused(), "VideoTop") << "still in reach once the focus shows";
  EXPECT_TRUE(pressed_.empty());
}

}  // namespace
