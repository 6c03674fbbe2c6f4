/*
 * Runs text lines against named handlers and keeps a log of its own. The first parameter picks the
 * handler; the others are passed on as strings, with lists and nested commands turned back into
 * text.
 */
#include "devtools/console/RemoteConsole.h"

#include "devtools/console/ConsoleParams.h"

namespace Vellora::Utils {

void RemoteConsole::RegisterCommand(const std::string& name, Handler handler) {
  commands_[ToLowerAscii(name)] = std::move(handler);
}

bool RemoteConsole::HasCommand(std::string_view name) const { return commands_.count(ToLowerAscii(name)) > 0; }

void RemoteConsole::Execute(std::string_view line) {
  std::vector<ConsoleParam> params = SplitParameters(line);
  if (params.empty()) return;
  std::vector<std::string> words;
  for (const ConsoleParam& p : params) words.push_back(p.kind == ConsoleParam::Kind::Text ? p.text : p.Display());
  const std::string name = words.front();
  words.erase(words.begin());
  if (auto it = commands_.find(ToLowerAscii(name)); it != commands_.end()) {
    // The handler may register or replace commands: call a copy.
    Handler handler = it->second;
    handler(words);
    return;
  }
  if (fallback_) {
    // The fallback gets the whole line as typed, with its quotes and brackets, not the split
    // words.
    if (std::string answer = fallback_(line); !answer.empty()) Log(answer);
    return;
  }
  Log("Unknown command " + name);
}

void RemoteConsole::Log(const std::string& text) {
  // Lines are kept even when no sink is set.
  lines_.push_back(text);
  if (sink_) sink_(text);
}

}  // namespace Vellora::Utils
