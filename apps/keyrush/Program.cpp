#include "Program.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <SDL.h>

#include <cstdio>
#include <optional>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <system_error>
#include <thread>
#include <chrono>
#include <vector>

#include "frontend/headless/HeadlessFrontend.h"
#include "frontend/sdl/audio/FluidNotePlayer.h"
#include "frontend/sdl/audio/SdlAudioOutput.h"
#include "frontend/sdl/audio/SdlMusicPlayer.h"
#include "frontend/sdl/SdlFrontend.h"
#include "platform/audio/SimulatedMusicPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/InputScript.h"
#include "platform/core/ShippedContent.h"
#include "platform/files/SecretSettings.h"
#include "platform/core/Log.h"
#include "platform/storage/DataFolderLock.h"
#include "platform/storage/Storage.h"
#include "ProcessMemory.h"
#include "SongStarter.h"
#include "devtools/DevTools.h"
#include "devtools/console/RemoteConsole.h"
#include "devtools/console/StdinRemoteConsole.h"
#include "gameplay/battle/BattleMatch.h"
#include "gameplay/battle/BattleRewards.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/practice/PracticeSettings.h"
#include "gameplay/replay/ReplayStore.h"
#include "gameplay/play/RunSnapshot.h"
#include "gameplay/result/Result.h"
#include "gameplay/screens/GameplayScreens.h"
#include "keyrush/Version.h"
#include "platform/services/notifications/NotificationPlugin.h"
#include "song/import/ImportNow.h"
#include "song/import/ImportQueue.h"
#include "ui/screens/BattleHooks.h"
#include "ui/screens/ExternalLinks.h"
#include "ui/screens/SongListView.h"
#include "ui/startup/GameBoot.h"

