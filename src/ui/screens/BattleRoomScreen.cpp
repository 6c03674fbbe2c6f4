/*
 * Draws the battle room from a view the battle supplies through BattleHooks, and sends the
 * player's actions back the same way. Update polls that view: Show swaps the panel's content for
 * the room and back, and Refresh rewrites the labels when the revision has changed. The screen
 * changes no room data itself, so a sent line or a ready mark appears only once it comes back in
 * the view. BuildBattleRoom must have set the labels before the first Refresh, which uses them
 * unchecked.
 */
#include "ui/screens/BattleRoomScreen.h"

#include "app/data/Localization.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "ui/screens/BattleHooks.h"
#include "ui/screens/LocalizedLabel.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {

using platform::Color;
using platform::Node;
using platform::TextAlign;
using platform::Vec2;
using platform::Vec3;

namespace {

std::string Text(std::string_view key) { return Utils::Localization::Instance().Get(key); }

// The room's card spans the panel's content, from under its header to above the menu bar.
constexpr Vec3 kRoomAt{0, -80, UiDepth::kCover};
// Half the height, 660, is the top edge that the builder measures from; y = 0 is the card's
// middle.
constexpr Vec2 kRoomSize{980, 1320};
// The first chat row's y and the step down to the next: six rows run from -90 to -340.
constexpr float kChatTop = -90, kChatPitch = 50;
constexpr int kChatLimit = 120;  // characters a chat line may have

}  // namespace

// The line must exist: at() throws past the end, so Refresh checks the index before calling.
std::string BattleRoomScreen::ChatText(const BattleRoomView& view, size_t line) {
  using Kind = BattleRoomView::ChatLine::Kind;
  const BattleRoomView::ChatLine& l = view.chat.at(line);
  switch (l.kind) {
    case Kind::Said: return l.who + ": " + l.text;
    case Kind::Emotion:
      // The name travels and the sign is looked up here. A name missing from the table is still
      // shown, in brackets: "wink" from Ann gives "Ann: (wink)".
      for (const Emotion& e : kEmotions)
        if (l.text == e.name) return l.who + ": " + e.sign;
      return l.who + ": (" + l.text + ")";
    case Kind::Joined: return FormatText(Text("battle_joined"), l.who);
    case Kind::Left: return FormatText(Text("battle_left"), l.who);
    case Kind::Ready: return FormatText(Text("battle_is_ready"), l.who);
    case Kind::Dropped: return FormatText(Text("battle_dropped"), l.who);
    case Kind::Rejoined: return FormatText(Text("battle_rejoined"), l.who);
  }
  // Reached only by a value outside the listed kinds.
  return {};
}

// No hook, no view and a view that is not open all count as closed. Whoever supplies the view must
// change its revision with its content, or the labels keep the old state.
void BattleRoomScreen::Update() {
  const BattleHooks& hooks = BattleHooks::Instance();
  const BattleRoomView* view = hooks.room ? hooks.room() : nullptr;
  const bool open = view && view->open;
  if (open != shown_) Show(open);
  if (open && (view->revision != revision_ || !shown_)) Refresh(*view);
}

void BattleRoomScreen::Show(bool open) {
  shown_ = open;
  // No longer matches the view's revision, which starts at 0, so opening a room refreshes it in
  // the same Update even if its number equals that of the room before.
  revision_ = -1;
  // The panel's own content gives way to the room, and comes back after.
  for (Node* node : covered) node->SetActive(!open);
  if (room) room->SetActive(open);
  // A hidden field must not go on taking the keyboard.
  if (!open && chatField) chatField->Unfocus();
}

