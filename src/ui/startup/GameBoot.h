#pragma once
// How a program starts the game on an engine: screens registered, the first singletons made, the
// splash screen opened. Start-up then runs frame by frame as the engine steps.
//
//   platform::Engine engine(engineOptions);
//   Vellora::KeyRush::GameBootOptions boot{.offline = offline, .printState = printState, .now = now};
//   Vellora::KeyRush::GameBoot(engine, boot);
//   ... step frames ...
//   Vellora::KeyRush::GameQuit(engine, boot, std::cout);
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/WallClock.h"
#include "ui/startup/ServiceWiring.h"

namespace platform {
class Engine;
}

namespace Vellora::KeyRush {

struct GameBootOptions {
  // The device reports no network: nothing waits for a download or the country lookup.
  bool offline = false;
  // GameQuit prints GameStateReport.
  bool printState = false;
  // The calendar time the game starts at (the clock runs on from there); empty: the system's.
  std::optional<platform::WallClock::TimePoint> now = std::nullopt;
  // The ad network's fill and whether its ads close by themselves (headless runs).
  ServiceWiringOptions services{};
};

// Once, on an engine that has not run the game yet, before its first frame.
void GameBoot(platform::Engine& engine, const GameBootOptions& options = {});

// When the program quits: the preferences are written, and with printState the report goes to
// `out` as one line.
void GameQuit(platform::Engine& engine, const GameBootOptions& options, std::ostream& out);
void GameQuit(platform::Engine& engine);

// What a run ended with, for checks from outside:
//   {"screen":"Music_","stages":{"GameStarted":true,...,"GameStoreData":true},"diamonds":20,
//    "lives":5,"analytics":{"engine":[{"name":...,"value":...,"parameters":{...}}],"social":[...]}}
// "screen" is the frontmost popup, else the current screen ("" before the first one).
nlohmann::ordered_json GameState(platform::Engine& engine);
// GameState's "screen" alone, without making the rest (a loop may ask every frame).
std::string FrontScreen(platform::Engine& engine);
// A section of GameState that a layer above this one fills (the run in play), read when the state
// is made; set again to replace, an empty function to drop it.
void SetStateSection(platform::Engine& engine, const std::string& name,
                     std::function<nlohmann::ordered_json()> section);
// GameState as one line of JSON.
std::string GameStateReport(platform::Engine& engine);

}  // namespace Vellora::KeyRush
