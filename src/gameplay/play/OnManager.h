#pragma once
// One run of one song on the gameplay screen: the note file and the song's audio, tiles from two
// pools laid out in four lanes, the view scrolling past the touch line at the song's tempo, the
// fingers that hit and hold tiles, stars, the death sequence with its continue, and the hand-over
// to the result screen, which opens with this controller as its data (an `OnManager*`).
//
// The play field is the controller's node: tiles and the note camera are its children and every
// y below is in its space. Lane k (0..3) is centred on x = 270 k - 405; the touch line lies 486
// units above the bottom edge of the view.
#include <array>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/play/RunClock.h"
#include "gameplay/play/OnSSong.h"
#include "gameplay/play/SongAudio.h"
#include "gameplay/play/TapSounds.h"
#include "gameplay/practice/PracticeAudio.h"
#include "gameplay/practice/PracticeSettings.h"
#include "gameplay/replay/RunTape.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/ui/Trackable.h"
#include "song/catalog/SongDataModel.h"

namespace platform {
class Animation;
class Camera;
class Label;
class Node;
class ParticleEffect;
class ProgressBar;
class Sprite;
class TweenAlpha;
}  // namespace platform

namespace Uni {

class HitMarks;
class PressMarks;
class JudgementFx;
class OnLong;
class OnSNote;
class OnSimp;

enum class DeadStatus : int32_t { MOVING = 0, BLINKING = 1, IDLE = 2, REVIVED = 3 };

enum class Judgement { Perfect, Great, Cool };

// The hits of a run: their judgements and how early (negative) or late each press was, in ms of
// song time against the moment its tile's bottom met the touch line.
struct HitStats {
  int perfect = 0;
  int great = 0;
  int cool = 0;
  std::vector<double> offsetsMs;
  // Tiles hit in a row, and the most of the run; a death breaks the row.
  int combo = 0;
  int maxCombo = 0;
  double meanMs() const;
  // The standard deviation of the offsets.
  double spreadMs() const;
};

// Counters of the current run that outlive the gameplay screen's controller.
struct Static {
  // Continue popups opened in this run; 0 again after Finish and when the result screen shows.
  int countContinuePopup = 0;
  static Static& Instance();
};

// What a run stands at: the play screen's own to change. Readers outside it see it through
// OnManager::state() (or a RunSnapshot), read-only.
struct RunState {
  std::optional<OnSSong> song;
  int nTiles = 0;
  int score = 0;
  int nStars = 0;
  int scoreToNextStar = 0;
  OnSongInfo currentSongInfo;
  Vellora::KeyRush::SongPtr songData;
  float speedModifier = 1;
  float unitsPerMs = 0;
  float lastTime = 0;
  std::vector<OnLong*> longNotePool;
  std::vector<OnSimp*> simpleNotePool;
  std::list<OnSNote*> notes;
  std::map<int, OnSNote*> holdNotes;
  OnSNote* noteToTouch = nullptr;
  int iLastVisibleNote = 0;
  int musicID = -1;
  float generateMs = 0;
  float waitTime = 0;
  float waitDuration = 0;
  bool isInit = false;
  float activeHeight = 1920;
  float touchPos = 0;
  bool finished = false;
  bool paused = false;
  bool dead = false;
  bool started = false;
  bool loadedData = false;
  bool canTouch = true;
  // A song of the player's own: the tune sounds from the taps.
  bool importedSong = false;
  TapSounds tapSounds;
  std::array<OnSNote*, 4> occupiers{};
  int iLastSlot = -1;

  // ---- the music clock ----
  RunClock runClock;
  HitStats hits;

  // ---- the run's tape ----
  // Records what this run judges, or plays a replay back in place of the player's input.
  RunTape tape;
  // Where the finished run's replay was kept (empty until the result, or when not kept).
  std::filesystem::path replayPath;
  // A practice run: slower (the pitch kept), marked as practice, and nothing of it saved.
  bool practice = false;
  // A battle's run: the engine's real time at which the lead-in starts.
  std::optional<double> startAtRealTime;

