#pragma once
// The engine log: five levels, a stderr sink, an optional file sink and capture hooks.
// It is the one process-wide facility, because a cloud worker thread may log too.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Error, Assert, Warning, Info, Exception };

const char* LogLevelName(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string message;
};

class Log {
 public:
  using Hook = std::function<void(const LogEntry&)>;

  static void Error(std::string_view message);
  static void Assert(std::string_view message);
  static void Warning(std::string_view message);
  static void Info(std::string_view message);
  static void Exception(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  // Hooks see every line, on the thread that logged it. Returns an id for RemoveHook.
  static int AddHook(Hook hook);
  static void RemoveHook(int id);

  // Lines at or above `level` in importance go to stderr (Info shows everything).
  static void SetStderrLevel(LogLevel level);
  static void SetStderrEnabled(bool enabled);
  // Appends every line to the file; an empty path closes the file sink.
  static bool SetFile(const std::string& path);
};

}  // namespace platform
