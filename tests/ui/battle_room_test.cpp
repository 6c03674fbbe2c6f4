// The battle room over the Battle tab and the online card's ways into a battle, driven through the
// hooks the battle fills in, with a room the test makes.
#include <gtest/gtest.h>

#include "panels_fixture.h"
#include "platform/render/Label.h"
#include "platform/ui/TextInput.h"
#include "ui/screens/BattleHooks.h"
#include "ui/screens/BattleRoomScreen.h"

namespace {

using namespace panels_test;
using Kind = BattleRoomView::ChatLine::Kind;
using platform::Key;

// The test plays the battle's part: view_ and busy_ are what the screens read through the hooks,
// and calls_ records what they ask for, in order. Tests edit the state, run frames and look at the
// labels, or tap and look at calls_.
class BattleRoomTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    BattleHooks& hooks = BattleHooks::Instance();
    hooks.serverUrl = "ws://127.0.0.1:7004";
    // The hook returns a pointer to the fixture's own view, so later edits are seen without
    // setting the hook again.
    hooks.room = [this]() -> const BattleRoomView* { return &view_; };
    hooks.busy = [this] { return busy_; };
    hooks.status = [] { return std::string(); };
    hooks.say = [this](const std::string& text) { calls_.push_back("say " + text); };
    hooks.emote = [this](const std::string& emotion) { calls_.push_back("emote " + emotion); };
    hooks.ready = [this] { calls_.push_back("ready"); };
    hooks.leave = [this] { calls_.push_back("leave"); };
    hooks.invite = [this] { calls_.push_back("invite"); };
    hooks.join = [this](const std::string& code) { calls_.push_back("join " + code); };
    // The hooks are filled before the panel is shown, so the panel finds them from its first
    // frame.
    ShowPanel(GroupHomeSceneType::BattleHome);
  }
  void TearDown() override {
    // The hooks object is shared between tests and its lambdas hold this fixture's pointer, so it
    // is emptied before the fixture goes.
    BattleHooks::Instance() = {};
    HomeFixture::TearDown();
  }
  // Each edit comes with a new revision number, which marks the view as changed, and two frames
  // for the screen to take it up. Edit view_ through here, not directly.
  void Change(const std::function<void(BattleRoomView&)>& edit) {
    edit(view_);
    ++view_.revision;
    Frames(2);
  }
  std::string TextOf(const std::string& path) {
    return HomeNode("BattleHome/" + path).GetComponent<platform::Label>()->text();
  }
  bool Shown(const std::string& path) { return HomeNode("BattleHome/" + path).activeInHierarchy(); }
  // Sends one byte per frame, so the text must be plain ASCII: a longer UTF-8 character would be
  // split.
  void Type(const std::string& text) {
    for (char c : text) {
      game().input().PushText(std::string(1, c));
      Frames(1);
    }
  }

  BattleRoomView view_;
  bool busy_ = false;
  std::vector<std::string> calls_;
};

TEST_F(BattleRoomTest, TheRoomShowsEachChangeAsItComesAndGivesThePanelBackAfter) {
  ASSERT_FALSE(Shown("Room"));
  Change([](BattleRoomView& v) {
    v.open = true;
    v.code = "PKEYHC";
    v.song = "Ode to Joy";
    // The labels checked below show which flags matter here: the third one, true for Ann, gives
    // "(you)", and the first one, true for Bob later on, gives the ready mark.
    v.players = {{"Ann", false, false, true, false}};
  });
  ASSERT_TRUE(Shown("Room"));
  EXPECT_FALSE(Shown("LastSong")) << "the room covers the panel's content";
  EXPECT_FALSE(Shown("Online"));
  EXPECT_TRUE(Shown("Title")) << "the panel's header stays";
  EXPECT_EQ(TextOf("Room/lbCode"), "PKEYHC");
  EXPECT_EQ(TextOf("Room/lbSong"), "Song: Ode to Joy");
  EXPECT_TRUE(Shown("Room/lbWaiting")) << "alone in the room";
  EXPECT_EQ(TextOf("Room/lbWaiting"), "Waiting for your friend to join...");
  EXPECT_EQ(TextOf("Room/lbPlayer0"), "Ann  (you)");
  EXPECT_FALSE(Shown("Room/lbPlayer1"));
  EXPECT_FALSE(Shown("Room/btnReady")) << "nobody to be ready for yet";

  Change([](BattleRoomView& v) {
    v.players.push_back({"Bob", true, false, false, false});
    v.chat = {{Kind::Joined, "Bob", ""}, {Kind::Ready, "Bob", ""}, {Kind::Said, "Bob", "hi there"},
              {Kind::Emotion, "Bob", "heart"}, {Kind::Emotion, "Bob", "unheard-of"}};
    v.canReady = true;
  });
  EXPECT_FALSE(Shown("Room/lbWaiting"));
  EXPECT_EQ(TextOf("Room/lbPlayer1"), "Bob");
  EXPECT_EQ(TextOf("Room/lbMark0"), "Not ready");
  EXPECT_EQ(TextOf("Room/lbMark1"), "\u2714 Ready");
  EXPECT_TRUE(Shown("Room/btnReady"));
  // Five chat lines leave the sixth row empty. An emotion without a symbol of its own is shown by
  // its name in brackets.
  const std::vector<std::string> lines{"Bob joined", "Bob is ready", "Bob: hi there", "Bob: \u2665", "Bob: (unheard-of)", ""};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(TextOf("Room/lbChat" + std::to_string(i)), lines[i]) << i;

  // A long chat keeps its newest lines; a player gone is marked so.
  Change([](BattleRoomView& v) {
    for (int i = 0; i < 10; ++i) v.chat.push_back({Kind::Said, "Ann", std::to_string(i)});
    v.chat.push_back({Kind::Dropped, "Bob", ""});
    v.players[1].away = true;
    v.canReady = false;
  });
  EXPECT_EQ(TextOf("Room/lbChat" + std::to_string(BattleRoomScreen::kChatRows - 1)), "Bob dropped out");
  EXPECT_EQ(TextOf("Room/lbChat0"), "Ann: 5");
  EXPECT_EQ(TextOf("Room/lbMark1"), "Away");
  EXPECT_FALSE(Shown("Room/btnReady"));

  Change([](BattleRoomView& v) { v.open = false; });
  EXPECT_FALSE(Shown("Room"));
  EXPECT_TRUE(Shown("LastSong"));
  EXPECT_TRUE(Shown("Online"));
}

