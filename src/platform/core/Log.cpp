/*
 * Sends each log line to stderr, an optional file and the registered hooks. The settings and sinks
 * sit in one shared Sinks object behind a mutex, so threads may log and change settings at the
 * same time. Write does the work for the level shorthands: it prints under the lock, copies the
 * hooks, then calls them after letting go of it.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace platform {
namespace {

// The enum's own order does not follow severity, so levels are ranked here. Exception, Error and
// Assert share the top rank and cannot be filtered apart.
int Importance(LogLevel level) {
  switch (level) {
    case LogLevel::Exception:
    case LogLevel::Error:
    case LogLevel::Assert: return 3;
    case LogLevel::Warning: return 2;
    case LogLevel::Info: return 1;
  }
  return 1;
}

struct Sinks {
  std::mutex mutex;
  std::map<int, Log::Hook> hooks;
  int nextId = 1;
  bool stderrEnabled = true;
  int stderrImportance = 1;
  FILE* file = nullptr;
};

Sinks& State() {
  // Built on first use, so logging also works from the constructors of other static objects.
  static Sinks sinks;
  return sinks;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "error";
    case LogLevel::Assert: return "assert";
    case LogLevel::Warning: return "warning";
    case LogLevel::Info: return "info";
    case LogLevel::Exception: return "exception";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view message) {
  Sinks& s = State();
  std::map<int, Hook> hooks;
  {
    std::lock_guard lock(s.mutex);
    if (s.stderrEnabled && Importance(level) >= s.stderrImportance)
      std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
    if (s.file) {
      std::fprintf(s.file, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
      // Flushed after each line, so lines already written are not left in the process's buffer if
      // it crashes.
      std::fflush(s.file);
    }
    // A hook removed on another thread after this copy can still be called once more for this
    // line.
    hooks = s.hooks;
  }
  // Hooks run outside the lock so that a hook may log or remove itself.
  LogEntry entry{level, std::string(message)};
  for (auto& [id, hook] : hooks) hook(entry);
}

void Log::Error(std::string_view m) { Write(LogLevel::Error, m); }
void Log::Assert(std::string_view m) { Write(LogLevel::Assert, m); }
void Log::Warning(std::string_view m) { Write(LogLevel::Warning, m); }
void Log::Info(std::string_view m) { Write(LogLevel::Info, m); }
void Log::Exception(std::string_view m) { Write(LogLevel::Exception, m); }

int Log::AddHook(Hook hook) {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  // Ids start at 1 and are not reused. The map is sorted by id, so hooks run in the order they
  // were added.
  int id = s.nextId++;
  s.hooks.emplace(id, std::move(hook));
  return id;
}

void Log::RemoveHook(int id) {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  s.hooks.erase(id);
}

void Log::SetStderrLevel(LogLevel level) {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  // Warning sets the bar at 2: Info, ranked 1, is held back from stderr, but the file and the
  // hooks still get it.
  s.stderrImportance = Importance(level);
}

void Log::SetStderrEnabled(bool enabled) {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  s.stderrEnabled = enabled;
}

bool Log::SetFile(const std::string& path) {
  Sinks& s = State();
  std::lock_guard lock(s.mutex);
  // The old file is closed before the new one is opened, so a failed open returns false and leaves
  // no file sink.
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  if (path.empty()) return true;
  s.file = std::fopen(path.c_str(), "a");
  return s.file != nullptr;
}

}  // namespace platform
