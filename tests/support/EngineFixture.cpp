/*
 * Builds the engine each test runs on. Set-up makes a data folder of its own, starts the log
 * capture and creates a seeded headless engine whose calendar is held. Tests then advance it frame
 * by frame, and a restart swaps the engine but keeps the folder, so saved data carries over to the
 * next engine.
 */
#include "support/EngineFixture.h"

#include <atomic>
#include <random>
#include <string>
#include <unistd.h>

namespace testing_support {
namespace {

std::filesystem::path MakeTempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto p = base / ("keyrush-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                     std::to_string(rd() % 100000));
    std::error_code ec;
    // create_directories returns false for a folder that already exists, so a name in use leads to
    // another try with the next counter value.
    if (std::filesystem::create_directories(p, ec)) return p;
  }
}

}  // namespace

TempDir::TempDir() : path_(MakeTempDir()) {}
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

platform::EngineOptions EngineFixture::Options() const {
  platform::EngineOptions o;
  o.dataDir = dataDir_.string();
  o.assetsDir = KEYRUSH_TEST_ASSETS;
  o.seed = kSeed;
  o.headless = true;
  return o;
}

void EngineFixture::SetUp() {
  dataDir_ = MakeTempDir();
  log_ = std::make_unique<LogCapture>();
  platform::Log::SetStderrLevel(platform::LogLevel::Warning);
  MakeEngine();
}

void EngineFixture::MakeEngine() {
  engine_ = std::make_unique<platform::Engine>(Options());
  // The calendar moves only when a test moves it: a slow machine's frames take no time off it.
  engine_->clock().Hold();
}

void EngineFixture::TearDown() {
  // The engine goes first, while the log capture and the data folder it was given still exist.
  engine_.reset();
  log_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

void EngineFixture::RestartEngine() {
  engine_.reset();
  MakeEngine();
}

void EngineFixture::StepFrames(int frames, double dt) {
  for (int i = 0; i < frames; ++i) engine_->Step(dt);
}

bool EngineFixture::StepUntil(const std::function<bool()>& done, int maxFrames, double dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    engine_->Step(dt);
  }
  // One more check, because the last step may have met the condition.
  return done();
}

}  // namespace testing_support