namespace Vellora::KeyRush {
namespace {

nlohmann::ordered_json ReportJson(const ResultReport& r) {
  nlohmann::ordered_json j;
  j["storeID"] = r.storeID;
  j["title"] = r.title;
  j["score"] = r.score;
  j["stars"] = r.stars;
  j["tilesHit"] = r.tilesHit;
  j["notes"] = r.notes;
  j["allTilesHit"] = r.notes > 0 && r.tilesHit == r.notes;
  j["diamonds"] = r.diamonds;
  j["bestScore"] = r.bestScore;
  j["newBest"] = r.newBest;
  j["judgements"] = {{"perfect", r.perfect}, {"great", r.great}, {"cool", r.cool}};
  auto ms = [](double v) { return std::round(v * 100) / 100 + 0.0; };  // to the hundredth; no "-0"
  j["hitOffsetMs"] = {{"mean", ms(r.hitOffsetMeanMs)}, {"spread", ms(r.hitOffsetSpreadMs)}};
  j["drift"] = {{"maxMs", ms(r.driftMaxMs)}, {"meanMs", ms(r.driftMeanMs)}, {"samples", r.driftSamples},
                {"snaps", r.driftSnaps}};
  j["maxCombo"] = r.maxCombo;
  j["accuracy"] = ms(r.accuracy);
  j["topPlace"] = r.topPlace;
  j["outputLatencyMs"] = ms(r.outputLatencyMs);
  j["outputLatencyReported"] = r.outputLatencyReported;
  if (r.practice) {
    j["practice"] = true;
    j["speed"] = r.speed;
  }
  j["replay"] = r.replay;
  if (r.watched) j["watched"] = true;
  return j;
}

bool WriteReport(platform::Engine& engine, const std::string& path, const nlohmann::ordered_json& j, std::ostream& err) {
  if (engine.storage().WriteText(path, j.dump(2) + "\n")) return true;
  err << "keyrush: --report: cannot write " << path << "\n";
  return false;
}

bool SaveScreenshot(const std::string& path, bool saved, std::ostream& err) {
  if (saved) return true;
  err << "keyrush: could not write the screenshot " << path << "\n";
  return false;
}

// Where the play screen's run stands now.
Uni::RunSnapshot RunNow(platform::Engine& engine) {
  return Uni::SnapshotOf(engine.scene().FindComponent<Uni::OnManager>());
}

// The state print-out's "run": the song in play and where its run stands.
nlohmann::ordered_json RunState(platform::Engine& engine) {
  const Uni::RunSnapshot run = RunNow(engine);
  if (run.storeID.empty()) return nullptr;
  return {{"song", run.storeID},     {"onScreen", run.onScreen}, {"started", run.started},
          {"paused", run.paused},    {"resumeCountdown", run.resumeCountdown},
          {"dead", run.dead},        {"ended", run.ended},       {"score", run.score},
          {"tiles", run.tiles}};
}

// `until`: what else the quit waits for, up to half a minute more (a battle's verdict, for the report).
platform::Routine QuitAfter(platform::Engine& engine, float seconds, std::function<bool()> until = {}) {
  co_await platform::WaitRealtime{seconds};
  for (int waits = 0; until && !until() && waits < 300; ++waits) co_await platform::WaitRealtime{0.1f};
  engine.Quit();
}

// A hitch of a played run: once the song reaches its time, one frame lasts that long. The sound
// device goes on meanwhile; the frame counts at most as long as the window's longest frame, as a
// stalled window's does. True when this frame was the hitch.
bool StepHitch(platform::Engine& engine, platform::HeadlessFrontend& frontend, const std::vector<Hitch>& hitches,
               std::vector<bool>& done) {
  if (std::find(done.begin(), done.end(), false) == done.end()) return false;
  const Uni::RunSnapshot run = RunNow(engine);
  if (!run.started || run.dead) return false;
  for (size_t i = 0; i < hitches.size(); ++i) {
    if (done[i] || run.songTimeMs < hitches[i].atSeconds * 1000) continue;
    done[i] = true;
    const double frame = hitches[i].ms / 1000.0;
    const double counted = std::min(frame, platform::SdlFrontendOptions{}.maxFrameSeconds);
    engine.musicPlayer().Advance(frame - counted);
    frontend.Step(counted);
    return true;
  }
  return false;
}

// A song being played, however long, is progress: the demo's bound counts only frames without it.
bool RunInPlay(platform::Engine& engine) { return RunNow(engine).InPlay(); }

// A playlist's run goes on while its songs keep playing or finishing, each within the demo's bound.
uint64_t RunPlaylist(platform::HeadlessFrontend& frontend, platform::Engine& engine, const SongStarter& playlist,
                     uint64_t frames) {
  uint64_t ran = 0, lastFinishAt = 0;
  size_t finished = 0;
  for (; ran < frames && !engine.quitRequested() && !playlist.done() && !playlist.failed(); ++ran) {
    frontend.Step();
    if (playlist.finished() != finished || RunInPlay(engine)) {
      finished = playlist.finished();
      lastFinishAt = ran;
    }
    if (ran - lastFinishAt > kDemoFrameLimit) break;
  }
  return ran;
}

// A battle runs on the wall clock: each frame lasts as long as it really took, and the frame in which
// the run must start lands on that moment, so two machines start their songs together.
uint64_t RunBattle(platform::HeadlessFrontend& frontend, platform::Engine& engine, const BattleMatch& battle,
                   uint64_t frames) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kStep = std::chrono::microseconds(16667);
  Clock::time_point last = Clock::now();
  uint64_t ran = 0, doneFor = 0;
  for (; ran < frames && !engine.quitRequested() && doneFor < kResultHoldFrames; ++ran) {
    Clock::time_point next = last + kStep;
    if (auto due = battle.nextDeadlineUnixMs()) {
      const Clock::time_point at = Clock::now() + std::chrono::milliseconds(*due - Battle::UnixMs());
      if (at < next) next = std::max(at, last);
    }
    std::this_thread::sleep_until(next);
    const Clock::time_point now = Clock::now();
    frontend.Step(std::min(std::chrono::duration<double>(now - last).count(), 0.25));
    last = now;
    if (battle.done()) ++doneFor;
  }
  return ran;
}

// The Battle tab: the server named (or none, and then nothing touches the network); a match found
// from it, a room made with a code or joined by one, in the last song played; and the room screen.
// A seat kept from a game that ended mid-battle is claimed back at once. `current`: the battle a
// command line started, if any. Gives the tab's battle under way or last played (null: none).
std::function<BattleMatch*()> WireBattleTab(const std::string& server, const std::string& caFile, bool autoplay,
                                            BattleMatch* started) {
  BattleHooks& hooks = BattleHooks::Instance();
  hooks.serverUrl = server;
  if (server.empty()) return [] { return nullptr; };
  auto current = std::make_shared<BattleMatch*>(started);
  auto start = [server, caFile, autoplay, current](BattleOptions::Mode mode, std::string code) {
    if (*current && !(*current)->done()) return;
    if (*current) (*current)->node().Destroy();
    BattleOptions bo;
    bo.url = server;
    bo.caFile = caFile;
    bo.mode = mode;
    bo.code = std::move(code);
    if (SongPtr last = SongListSceneController::LastPlayedCatalogueSong()) bo.song = std::to_string(last->ID);
    bo.autoplay = autoplay;
    // With a friend, each says when they are ready; a match found goes straight to the song.
    bo.readyByHand = !autoplay && (mode == BattleOptions::Mode::Create || mode == BattleOptions::Mode::Join);
    *current = &StartBattleWhenHome(std::move(bo));
  };
  hooks.findMatch = [start] { start(BattleOptions::Mode::Match, {}); };
  hooks.invite = [start] { start(BattleOptions::Mode::Create, {}); };
  hooks.join = [start](const std::string& typed) { start(BattleOptions::Mode::Join, NormalizeInviteCode(typed)); };
  hooks.status = [current] { return *current ? (*current)->StatusLine() : std::string(); };
  hooks.busy = [current] { return *current && !(*current)->done(); };
  hooks.room = [current]() -> const BattleRoomView* { return *current ? &(*current)->roomView() : nullptr; };
  hooks.say = [current](const std::string& text) { if (*current) (*current)->Say(text); };
  hooks.emote = [current](const std::string& emotion) { if (*current) (*current)->Emote(emotion); };
  hooks.ready = [current] { if (*current) (*current)->MarkReady(); };
  hooks.leave = [current] { if (*current) (*current)->Leave(); };
  if (!started) start(BattleOptions::Mode::Rejoin, {});
  return [current] { return *current; };
}

int RunHeadless(platform::Engine& engine, const ProgramOptions& o, std::ostream& out, std::ostream& err,
                const Utils::StdinRemoteConsole* input, platform::InputScript* script, const SongStarter* playlist,
                const BattleMatch* battle) {
  platform::HeadlessFrontend frontend(engine, {o.windowWidth, o.windowHeight});
  if (!frontend.Open()) {
    err << "keyrush: could not start the headless renderer\n";
    return kExitFailure;
  }
  frontend.SetInputScript(script);
  // The settings' and the rating's pages open in the system browser.
  ExternalLinks::Instance().open = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
  // A demo or a reported run goes on until its song's result has shown for a moment, within a bound;
  // a scripted one until a second after its last line.
  const bool untilResult = o.demo || !o.report.empty();
  uint64_t frames = o.frames.value_or(untilResult ? kDemoFrameLimit : kDefaultHeadlessFrames);
  if (script && !o.frames)
    frames = std::max(frames, static_cast<uint64_t>((script->endTime() + 1) / platform::HeadlessFrontend::kStep));
  uint64_t ran = 0, resultShownAt = 0;
  std::vector<bool> hitched(o.hitches.size(), false);
  if (playlist) ran = RunPlaylist(frontend, engine, *playlist, o.frames.value_or(UINT64_MAX));
  if (battle) ran = RunBattle(frontend, engine, *battle, o.frames.value_or(kBattleFrameLimit));
  // With a battle server named, a battle may start from the Battle tab: frames keep real time.
  const bool realTime = !o.battleUrl.empty();
  auto nextFrame = std::chrono::steady_clock::now();
  for (; !playlist && !battle && ran < frames && !engine.quitRequested(); ++ran) {
    if (realTime) std::this_thread::sleep_until(nextFrame += std::chrono::microseconds(16667));
    if (!StepHitch(engine, frontend, o.hitches, hitched)) frontend.Step();
    // Without --frames a long song plays to its end: the bound waits while it plays.
    if (untilResult && !o.frames && RunInPlay(engine)) frames = std::max(frames, ran + kDemoFrameLimit);
    if (untilResult && !o.frames && FrontScreen(engine) == "Finish") {
      if (!resultShownAt) resultShownAt = ran;
      if (ran - resultShownAt >= kResultHoldFrames) break;
    }
  }
  // Lines piped in keep a headless run going until the input ends and they have all run (within a
  // bound, should the game never reach its home screen).
  for (uint64_t extra = 0; input && !input->inputEnded() && !engine.quitRequested() && extra < kConsoleFrameLimit;
       ++extra) {
    frontend.Step();
    ++ran;
  }
  bool shot = o.screenshot.empty() || SaveScreenshot(o.screenshot, frontend.SavePng(o.screenshot), err);
  if (o.demo) {
    nlohmann::ordered_json state = GameState(engine);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", engine.time().time());
    int stagesDone = 0;
    for (const auto& [name, done] : state["stages"].items()) stagesDone += done.get<bool>() ? 1 : 0;
    out << "Key Rush demo: " << ran << " frames headless at " << o.windowWidth << "x" << o.windowHeight << ", "
        << seconds << " simulated seconds.\n";
    out << "  Start-up stages done: " << stagesDone << " of " << state["stages"].size()
        << "; screen in focus: " << state["screen"].get<std::string>() << ".\n";
    if (const Uni::RunSnapshot run = RunNow(engine); !run.storeID.empty())
      out << "  Played " << run.songName << (o.autoplay ? " by autoplay" : "") << ": score " << run.score << ", "
          << run.stars << " stars, " << run.tiles << " tiles.\n";
    out << "  Player: " << state["diamonds"] << " diamonds, " << state["lives"] << " lives; "
        << state["analytics"]["engine"].size() << " analytics events sent.\n";
    if (!o.screenshot.empty() && shot) out << "  Screenshot of the last frame: " << o.screenshot << "\n";
  }
  return shot ? kExitOk : kExitFailure;
}

// A second copy started on this folder asks for the window to come to the front.
platform::Routine RaiseOnRequest(const platform::DataFolderLock& lock, SDL_Window* window) {
  for (;;) {
    co_await platform::WaitRealtime{0.5f};
    if (lock.TakeRaiseRequest()) SDL_RaiseWindow(window);
  }
}

int RunWindow(platform::Engine& engine, const ProgramOptions& o, std::ostream& err, platform::InputScript* script,
              const platform::DataFolderLock& lock) {
  platform::SdlFrontendOptions wo;
  wo.title = std::string("Key Rush ") + kVersion;
  wo.width = o.windowWidth;
  wo.height = o.windowHeight;
  wo.fullscreen = o.fullscreen;
  // A MIDI file dropped on the window becomes a song of "My songs".
  wo.onFileDropped = [](const std::string& path) { Import::ImportQueue::Instance().Enqueue(path); };
  // A size asked for on the command line wins over the remembered window.
  wo.restoreWindow = !o.windowGiven;
  // A phone-shaped window stays big enough to read and to hit the lanes.
  wo.minWidth = 360;
  wo.minHeight = 640;
  // A scripted window closes a second after the script's last line.
  if (script && !o.frames) wo.stopAfterSeconds = script->endTime() + 1;
  // The start-up and a run keep the display's frame rate; a menu left alone draws at a low one.
  wo.keepFrameRate = [&engine, home = WhenHomeReached()] {
    if (!home()) return true;
    const Uni::RunSnapshot run = RunNow(engine);
    // Until its result: a held tile or the last seconds of a song bring no events.
    return run.present && !run.ended;
  };
  platform::SdlFrontend frontend(engine, wo);
  if (!frontend.Open()) {
    err << "keyrush: could not open a window (is there a display?); --headless runs without one\n";
    return kExitFailure;
  }
  frontend.SetInputScript(script);
  const platform::RoutineHandle raise =
      platform::StartRoutine(&engine, RaiseOnRequest(lock, SDL_RenderGetWindow(frontend.renderer())));
  // Without a sound device the game keeps its silent stand-ins and plays on.
  if (auto sound = platform::SdlAudioDevice::Open(platform::SdlAudioSettings::FromEnvironment())) {
    engine.SetMusicPlayer(std::make_unique<platform::SdlMusicPlayer>(sound));
    engine.SetAudioOutput(std::make_unique<platform::SdlAudioOutput>(sound));
    engine.SetNotePlayer(std::make_unique<platform::FluidNotePlayer>(sound, Import::SoundFontFromSettings(),
                                                                     &platform::SdlFrontend::FrameMoment));
  }
  frontend.Run(o.frames.value_or(0));
  platform::StopRoutine(raise);
  bool shot = o.screenshot.empty() || SaveScreenshot(o.screenshot, frontend.SavePng(o.screenshot), err);
  // What the window was at the end, for the state print-out after it has closed.
  nlohmann::ordered_json window = {{"fullscreen", frontend.fullscreen()},
                                   {"width", frontend.windowWidth()},
                                   {"height", frontend.windowHeight()},
                                   {"x", frontend.windowX()},
                                   {"y", frontend.windowY()},
                                   {"frame", frontend.windowFrame()}};
  SetStateSection(engine, "window", [window] { return window; });
  return shot ? kExitOk : kExitFailure;
}

}  // namespace

