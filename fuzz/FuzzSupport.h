#pragma once
// What the fuzz targets share: a trap for broken promises and one quiet engine, made once per run
// on a fresh data folder with the shipped assets, for readers that work on the running game.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace fuzz {

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline platform::Engine& Engine() {
  static platform::Engine* engine = [] {
    platform::Log::SetStderrEnabled(false);
    const char* shm = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string folder = std::string(shm) + "/keyrush-fuzz-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    static const std::string made = folder;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    platform::EngineOptions options;
    options.dataDir = folder;
    options.assetsDir = KEYRUSH_FUZZ_ASSETS;
    // Made once and never destroyed: libFuzzer ends the process from inside a run.
    return new platform::Engine(options);
  }();
  return *engine;
}

// Puts `bytes` in the data folder under `name`, as a damaged or hand-edited file would be.
inline void WriteDataFile(std::string_view name, std::string_view bytes) {
  Check(Engine().storage().WriteText(Engine().storage().Resolve(name), bytes));
}

}  // namespace fuzz