  // ---- death sequence ----
  DeadStatus deadStatus = DeadStatus::MOVING;
  bool missedTap = false;
  int lineMissed = 0;
  float targetCamPos = 0;
  float camMovingVel = 0;
  bool blink = true;
  float blinkHeight = 486;
  platform::Node* blinkNote = nullptr;
};

class OnManager : public platform::Component, public platform::Trackable, protected RunState {
 public:
  static constexpr int LONG_NOTE_POOL_SIZE = 5;
  static constexpr int SIMPLE_NOTE_POOL_SIZE = 20;
  static constexpr float FINISH_TIME = 5.0f;
  // A repeating practice section starts again this long after its last tile.
  static constexpr float kLoopGapSeconds = 1.0f;
  static constexpr platform::Vec2 DIAGON_VECTOR{-2000, 0};
  static constexpr float kLaneWidth = 270;
  static constexpr float kTileHeight = 486;
  static constexpr int kNoteLayer = 11;
  static constexpr int kStartLayer = 12;
  static constexpr uint32_t kNoteMask = 1u << kNoteLayer;   // 2048
  static constexpr uint32_t kStartMask = 1u << kStartLayer;  // 4096
  // Continues offered per run: the popup opens while fewer than this many were opened.
  static constexpr int kContinueLimit = 2;
  static constexpr float kPlayingCameraDepth = 14;

  // The engine whose music and note players, clock, input and storage the run uses.
  explicit OnManager(platform::Engine& engine) : engine_(engine) {}

  // The live controller, or null.
  static OnManager* instance();
  // The run as it stands, to read.
  const RunState& state() const { return *this; }
  static float LaneCenterX(int lane) { return kLaneWidth * static_cast<float>(lane) - 405; }

  // ---- scene references, set by the screen's builder ----
  platform::Camera* noteCamera = nullptr;
  platform::Camera* bgCamera = nullptr;
  OnLong* longNote = nullptr;  // templates, copied to fill the pools
  OnSimp* simpleNote = nullptr;
  platform::Node* uiRoot = nullptr;
  platform::Node* touchLine = nullptr;
  platform::Label* scoreLabel = nullptr;
  platform::Sprite* deadNote = nullptr;
  platform::Node* startNote = nullptr;
  platform::Animation* anmScoreDisplay = nullptr;
  JudgementFx* vfxPerfect = nullptr;
  JudgementFx* vfxTextPerfect = nullptr;
  JudgementFx* vfxGreat = nullptr;
  JudgementFx* vfxTextGreat = nullptr;
  JudgementFx* vfxTextCool = nullptr;
  JudgementFx* vfxTextMiss = nullptr;
  platform::Node* bannerStart = nullptr;
  platform::Label* lbSongName = nullptr;
  platform::Label* lbAuthor = nullptr;
  platform::Label* lbHighScore = nullptr;
  std::vector<platform::Node*> starHighScore;
  platform::ParticleEffect* particleBubble = nullptr;
  platform::ParticleEffect* particleSnow = nullptr;
  platform::Sprite* sprMain = nullptr;
  platform::Sprite* sprStar1 = nullptr;
  platform::Sprite* sprStar2 = nullptr;
  platform::TweenAlpha* tweenStar1 = nullptr;
  platform::TweenAlpha* tweenStar2 = nullptr;
  std::string clip_Click_Replay;
  std::vector<platform::Node*> star;
  platform::Camera* camUI2D = nullptr;
  platform::Node* loading = nullptr;
  platform::Label* txtProgress = nullptr;
  platform::Label* txtMessLoading = nullptr;
  platform::Node* btnWhenError = nullptr;
  platform::Node* btnHomeOnly = nullptr;
  platform::Node* iconLoading = nullptr;
  platform::ProgressBar* progressBar = nullptr;
  std::vector<platform::Node*> listStarActive;
  platform::TweenAlpha* tweenProgressBar = nullptr;
  HitMarks* hitMarks = nullptr;  // the early/late bar under the field
  PressMarks* pressMarks = nullptr;  // where a watched replay's fingers land