int RunProgram(const ProgramOptions& o, std::ostream& out, std::ostream& err) {
  // A file-size limit (ulimit -f) would kill the game in the middle of a write; ignored, it makes
  // that write fail like one on a full disk, and the previous file stays.
  std::signal(SIGXFSZ, SIG_IGN);
  platform::Log::SetStderrLevel(o.verbose ? platform::LogLevel::Info : platform::LogLevel::Warning);
  if (!o.logFile.empty() && !platform::Log::SetFile(o.logFile)) {
    err << "keyrush: --log-file: cannot write " << o.logFile << "\n";
    return kExitUsage;
  }
  std::error_code ec;
  std::filesystem::path assets = o.assetsDir.empty() ? platform::DefaultAssetsPath() : std::filesystem::path(o.assetsDir);
  if (!std::filesystem::is_directory(assets, ec)) {
    err << "keyrush: --assets: no folder at " << assets.string() << "\n";
    return kExitUsage;
  }
  if (!std::filesystem::is_directory(assets / "resources", ec)) {
    err << "keyrush: --assets: " << assets.string() << " holds no game content (no resources folder)\n";
    return kExitUsage;
  }
  std::filesystem::path data = o.dataDir.empty() ? platform::Storage::DefaultDataPath() : std::filesystem::path(o.dataDir);
  std::filesystem::create_directories(data, ec);
  if (!std::filesystem::is_directory(data, ec)) {
    err << "keyrush: cannot use the data folder " << data.string() << "\n";
    return o.dataDir.empty() ? kExitFailure : kExitUsage;
  }

  // Before anything in the folder is read or written: with the wrong passwords in force the
  // game would judge good files unreadable.
  if (const auto settings = platform::SecretSettings::Load(platform::Storage(data)); settings.Failed()) {
    err << "keyrush: " << settings.problem << "; mend or remove it\n";
    return kExitUsage;
  }
  // One game per folder: a second one would save its own profile over the first one's.
  std::string lockProblem;
  bool runningAlready = false;
  std::optional<platform::DataFolderLock> folderLock = platform::DataFolderLock::Acquire(data, &lockProblem, &runningAlready);
  if (!folderLock) {
    err << "keyrush: " << lockProblem << "\n";
    if (runningAlready) {
      platform::DataFolderLock::RequestRaise(data);
      if (!o.headless)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Key Rush",
                                 (lockProblem + ".\nIts window is brought to the front where the desktop allows.").c_str(),
                                 nullptr);
    }
    return kExitUsage;
  }

  std::optional<platform::InputScript> script;
  if (!o.inputScript.empty()) {
    std::string why;
    script = platform::InputScript::Load(o.inputScript, &why);
    if (!script) {
      err << "keyrush: --input-script: " << why << "\n";
      return kExitUsage;
    }
  }

  platform::EngineOptions eo;
  eo.dataDir = data.string();
  eo.assetsDir = assets.string();
  eo.headless = o.headless;
  // Headless runs repeat exactly; a played game gets a fresh sequence unless asked otherwise.
  eo.seed = o.seed ? *o.seed : o.headless ? 1 : std::random_device{}();
  platform::Engine engine(eo);
  if (o.audioClockRate)
    if (auto* simulated = dynamic_cast<platform::SimulatedMusicPlayer*>(&engine.musicPlayer()))
      simulated->SetClockRate(*o.audioClockRate);
  if (!o.importFiles.empty()) {
    // Imports run by themselves: no game starts.
    int code = kExitOk;
    for (const std::string& file : o.importFiles) {
      nlohmann::ordered_json line = Import::ImportFileNow(file);
      if (line.contains("error")) code = kExitFailure;
      out << line.dump() << "\n";
    }
    platform::Log::SetFile("");
    return code;
  }

  std::optional<Uni::Replay> replay;
  if (!o.replay.empty()) {
    std::string why;
    replay = Uni::ReplayStore::Load(o.replay, &why);
    if (!replay) {
      err << "keyrush: --replay: " << o.replay << ": " << why << "\n";
      platform::Log::SetFile("");
      return kExitUsage;
    }
  }
  GameBootOptions boot;
  boot.offline = o.offline;
  boot.printState = o.printState;
  if (o.now) boot.now = platform::WallClock::ParseLocal(*o.now);
  if (o.ads) boot.services.adFill = platform::ParseAdFill(*o.ads);
  // Nobody is there to close an ad in a headless run.
  boot.services.autoCloseAds = o.headless;
  if (o.launchedFromNotification)
    if (auto* notifications = platform::NotificationService::Instance().Local())
      notifications->SetClickedPnId(*o.launchedFromNotification);
  Uni::RegisterGameplayScreens(engine);
  RegisterResultScreen(engine.scene());
  GameBoot(engine, boot);
  // Before the song starter: console lines run in the first frame at home, ahead of a --song start.
  InstallDevTools(engine, &out);
  RunConsoleLinesAtHome(engine, o.consoleLines, out);
  std::unique_ptr<Utils::StdinRemoteConsole> input;
  if (o.consoleStdin)
    input = std::make_unique<Utils::StdinRemoteConsole>(engine, Utils::RemoteConsole::Instance(), 0, WhenHomeReached());
  const SongStarter* playlist = nullptr;
  BattleMatch* battle = nullptr;
  if (o.practiceSpeed || o.practiceLoop) {
    Uni::PracticeSettings& practice = Uni::PracticeSettings::Instance();
    practice.active = true;
    practice.speed = o.practiceSpeed.value_or(1);
    if (o.practiceLoop) {
      practice.loopFromS = o.practiceLoop->first;
      practice.loopToS = o.practiceLoop->second;
    }
  }
  const SongStarter* songs = nullptr;
  // A CA for a wss:// battle server: the command line's, else the data folder's settings.
  const std::string battleCa = o.battleCa.empty() ? engine.secrets().battleCa : o.battleCa;
  if (o.battleMode != ProgramOptions::BattleMode::None) {
    BattleOptions bo;
    bo.url = o.battleUrl;
    bo.caFile = battleCa;
    bo.mode = o.battleMode == ProgramOptions::BattleMode::Create ? BattleOptions::Mode::Create
              : o.battleMode == ProgramOptions::BattleMode::Join ? BattleOptions::Mode::Join
                                                                 : BattleOptions::Mode::Match;
    bo.code = NormalizeInviteCode(o.battleCode);
    bo.song = o.song.empty() ? kDemoSong : o.song;
    bo.autoplay = o.autoplay;
    // A player with a friend says when they are ready (the room's Ready); the bot is at once.
    bo.readyByHand = !o.autoplay && bo.mode != BattleOptions::Mode::Match;
    bo.onInvite = [&out](const std::string& code) { out << nlohmann::json{{"invite", code}}.dump() << std::endl; };
    battle = &StartBattleWhenHome(std::move(bo));
  } else if (replay) {
    songs = &StartSongsWhenHome({replay->storeID}, false);
    Uni::ReplayStore::Instance().Queue(std::make_shared<const Uni::Replay>(std::move(*replay)), o.replay);
  } else if (!o.song.empty()) {
    songs = &StartSongsWhenHome({o.song}, o.autoplay);
  }
  const auto tabBattle = WireBattleTab(o.battleUrl.empty() ? engine.secrets().battleServer : o.battleUrl, battleCa, o.autoplay, battle);
  if (!o.playlist.empty()) songs = playlist = &StartSongsWhenHome(o.playlist, o.autoplay);
  bool reported = false;
  nlohmann::ordered_json runs = nlohmann::ordered_json::array();
  std::optional<ResultReport> battleRun;
  const BattleMatch* tabRunBattle = nullptr;  // the Battle tab's battle whose run was reported
  if (!o.report.empty())
    ResultHooks::Instance().onShown = [&](const ResultReport& r) {
      if (battle) {
        battleRun = r;  // reported with the battle's verdict when it has come
        return;
      }
      if (!playlist) {
        // A run of the Battle tab's battle: written again with the verdict at the end.
        if (const BattleMatch* tab = battle ? nullptr : tabBattle();
            tab && (tab->stage() == BattleMatch::Stage::Ended || tab->stage() == BattleMatch::Stage::Done)) {
          battleRun = r;
          tabRunBattle = tab;
        }
        reported = WriteReport(engine, o.report, ReportJson(r), err);
        // A window run with a report ends by itself too, once the result has shown for a moment.
        if (!o.headless)
          platform::StartRoutine(&engine, QuitAfter(engine, kResultHoldFrames / 60.f, [&tabBattle] {
                                   const BattleMatch* tab = tabBattle();
                                   return !tab || tab->done();
                                 }));
        return;
      }
      // Rewritten after every run, so a long playlist can be watched while it plays.
      nlohmann::ordered_json run = ReportJson(r);
      const ProcessMemory memory = ReadProcessMemory();
      run["memoryKiB"] = memory.residentKiB;
      run["peakMemoryKiB"] = memory.peakResidentKiB;
      runs.push_back(std::move(run));
      reported = WriteReport(engine, o.report, {{"runs", runs}}, err);
    };

  SetStateSection(engine, "run", [&engine] { return RunState(engine); });
  SetStateSection(engine, "version", [] { return nlohmann::ordered_json(kVersion); });
  SetStateSection(engine, "battle", [] { return BattleRecordState(); });
  platform::InputScript* feed = script ? &*script : nullptr;
  int code = o.headless ? RunHeadless(engine, o, out, err, input.get(), feed, playlist, battle)
                        : RunWindow(engine, o, err, feed, *folderLock);
  if (battle) {
    if (battle->stage() == BattleMatch::Stage::Failed) {
      err << "keyrush: the battle could not be played (see the log)\n";
      code = kExitFailure;
    }
    // A player back too late to play on has a verdict but no run of their own.
    if (!o.report.empty() && (battleRun || (battle->rejoined() && battle->stage() == BattleMatch::Stage::Done))) {
      nlohmann::ordered_json j = battleRun ? ReportJson(*battleRun) : nlohmann::ordered_json::object();
      j["battle"] = battle->Report();
      reported = WriteReport(engine, o.report, j, err);
    }
  } else if (tabRunBattle && battleRun && tabRunBattle == tabBattle()) {
    nlohmann::ordered_json j = ReportJson(*battleRun);
    j["battle"] = tabRunBattle->Report();
    reported = WriteReport(engine, o.report, j, err);
  }
  if (songs && songs->failed()) {
    err << "keyrush: " << (playlist ? "--playlist" : "--song") << ": " << songs->problem() << "\n";
    code = kExitUsage;
  } else if (code == kExitOk && !o.report.empty() && !reported) {
    err << "keyrush: --report: no run reached its result screen\n";
    code = kExitFailure;
  }
  // Lines the run ended too early for still run, so their effects reach the state print-out.
  RunPendingConsoleLines(engine);
  input.reset();
  // Preferences are written when the program quits, whatever ended the run.
  GameQuit(engine, boot, out);
  platform::Log::SetFile("");
  return code;
}

}  // namespace Vellora::KeyRush
