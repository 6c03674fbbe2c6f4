#pragma once
// The battle room over the battle home panel: the invitation code, big enough to read out, the
// song, the players with their ready marks, the room's chat (words and emotions) with each change
// of the room as a line of its own, Ready and Leave. It shows while the player is in a room (or on
// the way to one) and hides the panel's own content meanwhile.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace platform {
class Label;
class Node;
class TextInput;
}  // namespace platform

namespace Vellora::KeyRush {

struct BattleRoomView;

class BattleRoomScreen : public platform::Component {
 public:
  // The emotions a player can send, by the name that travels and the sign that shows.
  struct Emotion {
    const char* name;
    const char* sign;
  };
  static constexpr std::array<Emotion, 5> kEmotions{
      {{"smile", "\u263A"}, {"heart", "\u2665"}, {"star", "\u2605"}, {"music", "\u266A"}, {"sad", "\u2639"}}};
  static constexpr size_t kChatRows = 6;
  static constexpr size_t kPlayerRows = 2;

  std::vector<platform::Node*> covered;  // the panel's content, hidden while the room shows
  platform::Node* room = nullptr;        // the room's card
  platform::Label* lbCodeCaption = nullptr;
  platform::Label* lbCode = nullptr;
  platform::Label* lbSong = nullptr;
  platform::Label* lbWaiting = nullptr;
  std::array<platform::Label*, kPlayerRows> lbPlayers{};
  std::array<platform::Label*, kPlayerRows> lbMarks{};
  std::array<platform::Label*, kChatRows> lbChat{};
  platform::Node* btnReady = nullptr;
  platform::TextInput* chatField = nullptr;

  void Update() override;
  // Sends what the chat field holds and empties it.
  void SendChat();

  // One chat line as the room shows it, in the language in force.
  static std::string ChatText(const BattleRoomView& view, size_t line);

 private:
  void Show(bool open);
  void Refresh(const BattleRoomView& view);
  bool shown_ = false;
  int revision_ = -1;
};

// Builds the room over `panel` (hidden until the player is in a room), in place of the panel's
// children from `firstCovered` on.
BattleRoomScreen& BuildBattleRoom(platform::Node& panel, size_t firstCovered);

}  // namespace Vellora::KeyRush
