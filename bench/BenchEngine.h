/*
 * Ties the engine and its folder to one scope: the constructor makes the folder before the engine
 * that is given its path.
 */
#pragma once
// A headless engine over a temporary data folder that is removed afterwards, for benchmarks.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Engine.h"

namespace bench_support {

class BenchEngine {
 public:
  explicit BenchEngine(const std::string& tag = "bench") {
    // The process ID keeps parallel runs apart; two live instances with one tag in the same
    // process would share a folder.
    dir_ = std::filesystem::temp_directory_path() / ("keyrush-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    platform::EngineOptions options;
    options.dataDir = dir_.string();
    engine_ = std::make_unique<platform::Engine>(options);
  }
  ~BenchEngine() {
    // The engine must go first, while its folder still exists.
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  BenchEngine(const BenchEngine&) = delete;
  BenchEngine& operator=(const BenchEngine&) = delete;

  platform::Engine& engine() { return *engine_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<platform::Engine> engine_;
};

}  // namespace bench_support
