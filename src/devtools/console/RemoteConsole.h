#pragma once
// The remote debugging console: a second, separate set of commands with a log of its own. Here it
// stands in for the phone's remote console: commands arrive as text lines (StdinRemoteConsole reads
// them from the program's standard input) and what the console logs goes to a sink (the terminal).
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"

namespace Vellora::Utils {

class RemoteConsole {
 public:
  using Handler = std::function<void(const std::vector<std::string>& args)>;
  using Sink = std::function<void(const std::string& line)>;
  // Lines no registered command takes; answers a text to log (empty: nothing).
  using Fallback = std::function<std::string(std::string_view line)>;

  static RemoteConsole& Instance() { return platform::Engine::Current().Service<RemoteConsole>(); }

  // Names match in any letter case; a later registration under a name replaces the earlier one.
  void RegisterCommand(const std::string& name, Handler handler);
  bool HasCommand(std::string_view name) const;

  // Runs one line: the first word names the command, the rest are its arguments. Lines no command
  // takes go to the fallback, or are answered "Unknown command " + the name.
  void Execute(std::string_view line);

  // The console's own log.
  void Log(const std::string& text);
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetSink(Sink sink) { sink_ = std::move(sink); }
  void SetFallback(Fallback fallback) { fallback_ = std::move(fallback); }

 private:
  std::map<std::string, Handler, std::less<>> commands_;
  std::vector<std::string> lines_;
  Sink sink_;
  Fallback fallback_;
};

}  // namespace Vellora::Utils
