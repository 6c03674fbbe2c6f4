/*
 * Checks a list that shows many items through a few reused row nodes. The builder creates a row
 * once and the binder fills it with an item's index whenever it comes to show another item; both
 * are counted or recorded here. Scrolling comes from drags, flicks and ScrollTo, and is kept
 * between 0 and the content height less the viewport. Positions follow from 100-unit rows with row
 * 0 centred at y 1410.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/render/Label.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollList.h"
#include "ui_fixture.h"

using namespace platform;

class ScrollListTest : public UiFixture {
 protected:
  // 1000 songs in rows 100 tall through a 1000-tall viewport centred at (540, 960); each row has
  // a "Buy" button on its right and a label naming its item.
  ScrollList& MakeList(int count = 1000) {
    Node& n = engine().scene().CreateNode("Songs");
    n.SetPosition({540, 960, 0});
    ScrollList& list = n.AddComponent<ScrollList>();
    list.SetViewportSize({1000, 1000});
    list.SetRowHeight(100);
    list.SetRowBuilder([this](Node& row) {
      ++built_;
      row.AddComponent<Label>();
      Node& buy = row.AddChild("Buy");
      buy.SetLocalPosition({400, 0, 0});
      buy.AddComponent<BoxCollider2D>().SetSize({150, 80});
      // The row will show other items later, so the click reads the label's present text rather
      // than an index kept from building.
      buy.AddComponent<Button>().onClick.Add([this, &row] { bought_.push_back(row.GetComponent<Label>()->text()); });
    });
    list.SetRowBinder([this](Node& row, int index) {
      bound_.push_back(index);
      row.GetComponent<Label>()->SetText(std::to_string(index));
    });
    list.SetItemCount(count);
    return list;
  }
  std::set<int> Shown(const ScrollList& list) const {
    std::set<int> out;
    // Spare rows stay among the children but inactive, and may carry the label of an old item or
    // none, so they are skipped.
    for (auto& ch : const_cast<ScrollList&>(list).content().children())
      if (ch->activeSelf()) out.insert(std::stoi(ch->GetComponent<Label>()->text()));
    return out;
  }
  // The world y of the row showing `index`.
  float RowY(ScrollList& list, int index) const { return list.RowNode(index)->position().y; }
  // Presses and moves but does not lift, so the caller can look at the list in mid-drag and must
  // call Up itself. The number of steps sets the speed, as each move takes one frame.
  void Drag(Vec2 from, float dy, int steps) {
    Down(from);
    for (int i = 1; i <= steps; ++i) Move({from.x, from.y + dy * i / steps});
  }

  int built_ = 0;
  std::vector<int> bound_;
  std::vector<std::string> bought_;
};

TEST_F(ScrollListTest, ThousandItemsUseAFewRowsAndBindTheRightIndicesWhenScrolled) {
  ScrollList& list = MakeList();
  // Ten rows fill the viewport and two more are built ahead for partly visible ones. Those two are
  // not bound until they are needed.
  EXPECT_EQ(list.rowNodeCount(), 12);
  EXPECT_EQ(built_, 12);
  std::set<int> first10;
  for (int i = 0; i < 10; ++i) first10.insert(i);
  EXPECT_EQ(Shown(list), first10);
  EXPECT_EQ(std::set<int>(bound_.begin(), bound_.end()), first10);
  EXPECT_FLOAT_EQ(RowY(list, 0), 960 + 500 - 50);

  // Drag the list up by 250: items 2..12 show (2 and 12 in part), 0 and 1 leave.
  bound_.clear();
  // Without this the list would coast after the lift and the exact positions below would not hold.
  list.SetInertia(false);
  Drag({300, 900}, 250, 5);
  Up({300, 1150});
  EXPECT_NEAR(list.scrollPosition(), 250, 0.5);
  std::set<int> shown = Shown(list);
  EXPECT_EQ(*shown.begin(), 2);
  EXPECT_EQ(*shown.rbegin(), 12);
  EXPECT_EQ(shown.size(), 11u);
  EXPECT_EQ(std::set<int>(bound_.begin(), bound_.end()), (std::set<int>{10, 11, 12}));  // only the new ones
  // Row 2 starts 200 units below row 0, so its centre is 1410 - 200 + 250 = 1460, right on the
  // viewport's top edge.
  EXPECT_NEAR(RowY(list, 2), 960 + 500 + 250 - 250, 0.5);

  bound_.clear();
  list.ScrollTo(500);
  EXPECT_FLOAT_EQ(RowY(list, 500), 1410);
  EXPECT_EQ(*Shown(list).begin(), 500);
  // Item 995 at the top would need 99500, but 1000 * 100 - 1000 = 99000 is the limit.
  list.ScrollTo(995);  // clamped: the last item sits at the bottom
  EXPECT_FLOAT_EQ(list.scrollPosition(), list.maxScrollPosition());
  EXPECT_FLOAT_EQ(list.maxScrollPosition(), 99000);
  EXPECT_EQ(*Shown(list).rbegin(), 999);
  EXPECT_FLOAT_EQ(RowY(list, 999), 960 - 500 + 50);
  EXPECT_EQ(list.RowNode(5), nullptr);
  // A jump binds just the rows around its target, not the hundreds of items it passes over.
  for (int i : bound_) EXPECT_TRUE((i >= 500 && i < 512) || (i >= 990 && i < 1000)) << i;
  EXPECT_EQ(list.rowNodeCount(), 12);
  EXPECT_EQ(built_, 12);
}

TEST_F(ScrollListTest, DraggingStopsAtBothEnds) {
  ScrollList& list = MakeList(30);  // 3000 tall: 2000 of scroll
  list.SetInertia(false);
  Drag({300, 900}, -400, 4);  // pull down at the top
  EXPECT_EQ(list.scrollPosition(), 0);
  Up({300, 500});
  list.ScrollTo(-3);
  EXPECT_EQ(list.scrollPosition(), 0);
  list.ScrollTo(25);
  // ScrollTo(25) was already clamped from 2500 to 2000, so the whole drag pushes against the end.
  Drag({300, 500}, 900, 6);
  EXPECT_FLOAT_EQ(list.scrollPosition(), 2000);
  Up({300, 1400});
  EXPECT_EQ(*Shown(list).rbegin(), 29);

  // Fewer items than fit: nothing to scroll, only their rows show.
  list.SetItemCount(3);
  EXPECT_EQ(list.scrollPosition(), 0);
  EXPECT_EQ(Shown(list), (std::set<int>{0, 1, 2}));
  Drag({300, 900}, 300, 3);
  EXPECT_EQ(list.scrollPosition(), 0);
}

TEST_F(ScrollListTest, FlickKeepsScrollingSlowsDownAndStopsAtTheEnd) {
  ScrollList& list = MakeList();
  Drag({300, 600}, 600, 6);  // 100 units a frame
  Up({300, 1200});
  const float released = list.scrollPosition();
  // 100 units a frame is about 6000 a second; the bound is loose to leave room for smoothing and
  // slowing.
  EXPECT_GT(list.velocity(), 3000);
  StepFrames(10);
  const float later = list.scrollPosition();
  EXPECT_GT(later, released + 300);
  StepFrames(600);
  EXPECT_EQ(list.velocity(), 0);
  const float rest = list.scrollPosition();
  StepFrames(10);
  EXPECT_EQ(list.scrollPosition(), rest);

  // A touch stops a flick; a flick into the end stops there.
  list.ScrollTo(990);
  // Item 990 is at 99000, the very end, so this flick runs back towards the start and its velocity
  // is negative.
  Drag({300, 600}, -600, 6);
  Up({300, 0});
  StepFrames(5);
  EXPECT_LT(list.velocity(), 0);
  Down({300, 900});
  EXPECT_EQ(list.velocity(), 0);
  Up({300, 900});
  list.ScrollTo(980);
  // From 98000 the drag reaches 98600, and the fast release has 400 units left before the end.
  Drag({300, 500}, 600, 3);
  Up({300, 1100});
  StepFrames(120);
  EXPECT_FLOAT_EQ(list.scrollPosition(), list.maxScrollPosition());
  EXPECT_EQ(list.velocity(), 0);
}

TEST_F(ScrollListTest, RowButtonClicksOnATapButADragScrollsInstead) {
  ScrollList& list = MakeList();
  list.SetInertia(false);
  const Vec2 buyOnRow3{540 + 400, 960 + 500 - 350};
  Tap(buyOnRow3);
  EXPECT_EQ(bought_, std::vector<std::string>{"3"});
  // The list moves with the finger, so the finger lifts over the very button it pressed. The click
  // is dropped because the touch became a scroll, not because it left the button.
  Drag(buyOnRow3, 200, 4);
  Up({buyOnRow3.x, buyOnRow3.y + 200});
  EXPECT_EQ(bought_.size(), 1u);
  EXPECT_NEAR(list.scrollPosition(), 200, 0.5);
  Tap(buyOnRow3);  // now row 5 is there
  EXPECT_EQ(bought_.back(), "5");
}
