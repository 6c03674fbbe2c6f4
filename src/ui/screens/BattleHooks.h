#pragma once
// What the battle home's online card needs from the battle, which sits above the screens: the
// server the player is to battle on (empty: none named, and nothing touches the network) and a
// way to start a battle. The program fills them in at boot.
#include <functional>
#include <string>

#include "platform/core/Engine.h"

namespace Vellora::KeyRush {

struct BattleHooks {
  std::string serverUrl;
  // Finds an opponent (or a bot) and plays the song in the battle's room.
  std::function<void()> findMatch;
  // A line about the battle under way, for the card; empty when none.
  std::function<std::string()> status;

  static BattleHooks& Instance() { return platform::Engine::Current().Service<BattleHooks>(); }
};

}  // namespace Vellora::KeyRush
