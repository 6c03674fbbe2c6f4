#include "gameplay/play/OnManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "app/analytics/AnalyticsHelper.h"
#include "app/audio/VolumeSettings.h"
#include "app/audio/SyncSettings.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "gameplay/play/HitMarks.h"
#include "gameplay/play/LaneChoice.h"
#include "gameplay/play/OnSNote.h"
#include "gameplay/play/PlayAudio.h"
#include "gameplay/play/PlayEffects.h"
#include "gameplay/play/PressMarks.h"
#include "gameplay/play/SongAudio.h"
#include "gameplay/play/TileArt.h"
#include "gameplay/practice/PracticeSettings.h"
#include "gameplay/replay/ReplayStore.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/Screen.h"
#include "platform/render/Label.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/storage/Storage.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/TweenAlpha.h"
#include "platform/audio/NotePlayer.h"
#include "platform/storage/Preferences.h"
#include "profile/highscore/HighScoreManager.h"
#include "song/import/ImportLibrary.h"
#include "ui/navigation/MainMenuTypes.h"
#include "ui/navigation/SceneManager.h"
#include "ui/screens/UiKit.h"

namespace Uni {
namespace {

using Vellora::KeyRush::SceneManager;
using Vellora::KeyRush::ProjectConstants::Scenes;

constexpr float kDownloadTimeout = 15;
constexpr float kParseFailureButtonDelay = 1.2f;
constexpr float kDownloadButtonDelay = 1.1f;
constexpr float kSongNameWidth = 760;
constexpr float kSongNameSize = 66;

std::string Text(const char* key) { return Vellora::Utils::Localization::Instance().Get(key); }



}  // namespace

Static& Static::Instance() { return platform::Engine::Current().Service<Static>(); }

// Looked up in the current scene on each call, so no pointer outlives the screen; null when there
// is no engine.
OnManager* OnManager::instance() {
  if (!platform::Engine::HasCurrent()) return nullptr;
  return platform::Engine::Current().scene().FindComponent<OnManager>(true);
}

// ---- component ----

void OnManager::Awake() {}

void OnManager::Start() { PlayAudio::PlayEffect(clip_Click_Replay); }

void OnManager::OnEnable() { PlayAudio::OnGameplayShown(); }

void OnManager::OnDisable() {
  if (!platform::Engine::HasCurrent()) return;
  tapSounds.Stop(engine_.notePlayer());
  MusicDevice().PauseAll();
  PlayAudio::OnGameplayHidden();
}

void OnManager::OnDestroy() {
  if (!platform::Engine::HasCurrent()) return;
  MusicDevice().PauseAll();
  ReleaseMusic();
}

// Signed, so early and late presses cancel out: offsets of -10 and 30 ms give a mean of 10. No
// hits give 0.
double HitStats::meanMs() const {
  if (offsetsMs.empty()) return 0;
  double sum = 0;
  for (double o : offsetsMs) sum += o;
  return sum / static_cast<double>(offsetsMs.size());
}

// The root of the mean squared distance from the mean, divided by the full count: offsets of -10
// and 30 ms lie 20 from their mean of 10, so the spread is 20.
double HitStats::spreadMs() const {
  if (offsetsMs.empty()) return 0;
  const double mean = meanMs();
  double sum = 0;
  for (double o : offsetsMs) sum += (o - mean) * (o - mean);
  return std::sqrt(sum / static_cast<double>(offsetsMs.size()));
}

bool OnManager::MusicPlaying() const { return musicID != platform::MusicPlayer::kNoTrack && MusicDevice().IsPlaying(musicID); }

// ---- starting a run ----

void OnManager::StartPractice(const PracticeRun& run) {
  practiceAsked_ = run;
  practiceAsked_->speed = PracticeSettings::SnapSpeed(run.speed).value_or(PracticeSettings::kMaxSpeed);
  StartSong(run.song);
}

void OnManager::StartSong(Vellora::KeyRush::SongPtr _songData) {
  // Whatever the last run left waiting (fades, celebrations, timed buttons) goes with it.
  StopAllRoutines();
  runPaused_ = false;
  resumeCount_ = {};
  musicHeld_ = false;
  popupOnReturn_ = false;
  if (lbResumeCountdown) lbResumeCountdown->node().SetActive(false);
  errorTimers_.clear();
  songAudio_.Abandon();
  isInit = false;
  started = false;
  loadedData = false;
  resultShown_ = false;
  ResetLoadingScreen();

  if (!_songData) {
    platform::Log::Error("OnManager: no song to play");
    ShowLoadingMessage("er_parse_song_failed", false);
    ScheduleErrorButtons(kParseFailureButtonDelay, true);
    return;
  }
  songData = std::move(_songData);
  // A replay queued for this song plays instead of the player.
  if (std::shared_ptr<const Replay> queued = ReplayStore::Instance().TakeQueued(songData->storeID))
    tape.StartPlayback(std::move(queued), ReplayStore::Instance().queuedFrom());
  else
    tape.StopPlayback();
  // A replay plays as it was recorded; practice is the player's request for this run, or every
  // run's from the command line.
  PracticeSettings& practising = PracticeSettings::Instance();
  const std::optional<PracticeRun> asked = std::exchange(practiceAsked_, std::nullopt);
  repeatLoop_ = false;
  sectionAgain_ = false;
  if (const Replay* replay = tape.playback()) {
    practice = replay->practice;
    playSpeed_ = replay->speed;
    loopFromS_ = replay->loopFromS;
    loopToS_ = replay->loopToS;
  } else if (asked) {
    practice = true;
    playSpeed_ = asked->speed;
    loopFromS_ = asked->loopFromS;
    loopToS_ = asked->loopToS;
    repeatLoop_ = asked->repeat && loopToS_ > loopFromS_;
    practising.speed = asked->speed;
  } else {
    practice = practising.active;
    playSpeed_ = practice ? practising.speed : 1;
    loopFromS_ = practice ? practising.loopFromS : 0;
    loopToS_ = practice ? practising.loopToS : 0;
  }
  preparingMusic_ = false;
  currentSongInfo = OnSongInfo{};
  currentSongInfo.title = songData->name;

  std::string importedMusic;
  importedSong = OpenImportedSong(importedMusic);
  if (importedSong) {
    LoadMusicAndInit(importedMusic);
    return;
  }
  tapSounds.SetSong(nullptr, false);
  std::string error;
  song = OnSSong::FromResource(OnSSong::ResourcePath(songData->storeID), &error);
  if (!song) {
    platform::Log::Error("OnManager: cannot open the notes of " + songData->storeID + ": " + error);
    ShowLoadingMessage("er_parse_song_failed", false);
    ScheduleErrorButtons(kParseFailureButtonDelay, true);
    return;
  }

  const SongAudio::Found audio = SongAudio::Locate(engine_, *songData);
  if (audio.where != SongAudio::Where::Ready) {
    iconLoading->SetActive(true);
    txtMessLoading->node().SetActive(true);
    txtProgress->node().SetActive(true);
    txtProgress->SetText("0%");
    if (audio.where == SongAudio::Where::ToDownload) {
      txtMessLoading->SetText(Text("maingame_downloading"));
      DownloadMp3();
    } else {
      txtMessLoading->SetText(Text("er_download_song_failed"));
      ScheduleErrorButtons(kDownloadButtonDelay, false);
    }
    return;
  }
  LoadMusicAndInit(audio.path);
}

bool OnManager::OpenImportedSong(std::string& musicPath) {
  namespace Import = Vellora::KeyRush::Import;
  Import::ImportLibrary& library = Import::ImportLibrary::Instance();
  const Import::ImportedSong* imported = library.Find(songData->storeID);
  if (!imported) return false;
  song = OnSSong{};
  song->bpm = imported->bpm;
  song->duration = imported->seconds;
  song->notes.reserve(imported->notes.size());
  for (const auto& n : imported->notes) song->notes.push_back({n.timeMs, n.durationMs});
  platform::Engine& engine = engine_;
  // Off, the taps are silent and the music carries the tune as well.
  const bool fromTaps = engine.preferences().GetInt(Import::kTuneFromTapsPreference, 1) != 0;
  tapSounds.SetSong(imported, fromTaps && engine.notePlayer().Ready());
  musicPath = library.AudioPath(songData->storeID, !fromTaps);
  return true;
}

void OnManager::LoadMusic(const std::string& path) {
  // One track per run: a cached screen plays many songs.
  ReleaseMusic();
  musicID = path.empty() ? platform::MusicPlayer::kNoTrack : MusicDevice().Load(path);
  MusicDevice().SetVolume(Vellora::KeyRush::VolumeSettings::MusicScale());
  if (musicID == platform::MusicPlayer::kNoTrack)
    platform::Log::Warning("OnManager: the run of " + (songData ? songData->storeID : std::string()) +
                           " plays without its audio");
}

void OnManager::ReleaseMusic() {
  if (musicID != platform::MusicPlayer::kNoTrack) MusicDevice().Release(musicID);
  musicID = platform::MusicPlayer::kNoTrack;
}

void OnManager::Init() {
  CutToPracticeSection();
  finished = false;
  unitsPerMs = song->bpm / 60;

  activeHeight = platform::Screen::kCanvasHeight;
  SetCameraY(0);
  noteCamera->SetDrawShift({0, 0});
  if (pressMarks) {
    pressMarks->Clear();
    // Only a watched replay draws presses: a played run does not update the rings every frame.
    pressMarks->node().SetActive(Watching());
  }
  // The watcher's display, not the recorded player's, decides how far ahead the view is drawn.
  visualOffsetMs_ = Vellora::KeyRush::SyncSettings::VisualOffsetMs();

  touchPos = -0.5f * activeHeight + kTileHeight;
  if (touchLine) {
    platform::Vec3 p = touchLine->localPosition();
    touchLine->SetLocalPosition({p.x, touchPos, p.z});
  }
  if (startNote) {
    platform::Vec3 p = startNote->localPosition();
    startNote->SetLocalPosition({p.x, touchPos, p.z});
    startNote->SetActive(true);
  }
  if (deadNote) deadNote->node().SetActive(false);

  iLastVisibleNote = 0;
  lastTime = 0;
  generateMs = 0;

  // The first tile starts at least one tile height above the touch line.
  const float firstMs = song->notes.empty() ? 0.f : song->notes.front().timeMs;
  waitDuration = std::max(0.f, kTileHeight / unitsPerMs - firstMs) / 1000;
  waitTime = waitDuration;

  if (poolsMade_) {
    for (OnLong* n : longNotePool) n->node().SetActive(false);
    for (OnSimp* n : simpleNotePool) n->node().SetActive(false);
  } else {
    for (int i = 0; i < LONG_NOTE_POOL_SIZE; ++i) longNotePool.push_back(CreateOnLong());
    for (int i = 0; i < SIMPLE_NOTE_POOL_SIZE; ++i) simpleNotePool.push_back(CreateOnSimp());
    poolsMade_ = true;
  }
  for (OnSNote* n : notes) ReturnToPool(*n);
  notes.clear();

  holdNotes.clear();
  noteToTouch = nullptr;
  paused = dead = started = false;
  isInit = true;

  nTiles = score = nStars = 0;
  if (progressBar) progressBar->SetValue(0);
  if (scoreLabel) scoreLabel->SetText("0");
  scoreToNextStar = 0;
  if (bannerStart) bannerStart->SetActive(true);
  // The start card stands where the score will count; the score shows once the run starts.
  if (scoreLabel) scoreLabel->node().SetActive(false);

  musicStarted_ = false;
  musicStartIn_ = -1;
  resultShown_ = false;
  runClock.Start(-1000.0 * waitDuration, engine_.time().realtimeSinceStartup(),
                 RecordRunStart(Vellora::KeyRush::SyncSettings::AudioOffsetMs()) +
                     static_cast<int>(std::lround(loopStartMs_ / playSpeed_)));
  runClock.SetSpeed(playSpeed_);
  hits = {};
  if (hitMarks) hitMarks->node().SetActive(Vellora::KeyRush::SyncSettings::ShowHitMarks());
  // A run left for the song list ends without Finish: its continues must not count for this one.
  Static::Instance().countContinuePopup = 0;
  ResetRunVisuals();
  // Nothing to place: the run is over as soon as it starts.
  if (song->notes.empty()) {
    finished = true;
    waitTime = FINISH_TIME;
  }

  ShowInfo();
  ShowPracticeMark();
  StartRoutine(HiddenLoading());
}

void OnManager::ResetRunVisuals() {
  if (sprMain) sprMain->node().SetActive(true);
  for (platform::Sprite* s : {sprStar1, sprStar2})
    if (s) {
      s->node().SetActive(false);
      s->node().SetAlpha(0);
    }
  for (platform::Node* n : listStarActive) n->SetActive(false);
  for (platform::Node* n : star) n->SetActive(false);
  for (platform::ParticleEffect* p : {particleBubble, particleSnow})
    if (p) p->node().SetActive(false);
  for (JudgementFx* fx : {vfxPerfect, vfxTextPerfect, vfxGreat, vfxTextGreat, vfxTextCool, vfxTextMiss})
    if (fx) {
      fx->Stop();
      fx->node().SetActive(false);
    }
  // Hidden here because HiddenLoading fades it in together with the end of the loading screen.
  if (progressBar) progressBar->node().SetAlpha(0);
}

void OnManager::ResetLoadingScreen() {
  if (loading) {
    // The fade is a component of its own and not a routine that StartSong stops. Left running, it
    // would go on changing the alpha set on the next line.
    if (auto* fade = loading->GetComponent<platform::TweenAlpha>()) fade->Stop();
    loading->SetAlpha(1);
    loading->SetActive(true);
  }
  if (iconLoading) iconLoading->SetActive(true);
  if (txtMessLoading) {
    txtMessLoading->SetText(Text("maingame_loading"));
    txtMessLoading->node().SetActive(true);
  }
  if (txtProgress) txtProgress->node().SetActive(false);
  if (btnWhenError) btnWhenError->SetActive(false);
  if (btnHomeOnly) btnHomeOnly->SetActive(false);
}

void OnManager::ShowLoadingMessage(const std::string& key, bool spinner) {
  if (iconLoading) iconLoading->SetActive(spinner);
  if (txtMessLoading) {
    txtMessLoading->SetText(Text(key.c_str()));
    txtMessLoading->node().SetActive(true);
  }
}

void OnManager::ShowInfo() {
  using Vellora::Utils::HighScoreManager;
  using Vellora::Utils::ScoreType;
  HighScoreManager& best = HighScoreManager::Instance();
  if (lbSongName) {
    // One line, clear of the author under it.
    lbSongName->SetText(songData->name);
    lbSongName->SetFontSize(Vellora::KeyRush::UiKit::FitFontSize(songData->name, kSongNameWidth, kSongNameSize, true));
  }
  if (lbAuthor) lbAuthor->SetText(songData->author);
  if (lbHighScore)
    lbHighScore->SetText(Text("high_score") + ": " + std::to_string(best.GetHighScore(songData->storeID, ScoreType::Score)));
  // Two stars light the items at index 0 and 1: the first child of each item is the lit part,
  // switched by comparing the index with the count.
  const int stars = best.GetHighScore(songData->storeID, ScoreType::Star);
  for (size_t i = 0; i < starHighScore.size(); ++i)
    if (!starHighScore[i]->children().empty())
      starHighScore[i]->children().front()->SetActive(static_cast<int>(i) < stars);
  // Logged from Init, so a song whose notes fail to open or whose download fails is not counted as
  // started.
  Vellora::Utils::AnalyticsHelper::Instance().LogSongStart(*songData);
  Vellora::Utils::AnalyticsHelper::Instance().LogGameStarted();
}

platform::Routine OnManager::HiddenLoading() {
  co_await platform::WaitSeconds{0.7f};
  if (loading) platform::TweenAlpha::Begin(*loading, 0.5f, 0);
  if (progressBar) tweenProgressBar = &platform::TweenAlpha::Begin(progressBar->node(), 0.5f, 1);
  co_await platform::WaitSeconds{0.5f};
  if (loading) loading->SetActive(false);
  loadedData = true;
  // From here the start tile takes the tap that starts the run.
  if (songData) platform::Log::Info("Run ready: " + songData->storeID);
}

void OnManager::UpdateProgressBar() {
  const int n = NoteCount();
  // With 30 of 120 tiles the bar stands at 0.25; a song without notes shows 0 instead of dividing
  // by zero.
  if (progressBar) progressBar->SetValue(n > 0 ? static_cast<float>(nTiles) / static_cast<float>(n) : 0.f);
}

// ---- each frame ----

void OnManager::Update() {
  if (sectionAgain_) {
    sectionAgain_ = false;
    platform::Log::Info("Practice: the section of " + songData->storeID + " again");
    StartPractice({songData, playSpeed_, loopFromS_, loopToS_, true});
    return;
  }
  // Lane presses made since the last update are this frame's, as touches are.
  laneEventsNow_.swap(laneEvents_);
  laneEvents_.clear();
  if (preparingMusic_) {
    if (txtProgress) txtProgress->SetText(std::to_string(static_cast<int>(practiceAudio_->progress() * 100)) + "%");
    if (practiceAudio_->done()) PracticeMusicReady();
    return;
  }
  if (!song || !isInit || resultShown_) return;
  if (UpdatePause()) return;
  ++runFrame_;
  if (Watching()) {
    PlayOutsideEvents();
    if (resultShown_) return;
  }
  if (importedSong) {
    platform::Engine& engine = engine_;
    tapSounds.Update(engine.notePlayer(), engine.time().realtimeSinceStartup());
  }
  GenerateNextNotes();
  if (started) {
    const platform::Time& time = engine_.time();
    // Alive, the countdowns read the music clock. Failed, the music is wound back to the failed
    // tile and the clock stands, and so do they: the song's end never comes behind the continue
    // offer, and a revived run plays its rest in full.
    float dt = 0;
    float dtms = 0;
    if (dead) {
      runClock.Hold(time.realtimeSinceStartup());
    } else {
      dtms = AdvanceClock();
      dt = dtms / 1000;
    }
    if (waitTime >= 0) {
      waitTime -= dt;
      if (waitTime <= 0) {
        if (finished)
          Finish();
        else
          StartMusic(-waitTime);
      }
    }
    if (musicStartIn_ >= 0) {
      musicStartIn_ -= dt;
      if (musicStartIn_ <= 0) {
        const float late = -musicStartIn_;
        musicStartIn_ = -1;
        StartMusic(late);
      }
    }
    if (resultShown_) return;
    if (dead) {
      UpdateDead();
      return;
    }
    dtms *= speedModifier;
    UpdateCamera(dtms);
    // Presses first: one that landed before its tile left the view still catches it, however
    // long the frame was. A wrong tap among them ends the frame.
    UpdateTouch();
    if (!dead) UpdateNotes(dtms);
  } else if (loadedData) {
    UpdateNoStarted();
  }
}

float OnManager::AdvanceClock() {
  const platform::Time& time = engine_.time();
  return static_cast<float>(
      runClock.Advance(time.realtimeSinceStartup(), time.unscaledDeltaTime(), MusicDevice(), musicID, MusicPlaying(),
                       time.outputDelay()));
}

void OnManager::StartMusic(float lateSeconds) {
  if (musicStarted_) return;
  musicStarted_ = true;
  // A death in the lead-in holds the music: the hit that revives the run starts it.
  if (paused || musicID == platform::MusicPlayer::kNoTrack) return;
  // The lead-in ends within a frame whose scrolling is already done: the music starts as far in as
  // the view has gone past its start, or it would trail the tiles by up to a frame.
  MusicDevice().SeekTo(musicID, static_cast<int>(std::lround(runClock.TrackMsFor(lateSeconds * 1000 + loopStartMs_))));
  MusicDevice().Play(musicID);
}

platform::Vec3 OnManager::CameraPos() const { return noteCamera->node().localPosition(); }

void OnManager::SetCameraY(float y) {
  platform::Vec3 p = noteCamera->node().localPosition();
  noteCamera->node().SetLocalPosition({p.x, y, p.z});
}

// The view follows the music clock: the song time t sits on the touch line at camera y
// unitsPerMs (t + lead-in).
void OnManager::UpdateCamera(float dtms) {
  (void)dtms;
  SetCameraY(unitsPerMs * static_cast<float>(runClock.Ms() + 1000.0 * waitDuration));
  // A display that shows the picture late sees it drawn that much ahead; presses and misses keep
  // to the camera itself, on the music.
  noteCamera->SetDrawShift({0, ViewAheadUnits()});
}

float OnManager::ViewAheadUnits() const {
  return unitsPerMs * static_cast<float>(visualOffsetMs_ * playSpeed_);
}

float OnManager::ScrolledSince(double realTime) const {
  if (!started || dead) return 0;
  return unitsPerMs * static_cast<float>(runClock.Ms() - runClock.MsAt(realTime));
}

// In world units, moving with the camera.
float OnManager::TouchLineY() const { return CameraPos().y - activeHeight / 2 + kTileHeight; }

void OnManager::UpdateNoStarted() {
  if (Watching()) {
    if (const auto e = tape.TakeJudged(runFrame_); e && e->kind == ReplayEvent::Kind::Start) StartRunAt(e->ms);
    return;
  }
  // A battle's run starts at the room's common moment, not on a tap.
  if (Vellora::KeyRush::GameManager::HasInstance() &&
      Vellora::KeyRush::GameManager::Instance().SessionData().playMode == Vellora::KeyRush::GAME_PLAY_MODE::ONLINE) {
    const double now = engine_.time().realtimeSinceStartup();
    if (startAtRealTime && now >= *startAtRealTime) StartRunAt(1000 * (now - *startAtRealTime));
    return;
  }
  // Any finger that lands may be the one on the start tile, whatever others are held.
  const bool startShown = startNote && startNote->activeInHierarchy();
  for (const LaneEvent& e : laneEventsNow_)
    if (e.lane >= 0 && startShown && e.lane == LaneAt(startNote->localPosition().x)) {
      laneEventsNow_.clear();
      StartRunAt(0);
      return;
    }
  laneEventsNow_.clear();
  for (const platform::Touch& t : engine_.input().touches()) {
    if (t.phase != platform::TouchPhase::Began) continue;
    UpdateTouchNotStarted(t.position);
    if (started) return;
  }
}

void OnManager::UpdateTouchNotStarted(platform::Vec2 screenPosition) {
  platform::Vec3 w = bgCamera->ScreenToWorldPoint({screenPosition.x, screenPosition.y, 0});
  auto* hit = platform::Physics2D::OverlapArea({w.x, w.y}, {w.x + 0.001f, w.y - 0.1f}, kStartMask);
  if (!hit || !hit->node().GetComponent<OnSNote>()) return;
  StartRunAt(0);
}

void OnManager::StartRunAt(double lateMs) {
  if (started || !loadedData) return;
  tape.Record({.kind = ReplayEvent::Kind::Start, .ms = lateMs, .hasMs = true}, runFrame_);
  started = true;
  // The lead-in counts from the tap that starts the run; a start that came late in its frame is
  // already that far in.
  runClock.Reset(-1000.0 * waitDuration + lateMs, engine_.time().realtimeSinceStartup());
  waitTime -= static_cast<float>(lateMs / 1000);
  if (startNote) startNote->SetActive(false);
  if (songData) platform::Log::Info("Run started: " + songData->storeID);
  OnStartGame();
}

void OnManager::OnStartGame() {
  if (bannerStart) bannerStart->SetActive(false);
  if (scoreLabel) scoreLabel->node().SetActive(true);
}

void OnManager::GenerateNextNotes() {
  const float horizon = CameraPos().y + std::max(0.f, noteCamera->drawShift().y) + activeHeight + kTileHeight;
  if (!notes.empty() && notes.back()->Top() > horizon) return;
  platform::Random& random = laneRandom_;
  const int count = NoteCount();
  while (iLastVisibleNote < count) {
    const OnSSong::Note& n = song->notes[static_cast<size_t>(iLastVisibleNote)];
    generateMs = n.timeMs;
    OnSNote* tile = song->IsSimple(n) ? static_cast<OnSNote*>(allocateSimpleNote()) : allocateLongNote();
    tile->Setup(n.timeMs, n.durationMs, unitsPerMs);
    tile->noteIndex = iLastVisibleNote;
    const float y = touchPos + unitsPerMs * (n.timeMs + 1000 * waitDuration);

    std::array<std::optional<float>, 4> coveredTo;
    for (int k = 0; k < 4; ++k) {
      if (occupiers[k] && occupiers[k]->Top() < y) occupiers[k] = nullptr;
      if (occupiers[k]) coveredTo[k] = occupiers[k]->Top();
    }
    const int lane = ChooseLane(coveredTo, iLastSlot, [&random](int n) { return random.Range(0, n); });
    iLastSlot = lane;
    occupiers[lane] = tile;

    // Later tiles lie a little nearer, so the row to be hit wins a hit test over a held tile below.
    const float z = -0.001f * static_cast<float>(placed_++ % 1000);
    tile->node().SetLocalPosition({LaneCenterX(lane), y, z});
    tile->node().SetActive(true);
    notes.push_back(tile);
    if (iLastVisibleNote == 0) PlaceStartNote(lane);
    ++iLastVisibleNote;

    if (iLastVisibleNote == count) {
      finished = true;
      // The lead-in may still be counting when every note is already on the field.
      if (!musicStarted_) musicStartIn_ = std::max(waitTime, 0.f);
      // The end timer starts once the last tile is over, not when it is placed: the view of a slow
      // song holds more than the timer's seconds of music, and the run would end before it. (It
      // runs on the music's clock, which stands through the lead-in.)
      const double ahead = std::max(0.0, n.timeMs + n.durationMs - SongTimeMs()) / 1000;
      waitTime = (repeatLoop_ ? kLoopGapSeconds : FINISH_TIME) + static_cast<float>(ahead);
    }
    if (tile->Bottom() > horizon) break;
  }
  if (!noteToTouch)
    for (OnSNote* n : notes)
      if (!n->touched) {
        noteToTouch = n;
        break;
      }
}

void OnManager::PlaceStartNote(int lane) {
  if (!startNote) return;
  platform::Vec3 p = startNote->localPosition();
  startNote->SetLocalPosition({LaneCenterX(lane), p.y, p.z});
}

// Advances held tiles and clears away those that have left the view. An untouched tile that gets
// this far is a miss and ends the run.
void OnManager::UpdateNotes(float deltaMs) {
  const float bottomEdge = CameraPos().y - activeHeight / 2;
  for (auto it = notes.begin(); it != notes.end();) {
    OnSNote* note = *it;
    // Taken before the erase, which ends the use of it. This relies on a container, such as a
    // list, whose other iterators survive an erase.
    auto next = std::next(it);
    if (note->Hold()) note->UpdateActions(deltaMs);
    // The bottom must be a full tile height under the edge. With the edge at 0 and a height of
    // 400, the tile goes once its bottom is under -400, when no part of it shows.
    if (note->Bottom() < bottomEdge - note->height) {
      if (note->Hold()) {
        // Held past its end: dropped without a score.
        auto held = holdNotes.find(note->touchId);
        // The touch id may by now belong to another tile, so the entry is removed if it still
        // points at this one.
        if (held != holdNotes.end() && held->second == note) holdNotes.erase(held);
      } else if (!note->touched) {
        missedTap = false;
        GoDead();
        // The missed tile stays in notes and out of the pool, and the tiles after it are left as
        // they are for this frame.
        return;
      }
      // The tile is about to be pooled and reused, so the target must not go on pointing at it.
      if (noteToTouch == note) noteToTouch = nullptr;
      notes.erase(it);
      ReturnToPool(*note);
    }
    it = next;
  }
}

// ---- pools ----

OnLong* OnManager::CreateOnLong() {
  OnLong* tile = TileArt::BuildLongTile(node().AddChild("OnLong"));
  InitNote(*tile);
  return tile;
}

OnSimp* OnManager::CreateOnSimp() {
  OnSimp* tile = TileArt::BuildSimpleTile(node().AddChild("OnSimp"));
  InitNote(*tile);
  return tile;
}

void OnManager::InitNote(OnSNote& note) {
  note.node().SetLocalScale({1, 1});
  note.node().SetActive(false);
}

OnLong* OnManager::allocateLongNote() {
  // An empty pool is no limit: a new tile is built and joins the pool when it is returned, so the
  // pool grows to what the densest passage needs.
  if (longNotePool.empty()) return CreateOnLong();
  OnLong* n = longNotePool.back();
  longNotePool.pop_back();
  return n;
}

OnSimp* OnManager::allocateSimpleNote() {
  if (simpleNotePool.empty()) return CreateOnSimp();
  OnSimp* n = simpleNotePool.back();
  simpleNotePool.pop_back();
  return n;
}

// Hides the tile, frees its lane and sorts it by its real type. The caller has to take it out of
// notes, or a later allocation would put the same tile on the field twice.
void OnManager::ReturnToPool(OnSNote& note) {
  note.node().SetActive(false);
  // A pooled tile no longer closes the lane it stood in.
  for (OnSNote*& occupier : occupiers)
    if (occupier == &note) occupier = nullptr;
  if (auto* l = dynamic_cast<OnLong*>(&note))
    longNotePool.push_back(l);
  else if (auto* s = dynamic_cast<OnSimp*>(&note))
    simpleNotePool.push_back(s);
}

OnSNote* OnManager::NoteAfter(const OnSNote& note) const {
  // A linear search by address; a tile that is not on the field and the last tile both give null.
  auto it = std::find(notes.begin(), notes.end(), &note);
  if (it == notes.end()) return nullptr;
  ++it;
  return it == notes.end() ? nullptr : *it;
}

platform::Vec2 OnManager::FieldToWorld(platform::Vec2 field) const {
  platform::Vec3 origin = node().position();
  return {origin.x + field.x, origin.y + field.y};
}

// ---- audio download ----

void OnManager::DownloadMp3() {
  // The answers come only while this run's fetch is live: the fetch is this controller's member.
  songAudio_.Fetch(engine_, *songData, kDownloadTimeout,
                   {[this](float progress) { ProgressMp3Download(progress); },
                    [this](const std::string& path) { DownloadFinish(path); },
                    [this](const std::string& why) { DownloadFail(why); }});
}

void OnManager::ProgressMp3Download(float progress) {
  // Cut to a whole number, so 0.456 shows 45%.
  if (txtProgress) txtProgress->SetText(std::to_string(static_cast<int>(progress * 100)) + "%");
}

void OnManager::DownloadFinish(const std::string& localPath) {
  if (txtProgress) txtProgress->SetText("100%");
  for (platform::RoutineHandle h : errorTimers_) StopRoutine(h);
  errorTimers_.clear();
  if (btnWhenError) btnWhenError->SetActive(false);
  LoadMusic(localPath);
  Init();
}

void OnManager::DownloadFail(const std::string& fail) {
  platform::Log::Warning("OnManager: the audio of " + songData->storeID + " did not download: " + fail);
  ShowLoadingMessage("er_download_storedata_failed", true);
  ScheduleErrorButtons(kDownloadButtonDelay, false);
}

void OnManager::RetryDownload() {
  // One download at a time: two would set the run up twice.
  if (songAudio_.fetching() || isInit || !songData) return;
  if (btnWhenError) btnWhenError->SetActive(false);
  ShowLoadingMessage("maingame_downloading", true);
  if (txtProgress) {
    txtProgress->node().SetActive(true);
    txtProgress->SetText("0%");
  }
  ScheduleErrorButtons(kDownloadButtonDelay, false);
  DownloadMp3();
}

void OnManager::BackHome() {
  SceneManager::Instance().OpenScene(Scenes::Music_, Vellora::KeyRush::GroupHomeSceneType::SongList);
}

void OnManager::ShowbtnWhenError() {
  if (btnWhenError) btnWhenError->SetActive(true);
}

void OnManager::ShowbtnHomeOny() {
  if (btnHomeOnly) btnHomeOnly->SetActive(true);
}

void OnManager::ScheduleErrorButtons(float delay, bool homeOnly) {
  // The handle is kept so that DownloadFinish can cancel the button; a routine that did not start
  // leaves nothing to keep.
  if (platform::RoutineHandle h = StartRoutine(ShowAfter(delay, homeOnly))) errorTimers_.push_back(h);
}

platform::Routine OnManager::ShowAfter(float seconds, bool homeOnly) {
  co_await platform::WaitSeconds{seconds};
  if (homeOnly)
    ShowbtnHomeOny();
  else
    ShowbtnWhenError();
}

}  // namespace Uni
