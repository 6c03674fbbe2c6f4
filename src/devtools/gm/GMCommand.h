#pragma once
// The GM commands typed into the developer window: one public method per command, found by name
// in any letter case through ConsoleCommands.
#include <cstdint>
#include <string>

#include "devtools/console/ConsoleCommands.h"

namespace Vellora::KeyRush {

class GMCommand {
 public:
  static constexpr const char* kQualityDetail =
      "Params> 0: Fastest, 1: Fast, 2: Simple, 3: Good, 4: Beautiful, 5: Fantastic.";

  // Help of every command, or of one; logged as an error line so it stands out, and answered.
  std::string Help();
  std::string Help(std::string command);
  std::string Quality(int32_t level);
  std::string CheckQuality();
  // The play request's autoplay flag.
  std::string Auto(int32_t value);
  std::string Auto() { return Auto(1); }
  std::string NotAuto() { return Auto(0); }
  std::string PauseGame(int32_t value);
  void Unsync();
  // A test interstitial from the first interstitial provider.
  void Ad();
  void Rads();
  void gem(int32_t n);
  void exp(int32_t n);
  // A/B options for this run; nothing is stored.
  void ab();
  void ag(int32_t value);
  void day0pn(int32_t value);
  void itp(int32_t value);
  void sc(int32_t value);
  void lc(int32_t value);

  void ListConsoleMethods(Utils::ConsoleMethodList<GMCommand>& list);
};

// The one command provider of this engine, created and registered on the first call.
GMCommand& EnsureGmCommands();
// Null until EnsureGmCommands made it.
GMCommand* ExistingGmCommands();

}  // namespace Vellora::KeyRush