  // The run is a replay being watched: no input is taken and nothing is saved.
  bool Watching() const { return tape.playing(); }
  // The run counts for the player's progress (best score, stars, diamonds, lives). Not so a replay,
  // a practice, or a battle joined again mid-song: that run plays only the song's last part.
  bool SavesProgress() const { return !Watching() && !practice && loopStartMs_ == 0; }
  // ---- practice ----
  // Song time per real time: below 1 in practice.
  double PlaySpeed() const { return playSpeed_; }
  // Still rendering the practice music: the run is set up once it is there.
  bool PreparingMusic() const { return preparingMusic_; }
  // Frames of the run played so far, paused ones not counted.
  uint32_t RunFrame() const { return runFrame_; }
  // The song time the view shows now, and at an earlier real moment of the last frames.
  double SongTimeMs() const { return runClock.Ms(); }
  double SongTimeAt(double realTime) const { return runClock.MsAt(realTime); }

  // ---- a run ----
  // `_songData` null: the "could not open" message and a home button.
  void StartSong(Vellora::KeyRush::SongPtr _songData);
  // The song as the practice asked for (a speed off the 5 % steps is taken to the nearest).
  void StartPractice(const PracticeRun& run);
  // The practice section of the run (song seconds; both 0 for the whole song).
  double PracticeLoopFromS() const { return loopFromS_; }
  double PracticeLoopToS() const { return loopToS_; }
  bool RepeatsSection() const { return repeatLoop_; }
  void Init();
  int NoteCount() const { return song ? static_cast<int>(song->notes.size()) : 0; }

  // ---- per frame ----
  void GenerateNextNotes();
  void UpdateNotes(float deltaMs);
  void UpdateCamera(float dtms);
  void UpdateNoStarted();
  void UpdateTouchNotStarted(platform::Vec2 screenPosition);
  void OnStartGame();
  // Starts the run's lead-in now, as the start tile's tap does, `lateMs` after it was due.
  void StartRunAt(double lateMs);
  // A battle's run: its lead-in starts at the engine's real time `realTime`, not on a tap.
  void ScheduleStart(double realTime) { startAtRealTime = realTime; }

  // ---- pools ----
  OnLong* allocateLongNote();
  OnSimp* allocateSimpleNote();
  OnLong* CreateOnLong();
  OnSimp* CreateOnSimp();
  void InitNote(OnSNote& note);

  void ShowInfo();
  platform::Routine HiddenLoading();
  void UpdateProgressBar();

  // ---- audio download ----
  void DownloadMp3();
  void ProgressMp3Download(float progress);
  // The audio was saved whole at `localPath`.
  void DownloadFinish(const std::string& localPath);
  void DownloadFail(const std::string& fail);
  void RetryDownload();
  void BackHome();
  void ShowbtnWhenError();
  void ShowbtnHomeOny();
  bool IsDownloading() const { return songAudio_.fetching(); }

  // ---- touch ----
  void UpdateTouch();
  // `time`: when the finger moved, on the engine's real-time clock; the press is judged where the
  // tiles stood at that moment. Negative: now.
  void UpdateTouch(int id, platform::Vec2 position, platform::TouchPhase phase, double time = -1);
  // `origin`: the finger's world point.
  void CheckMiss(platform::Vec2 origin);
  // A finger landing at world point `origin`, `viewY` up the view, at song time `pressMs`: what
  // the play screen judges (and the tape records) of a press.
  void JudgePress(int id, platform::Vec2 origin, float viewY, double pressMs);
  // A finger leaving; `liftMs`: its song time when the hold is credited up to it.
  void JudgeLift(int id, std::optional<double> liftMs);

  // ---- death, continue, finish ----
  // Fails the run: the music stops at the failed tile and the death sequence starts.
  void GoDead();
  // Each frame while failed: revived, the touches.
  void UpdateDead();
  // The failed tile (or the wrong tap's marker) shows or hides, in turn.
  void UpdateBlink();
  void TryToShowContinue();
  void Continue();
  void Finish();
  // Opens the result screen with this run, once per run.
  void ShowResult();
  platform::Routine UpdateBackgroundEffect(int star);
  platform::Routine ShowStar(int currentStar);

