#pragma once
// A fresh headless engine per test: temporary data folder, seeded random source, captured log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/core/Engine.h"
#include "support/LogCapture.h"

namespace testing_support {

class EngineFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr uint64_t kSeed = 20261222;

  void SetUp() override;
  void TearDown() override;

  platform::Engine& engine() { return *engine_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  LogCapture& log() { return *log_; }

  // Runs whole frames of the fixed headless step.
  void StepFrames(int frames, double dt = kFrame);
  // Steps until `done` holds or `maxFrames` ran; true when it held.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 600, double dt = kFrame);

  // Options for engines a test creates itself (for example to reload what the first one saved).
  platform::EngineOptions Options() const;
  // A fresh engine, its calendar clock held (see MakeEngine).
  void RestartEngine();

 private:
  void MakeEngine();

  std::filesystem::path dataDir_;
  std::unique_ptr<LogCapture> log_;
  std::unique_ptr<platform::Engine> engine_;
};

// A temporary folder removed with its content when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
