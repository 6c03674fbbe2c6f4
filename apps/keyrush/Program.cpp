#include "Program.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <system_error>

#include "PlaceholderScreen.h"
#include "frontend/headless/HeadlessFrontend.h"
#include "frontend/sdl/audio/SdlAudioOutput.h"
#include "frontend/sdl/audio/SdlMusicPlayer.h"
#include "frontend/sdl/SdlFrontend.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/scene/Camera.h"
#include "platform/storage/Storage.h"

namespace Vellora::KeyRush {
namespace {

struct DemoTap {
  uint64_t frame;
  int lane;
};
// One tap per lane; the last lands shortly before the end so the screenshot shows its flash.
constexpr DemoTap kDemoTaps[] = {{60, 0}, {130, 1}, {200, 2}, {290, 3}};
constexpr uint64_t kDemoTapFrames = 4;

bool SaveScreenshot(const std::string& path, bool saved, std::ostream& err) {
  if (saved) return true;
  err << "keyrush: could not write the screenshot " << path << "\n";
  return false;
}

int RunHeadless(platform::Engine& engine, const ProgramOptions& o, PlaceholderController* placeholder,
                std::ostream& out, std::ostream& err) {
  platform::HeadlessFrontend frontend(engine, {o.windowWidth, o.windowHeight});
  if (!frontend.Open()) {
    err << "keyrush: could not start the headless renderer\n";
    return kExitFailure;
  }
  const uint64_t frames = o.frames.value_or(kDefaultHeadlessFrames);
  uint64_t ran = 0, scripted = 0;
  for (; ran < frames && !engine.quitRequested(); ++ran) {
    if (o.demo && placeholder) {
      for (const DemoTap& tap : kDemoTaps) {
        platform::Camera& camera = *placeholder->parts().camera;
        platform::Vec3 p = camera.WorldToScreenPoint({LaneCenterX(tap.lane), kTouchLineY, 0});
        if (ran == tap.frame) {
          engine.input().PushTouch(1, p.xy(), platform::TouchPhase::Began);
          ++scripted;
        }
        if (ran == tap.frame + kDemoTapFrames) engine.input().PushTouch(1, p.xy(), platform::TouchPhase::Ended);
      }
    }
    frontend.Step();
  }
  bool shot = o.screenshot.empty() || SaveScreenshot(o.screenshot, frontend.SavePng(o.screenshot), err);
  if (o.demo) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", engine.time().time());
    out << "Key Rush demo: " << ran << " frames headless at " << o.windowWidth << "x" << o.windowHeight << ", "
        << seconds << " simulated seconds.\n";
    if (placeholder)
      out << "  Placeholder screen: " << scripted << " scripted taps (one per lane), " << placeholder->taps()
          << " lane flashes, " << placeholder->tilesPassed() << " tiles scrolled past.\n";
    if (!o.screenshot.empty() && shot) out << "  Screenshot of the last frame: " << o.screenshot << "\n";
  }
  return shot ? kExitOk : kExitFailure;
}

int RunWindow(platform::Engine& engine, const ProgramOptions& o, std::ostream& err) {
  platform::SdlFrontendOptions wo;
  wo.width = o.windowWidth;
  wo.height = o.windowHeight;
  wo.fullscreen = o.fullscreen;
  platform::SdlFrontend frontend(engine, wo);
  if (!frontend.Open()) {
    err << "keyrush: could not open a window (is there a display?); --headless runs without one\n";
    return kExitFailure;
  }
  // Without a sound device the game keeps its silent stand-ins and plays on.
  if (auto sound = platform::SdlAudioDevice::Open()) {
    engine.SetMusicPlayer(std::make_unique<platform::SdlMusicPlayer>(sound));
    engine.SetAudioOutput(std::make_unique<platform::SdlAudioOutput>(sound));
  }
  frontend.Run(o.frames.value_or(0));
  if (!o.screenshot.empty() && !SaveScreenshot(o.screenshot, frontend.SavePng(o.screenshot), err))
    return kExitFailure;
  return kExitOk;
}

}  // namespace

int RunProgram(const ProgramOptions& o, std::ostream& out, std::ostream& err) {
  if (!o.logFile.empty() && !platform::Log::SetFile(o.logFile)) {
    err << "keyrush: --log-file: cannot write " << o.logFile << "\n";
    return kExitUsage;
  }
  std::error_code ec;
  std::filesystem::path assets = o.assetsDir.empty() ? std::filesystem::path(KEYRUSH_DEFAULT_ASSETS) : std::filesystem::path(o.assetsDir);
  if (!std::filesystem::is_directory(assets, ec)) {
    err << "keyrush: --assets: no folder at " << assets.string() << "\n";
    return kExitUsage;
  }
  std::filesystem::path data = o.dataDir.empty() ? platform::Storage::DefaultDataPath() : std::filesystem::path(o.dataDir);
  std::filesystem::create_directories(data, ec);
  if (!std::filesystem::is_directory(data, ec)) {
    err << "keyrush: cannot use the data folder " << data.string() << "\n";
    return o.dataDir.empty() ? kExitFailure : kExitUsage;
  }

  platform::EngineOptions eo;
  eo.dataDir = data.string();
  eo.assetsDir = assets.string();
  eo.headless = o.headless;
  // Headless runs repeat exactly; a played game gets a fresh sequence unless asked otherwise.
  eo.seed = o.seed ? *o.seed : o.headless ? 1 : std::random_device{}();
  platform::Engine engine(eo);

  RegisterPlaceholderScreen(engine.scene());
  platform::Node* screen = engine.scene().BuildScreen(kPlaceholderScreen);
  PlaceholderController* placeholder = screen ? screen->GetComponent<PlaceholderController>() : nullptr;

  int code = o.headless ? RunHeadless(engine, o, placeholder, out, err) : RunWindow(engine, o, err);
  platform::Log::SetFile("");
  return code;
}

}  // namespace Vellora::KeyRush