  // ---- pause ----
  // The scene name of the pause popup.
  static constexpr const char* kPausePopup = "Pause";
  static constexpr float kResumeCountdownSeconds = 3;
  // A run that may be paused: set up, not over, and not in the fall of a death sequence (the
  // continue popup follows that).
  bool CanPause() const;
  // Freezes the run (view, tiles, lead-in and finish countdowns) and holds its music where it is.
  // With `showPopup` the pause popup opens now; without (the window lost focus) it opens when
  // the game is back. Nothing while paused already or when the run cannot be paused.
  void PauseRun(bool showPopup = true);
  // Counts 3-2-1 on the field, then the run and its music go on from where they stopped.
  void ResumeRun();
  // The same song again from its start tile.
  void RestartRun();
  // The song's kept run, watched from its start (the run goes on when there is none).
  void WatchKeptRun();
  // Watching a replay: holds it where it is without the popup, or lets it go on at once.
  void ToggleWatchPause();
  // Watching a replay: on or back by `seconds` of the run. The run's frames are played again
  // unseen and unheard (back: from the run's start), so it reaches the recorded result whatever
  // the skips. Nothing while the replay is held.
  static constexpr double kWatchSkipSeconds = 5;
  void SkipWatched(double seconds);
  bool IsRunPaused() const { return runPaused_; }
  // Failed and not yet revived: the death sequence, then the continue offer, decide what follows.
  bool AwaitsContinue() const { return dead && deadStatus != DeadStatus::REVIVED && !resultShown_; }
  // Paused by a focus loss, the popup still to come when the game is back.
  bool PausePopupPending() const { return popupOnReturn_; }
  // The result screen was asked for: the run is over.
  bool RunEnded() const { return resultShown_; }
  // Seconds left of the 3-2-1 before the run goes on; 0 when not counting.
  float ResumeCountdown() const;
  // Shows the count while resuming.
  platform::Label* lbResumeCountdown = nullptr;
  // Says the run is practice, or a replay being watched.
  platform::Label* lbRunMark = nullptr;

  // ---- desktop keys and the autoplay bot ----
  // The field's y of the touch line now.
  float TouchLineY() const;
  // The lane (0..3) whose centre lies nearest to field x.
  static int LaneAt(float x);
  // Finger `finger` presses lane `lane` at real moment `realTime` (negative: the frame it is judged
  // in). Before the run it starts the run when the lane is the start tile's; in the run it lands on
  // the lane's centre at the height the row to be hit had on the screen then (a third into its lowest
  // tile height, kept inside the view), or on the touch line when there is no row, and is judged as
  // a finger there would be. Lane presses and lifts are judged in the next frame with the touches,
  // in the order they were made.
  void PressLane(int finger, int lane, double realTime = -1);
  // The finger that pressed a lane lets go at real moment `realTime`.
  void LiftLane(int finger, double realTime = -1);
  // Whether a new finger would count now: waiting at the start tile, playing, or revived.
  bool AcceptsLaneTouches() const;
  // The run's music is sounding.
  bool MusicPlaying() const;

  // ---- component ----
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationPause(bool pausedNow) override;

