#pragma once
// How a program starts the game on an engine: screens registered, the first singletons made, the
// splash screen opened. Start-up then runs frame by frame as the engine steps.
//
//   platform::Engine engine(engineOptions);
//   Vellora::KeyRush::GameBoot(engine, {.offline = offline});
//   ... step frames ...
//   Vellora::KeyRush::GameQuit(engine);
//   if (printState) std::cout << Vellora::KeyRush::GameStateReport(engine) << "\n";
#include <string>

#include <nlohmann/json.hpp>

namespace platform {
class Engine;
}

namespace Vellora::KeyRush {

struct GameBootOptions {
  // The device reports no network: nothing waits for a download or the country lookup.
  bool offline = false;
};

// Once, on an engine that has not run the game yet, before its first frame.
void GameBoot(platform::Engine& engine, const GameBootOptions& options = {});

// When the program quits: the preferences are written.
void GameQuit(platform::Engine& engine);

// What a run ended with, for checks from outside:
//   {"screen":"Music_","stages":{"GameStarted":true,...,"GameStoreData":true},"diamonds":20,
//    "lives":5,"analytics":{"engine":[{"name":...,"value":...,"parameters":{...}}],"social":[...]}}
// "screen" is the frontmost popup, else the current screen ("" before the first one).
nlohmann::ordered_json GameState(platform::Engine& engine);
// GameState as one line of JSON.
std::string GameStateReport(platform::Engine& engine);

}  // namespace Vellora::KeyRush