void BattleRoomScreen::Refresh(const BattleRoomView& view) {
  revision_ = view.revision;
  // A room without a code was not made by invitation: the caption and the code both go, and the
  // waiting line speaks of looking for an opponent.
  const bool invite = !view.code.empty();
  lbCodeCaption->node().SetActive(invite);
  lbCode->node().SetActive(invite);
  lbCode->SetText(view.code);
  lbSong->SetText(view.song.empty() ? std::string() : FormatText(Text("battle_room_song"), view.song));
  // The waiting line sits at the height of the second player row, so it shows only while that row
  // is empty.
  const bool alone = view.players.size() < 2;
  lbWaiting->node().SetActive(alone);
  // Connecting comes first, whatever the code says; then a code means waiting for a friend, and no
  // code means a search.
  lbWaiting->SetText(view.connecting ? Text("battle_connecting")
                     : invite        ? Text("battle_waiting_friend")
                                     : Text("battle_looking"));
  // Rows without a player are hidden, and players beyond the second are not shown.
  for (size_t i = 0; i < kPlayerRows; ++i) {
    const bool there = i < view.players.size();
    lbPlayers[i]->node().SetActive(there);
    lbMarks[i]->node().SetActive(there);
    if (!there) continue;
    const BattleRoomView::Player& p = view.players[i];
    std::string name = p.name;
    if (p.me) name += "  (" + Text("battle_you") + ")";
    if (p.bot) name += "  (" + Text("battle_bot") + ")";
    lbPlayers[i]->SetText(name);
    // Away outranks ready: a player who was ready and dropped out reads as away, in orange. The
    // colour below follows the same order.
    lbMarks[i]->SetText(p.away ? Text("battle_away") : p.ready ? "\u2714 " + Text("battle_ready") : Text("battle_not_ready"));
    lbMarks[i]->SetColor(p.away ? UiPalette::kOrange : p.ready ? UiPalette::kGreen : UiPalette::kTextDim);
  }
  btnReady->SetActive(view.canReady);
  // The newest lines at the bottom.
  const size_t first = view.chat.size() > kChatRows ? view.chat.size() - kChatRows : 0;
  // With 9 lines the first shown is 3, so the rows hold 3 to 8. With 4 lines they fill from the
  // top and the last two are blanked, which also wipes what an earlier room left there.
  for (size_t row = 0; row < kChatRows; ++row) {
    const size_t line = first + row;
    lbChat[row]->SetText(line < view.chat.size() ? ChatText(view, line) : std::string());
    // What players say or send is bright; changes of the room are dim.
    const bool said = line < view.chat.size() && (view.chat[line].kind == BattleRoomView::ChatLine::Kind::Said ||
                                                  view.chat[line].kind == BattleRoomView::ChatLine::Kind::Emotion);
    lbChat[row]->SetColor(said ? UiPalette::kText : UiPalette::kTextDim);
  }
}

void BattleRoomScreen::SendChat() {
  // An empty field sends nothing, so pressing Send twice sends one line.
  if (!chatField || chatField->text().empty()) return;
  if (BattleHooks::Instance().say) BattleHooks::Instance().say(chatField->text());
  chatField->SetText("");
}

