#pragma once
// What the battle home's screens need from the battle, which sits above them: the server the player
// is to battle on (empty: none named, and nothing touches the network), ways to start a battle, and
// the room the player is in, with the room's actions. The program fills them in at boot.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace Vellora::KeyRush {

// The room as the room screen shows it.
struct BattleRoomView {
  struct Player {
    std::string name;
    bool ready = false, bot = false, me = false, away = false;
  };
  struct ChatLine {
    // What happened: a player said something, sent an emotion, or the room changed.
    enum class Kind { Said, Emotion, Joined, Left, Ready, Dropped, Rejoined };
    Kind kind = Kind::Said;
    std::string who, text;  // text: the words, or the emotion's name
  };
  bool open = false;        // the player is in a room (or on the way to one)
  bool connecting = false;  // no room yet
  std::string code;         // the invitation code, when the room has one
  std::string song;         // the song's title
  std::vector<Player> players;
  std::vector<ChatLine> chat;  // oldest first
  bool canReady = false;       // the player may mark themselves ready
  int revision = 0;            // changes whenever anything above does
};

struct BattleHooks {
  std::string serverUrl;
  // Finds an opponent (or a bot) and plays the song in the battle's room.
  std::function<void()> findMatch;
  // Makes a room with an invitation code to read out to a friend / joins the room of a code.
  std::function<void()> invite;
  std::function<void(const std::string& code)> join;
  // A line about the battle under way (or why the last one could not be played), for the card;
  // empty when there is nothing to say.
  std::function<std::string()> status;
  // A battle is under way: the ways into another wait.
  std::function<bool()> busy;
  // The room screen: the room, or null when the player is in none.
  std::function<const BattleRoomView*()> room;
  std::function<void(const std::string& text)> say;
  std::function<void(const std::string& emotion)> emote;
  std::function<void()> ready;
  std::function<void()> leave;

  static BattleHooks& Instance() { return platform::Engine::Current().Service<BattleHooks>(); }
};

}  // namespace Vellora::KeyRush