 private:
  platform::MusicPlayer& MusicDevice() const { return engine_.musicPlayer(); }
  void StartMusic(float lateSeconds);
  // The events of a replay due from outside this frame (a continue, the end of the run).
  void PlayOutsideEvents();
  // Starts the run's tape; returns the audio offset the run plays with (a replay's own).
  int RecordRunStart(int audioOffsetMs);
  void KeepReplay();
  // Loads the run's music (at the practice speed when there is one), then sets the run up.
  void LoadMusicAndInit(const std::string& path);
  void PracticeMusicReady();
  void ShowPracticeMark();
  // Keeps only the practice section's tiles, moved to start at 0.
  void CutToPracticeSection();
  // The notes and music of a song imported from a MIDI file; false when it is not one.
  bool OpenImportedSong(std::string& musicPath);
  void ReturnToPool(OnSNote& note);
  OnSNote* NoteAfter(const OnSNote& note) const;
  void PlaceStartNote(int lane);
  void ShowJudgement(float m);
  static Judgement JudgementOf(float m);
  float AdvanceClock();
  // How far ahead of the camera the play view is drawn (units): the visual offset's scroll.
  float ViewAheadUnits() const;
  // How far the view was moved up (units) since real moment `realTime`.
  float ScrolledSince(double realTime) const;
  void ShowLoadingMessage(const std::string& key, bool spinner);
  void ResetLoadingScreen();
  void ResetRunVisuals();
  void ScheduleErrorButtons(float delay, bool homeOnly);
  void ReleaseMusic();
  void LoadMusic(const std::string& path);
  platform::Vec2 FieldToWorld(platform::Vec2 field) const;
  // Every press of the run, whatever made it: a finger landing on world point `origin` as the tiles
  // stood at real moment `realTime`.
  void PressAt(int finger, platform::Vec2 origin, double realTime);
  // The world point a press of lane `lane` at real moment `realTime` lands on.
  platform::Vec2 LanePoint(int lane, double realTime) const;
  // This frame's lane presses and lifts; false when one of them failed the run.
  bool JudgeLaneEvents();
  // Lifts only (the run is paused): presses are dropped.
  void JudgeLaneLifts();
  platform::Routine ShowAfter(float seconds, bool homeOnly);
  platform::Routine FinishAfter(float seconds);
  // The view falls back to the failed tile while it blinks, it blinks on the touch line, then the
  // continue is offered.
  platform::Routine DeathSequence();
  platform::Routine ScrollBackToFailedTile();
  platform::Routine BlinkFailedTile();

  platform::Vec3 CameraPos() const;
  void SetCameraY(float y);

  // Returns true while the pause holds the run this frame.
  bool UpdatePause();
  // A skip's unseen frames go on (its music held); when they end, the music sounds again where
  // the run stands.
  bool SkipGoesOn(uint32_t toFrame);
  bool skipHeldMusic_ = false;
  void OpenPausePopup();
  platform::Routine CountInAndResume();
  bool ResumeCounting() const;
  void StopResumeCount();

  platform::Engine& engine_;
  bool runPaused_ = false;
  bool musicHeld_ = false;     // the music was sounding when the run was paused
  bool popupOnReturn_ = false;  // paused by a focus loss: the popup opens once the game is back
  // The 3-2-1 before a paused run goes on, and the real time it ends at.
  platform::RoutineHandle resumeCount_;
  double resumeAt_ = 0;

  // Set when the last note was placed before the music had started: the lead-in still counting.
  float musicStartIn_ = -1;
  bool musicStarted_ = false;
  bool resultShown_ = false;
  SongAudio songAudio_;  // where the song's audio comes from; its fetch answers this run only
  bool poolsMade_ = false;
  uint64_t placed_ = 0;
  uint32_t runFrame_ = 0;
  double playSpeed_ = 1;
  int visualOffsetMs_ = 0;
  // A practice section: where it starts in the song (its tiles are moved to start at 0), and the
  // index of its first note in the song's own list.
  double loopFromS_ = 0, loopToS_ = 0;
  bool repeatLoop_ = false;
  bool sectionAgain_ = false;  // the repeating section ended: it starts again in the next frame
  std::optional<PracticeRun> practiceAsked_;
  double loopStartMs_ = 0;
  int loopFirstNote_ = 0;
  bool preparingMusic_ = false;
  std::unique_ptr<PracticeAudio> practiceAudio_;
  // Lanes are drawn from the run's own source, so a replay lays its tiles out the same.
  platform::Random laneRandom_;
  std::vector<platform::RoutineHandle> errorTimers_;
  struct LaneEvent {
    int finger;
    int lane;  // -1: a lift
    double realTime;
  };
  // Made since this frame's update, and those judged in it.
  std::vector<LaneEvent> laneEvents_;
  std::vector<LaneEvent> laneEventsNow_;

  // Tests stage runs through it.
  friend struct RunStateAccess;
};

}  // namespace Uni