BattleRoomScreen& BuildBattleRoom(Node& panel, size_t firstCovered) {
  auto& screen = panel.AddComponent<BattleRoomScreen>();
  // Collected before the room's card is added to the same panel; otherwise the card would be in
  // the list and be hidden whenever it should show.
  for (size_t i = firstCovered; i < panel.children().size(); ++i) screen.covered.push_back(panel.children()[i].get());
  Node& room = UiKit::Card(panel, "Room", kRoomAt, kRoomSize, UiPalette::kCard);
  screen.room = &room;
  constexpr float top = kRoomSize.y / 2;

  UiKit::LocalText(room, "Title", {-440, top - 70, -1}, "battle_room_title", 48, UiPalette::kText, true,
                   TextAlign::Left);
  UiButton leave = UiKit::MakeLocalButton(room, "btnLeave", {320, top - 70, -1}, {260, 88}, UiPalette::kPink,
                                          "battle_leave", 40);
  // The hook is looked up at each click, so it may be filled in after the screen is built. It is
  // tested first because calling an empty std::function throws.
  leave.button->onClick.Add([] {
    if (BattleHooks::Instance().leave) BattleHooks::Instance().leave();
  });

  screen.lbCodeCaption = &UiKit::LocalText(room, "lbCodeCaption", {0, top - 170, -1}, "battle_room_code", 34,
                                           UiPalette::kTextDim);
  // Big and spaced: a friend hears it read out over the phone.
  screen.lbCode = &UiKit::Text(room, "lbCode", {0, top - 270, -1}, "", 130, UiPalette::kGold, true);
  screen.lbSong = &UiKit::Text(room, "lbSong", {0, top - 380, -1}, "", 38, UiPalette::kText);
  screen.lbSong->SetMaxWidth(900);

  for (size_t i = 0; i < BattleRoomScreen::kPlayerRows; ++i) {
    // Rows at 180 and 90, each 78 high, leave 12 between them.
    const float y = top - 480 - 90 * static_cast<float>(i);
    UiKit::Box(room, "PlayerRow" + std::to_string(i), {0, y, -0.5f}, {920, 78}, UiPalette::kCardRaised, 20);
    screen.lbPlayers[i] = &UiKit::Text(room, "lbPlayer" + std::to_string(i), {-430, y, -1}, "", 38, UiPalette::kText,
                                       true, TextAlign::Left);
    screen.lbPlayers[i]->SetMaxWidth(560);
    screen.lbMarks[i] = &UiKit::Text(room, "lbMark" + std::to_string(i), {430, y, -1}, "", 34, UiPalette::kTextDim,
                                     true, TextAlign::Right);
  }
  screen.lbWaiting = &UiKit::Text(room, "lbWaiting", {0, top - 570, -1}, "", 36, UiPalette::kTextDim);
  screen.lbWaiting->SetMaxWidth(880);

  UiButton ready = UiKit::MakeLocalButton(room, "btnReady", {0, -10, -1}, {380, 96}, UiPalette::kGreen,
                                          "battle_ready", 44);
  ready.button->onClick.Add([] {
    if (BattleHooks::Instance().ready) BattleHooks::Instance().ready();
  });
  screen.btnReady = ready.node;

  // The chat: the room's last lines, the emotions, and a field with Send.
  UiKit::Box(room, "ChatBox", {0, kChatTop - kChatPitch * (BattleRoomScreen::kChatRows - 1) / 2, -0.5f},
             {920, kChatPitch * BattleRoomScreen::kChatRows + 20}, Color::Rgb(0x15122f), 20);
  for (size_t row = 0; row < BattleRoomScreen::kChatRows; ++row) {
    platform::Label& line = UiKit::Text(room, "lbChat" + std::to_string(row),
                                        {-440, kChatTop - kChatPitch * static_cast<float>(row), -1}, "", 32,
                                        UiPalette::kText, false, TextAlign::Left);
    line.SetMaxWidth(880);
    screen.lbChat[row] = &line;
  }
  // Counted up from the bottom edge: -660 + 190 = -470, below the last chat row at -340 and above
  // the field at -580.
  const float emotionsY = -top + 190;
  for (size_t i = 0; i < BattleRoomScreen::kEmotions.size(); ++i) {
    const BattleRoomScreen::Emotion& e = BattleRoomScreen::kEmotions[i];
    // Five buttons 190 apart centre on x = 0, from -380 to 380. The step and the start suit five
    // emotions; another number needs both changed.
    UiButton b = UiKit::MakeButton(room, std::string("btnEmotion_") + e.name,
                                   {-380 + 190 * static_cast<float>(i), emotionsY, -1}, {160, 90},
                                   UiPalette::kCardRaised, e.sign, 54);
    b.button->onClick.Add([name = std::string(e.name)] {
      if (BattleHooks::Instance().emote) BattleHooks::Instance().emote(name);
    });
  }
  const float fieldY = -top + 80;
  platform::TextInput& field =
      UiKit::TextField(room, "ChatField", {-140, fieldY, -1}, {640, 90}, "battle_chat_hint", 34, kChatLimit);
  // Submitting from the field and pressing Send take the same path. Both handlers refer to the
  // screen on the panel, which is the parent of this card.
  field.onSubmit.Add([&screen](const std::string&) { screen.SendChat(); });
  screen.chatField = &field;
  UiButton send = UiKit::MakeLocalButton(room, "btnSend", {330, fieldY, -1}, {240, 90}, UiPalette::kAccentDeep,
                                         "battle_send", 38);
  send.button->onClick.Add([&screen] { screen.SendChat(); });
  // One line in every language: a caption shrinks rather than leave its button.
  for (const UiButton* b : {&leave, &ready, &send})
    b->label->node().GetComponent<LocalizedLabel>()->FitWithin(b->face->size().x - 36, 22);

  // Matches shown_ starting as false: Update calls Show only on a change, so a card left visible
  // here would stay until a room had opened and closed.
  room.SetActive(false);
  return screen;
}

}  // namespace Vellora::KeyRush