TEST_F(BattleRoomTest, TheRoomsButtonsAndChatFieldReachTheBattle) {
  Change([](BattleRoomView& v) {
    v.open = true;
    v.players = {{"Ann", false, false, true, false}, {"Bob", true, true, false, false}};
    v.canReady = true;
  });
  Tap("Music_", HomeNode("BattleHome/Room/btnReady"));
  Tap("Music_", HomeNode("BattleHome/Room/btnEmotion_star"));
  Tap("Music_", HomeNode("BattleHome/Room/ChatField"));
  Type("gl hf");
  // The key goes down and up in separate frames; Return sends the text and empties the field.
  game().input().PushKey(Key::Return, true);
  Frames(1);
  game().input().PushKey(Key::Return, false);
  Frames(1);
  EXPECT_EQ(HomeNode("BattleHome/Room/ChatField").GetComponent<platform::TextInput>()->text(), "");
  // Send with an empty field says nothing.
  Tap("Music_", HomeNode("BattleHome/Room/btnSend"));
  Tap("Music_", HomeNode("BattleHome/Room/btnLeave"));
  // Comparing the whole list checks the order and also that nothing extra was sent: an empty
  // message would stand as a second "say" entry before "leave".
  EXPECT_EQ(calls_, (std::vector<std::string>{"ready", "emote star", "say gl hf", "leave"}));
}

TEST_F(BattleRoomTest, TheOnlineCardOffersItsWaysInOnlyWithAServerAndNoBattleUnderWay) {
  const char* actions[] = {"Online/btnFindMatch", "Online/btnInvite", "Online/CodeField", "Online/btnJoin"};
  for (const char* a : actions) EXPECT_TRUE(Shown(a)) << a;
  EXPECT_EQ(TextOf("Online/lbBattleServer"), "Server: ws://127.0.0.1:7004");
  Tap("Music_", HomeNode("BattleHome/Online/btnJoin"));
  EXPECT_TRUE(calls_.empty()) << "no code typed, nothing to join";
  Tap("Music_", HomeNode("BattleHome/Online/CodeField"));
  Type("pkey-hc");
  Tap("Music_", HomeNode("BattleHome/Online/btnJoin"));
  Tap("Music_", HomeNode("BattleHome/Online/btnInvite"));
  // The code arrives as typed, with its small letters and hyphen. The first tap on Join left no
  // entry, because the field was empty then.
  EXPECT_EQ(calls_, (std::vector<std::string>{"join pkey-hc", "invite"}));

  // The hook reads busy_ afresh, so setting the flag and running frames is enough here; no
  // revision is involved.
  busy_ = true;
  Frames(2);
  for (const char* a : actions) EXPECT_FALSE(Shown(a)) << a;
  // The flag is lowered before the address is cleared, so that only the missing server can be what
  // hides the controls.
  busy_ = false;
  BattleHooks::Instance().serverUrl.clear();
  Frames(2);
  for (const char* a : actions) EXPECT_FALSE(Shown(a)) << a;
  EXPECT_NE(TextOf("Online/lbBattleServer").find("No battle server is set"), std::string::npos);
}

}  // namespace
