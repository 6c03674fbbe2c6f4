#pragma once
// The result screen ("Finish"): opened with the finished run (an `Uni::OnManager*`), it shows the
// stars and the score counting up, pays diamonds for the share of tiles hit, records the best
// score and stars, remembers the song and reports its end; then offers doubling the diamonds by
// video, replay, favourite, and the way back to the song list.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Routine.h"
#include "platform/ui/Trackable.h"
#include "song/catalog/SongDataModel.h"
#include "ui/stack/SSController.h"

namespace platform {
class Animation;
class Button;
class Label;
class Node;
}  // namespace platform

namespace Uni {
class OnManager;
}

namespace Vellora::Utils {
class SocialPost;
}

namespace Vellora::KeyRush {

// What one result screen showed, for reports outside the game.
struct ResultReport {
  std::string storeID;
  std::string title;
  int32_t score = 0;
  int32_t stars = 0;
  int32_t tilesHit = 0;
  int32_t notes = 0;
  int32_t diamonds = 0;  // granted on the screen, doubling included
  int32_t bestScore = 0;
  bool newBest = false;
  // How the hits were judged and timed, and how the view kept to the music.
  int32_t perfect = 0, great = 0, cool = 0;
  double hitOffsetMeanMs = 0, hitOffsetSpreadMs = 0;
  double driftMaxMs = 0, driftMeanMs = 0;
  int32_t driftSamples = 0, driftSnaps = 0;
  int32_t maxCombo = 0;
  double accuracy = 0;  // percent, judgements weighted
  // The run's place in the song's local top ten (1 to 10), 0 when it did not make it.
  int32_t topPlace = 0;
  // The sound device's output latency at the end of the run, and whether the device reported it.
  double outputLatencyMs = 0;
  bool outputLatencyReported = false;
  // The file the run's replay was kept in (empty when none was), and whether the run was a
  // replay being watched: such a run pays nothing and saves nothing.
  std::string replay;
  bool watched = false;
  // A practice run and its speed (song time per real time).
  bool practice = false;
  double speed = 1;
};

// Called each time a result screen has shown a run. Empty until someone wants it.
struct ResultHooks {
  std::function<void(const ResultReport&)> onShown;
  static ResultHooks& Instance() { return platform::Engine::Current().Service<ResultHooks>(); }
};

class Result : public SSController, public platform::Trackable {
 public:
  static constexpr const char* kResetAnimation = "resetAnimations";
  static constexpr const char* kButtonsAnimation = "controlButtons";
  static constexpr const char* kNewBestTrigger = "NewBest";
  static constexpr const char* kLastSongPreference = "LastSongIDPlayed";
  static constexpr float kCountDelay = 0.2f;
  static constexpr float kCountSeconds = 0.7f;
  static constexpr float kNewBestDelay = 0.7f;
  static constexpr float kButtonsDelay = 1;

  // Diamonds for a share of tiles hit, in whole percent: 6 per full tenth, at most 54.
  static int32_t RewardForPercent(int32_t percent);
  // Whole percent of the notes hit; 0 for a song without notes.
  static int32_t PercentHit(int32_t tilesHit, int32_t notes);

  // ---- scene references, set by the screen's builder ----
  platform::Animation* animatorBestScoreEffect = nullptr;
  platform::Animation* anmEffectMoveButton = nullptr;
  std::string clip_Money;
  std::string result_BG_Music;
  std::string crow_Win;
  platform::Label* lbScore = nullptr;
  platform::Label* lbSongName = nullptr;
  // "Song complete", or that it was not when the run ended in a death.
  platform::Label* lbTitle = nullptr;
  platform::Label* lbHighScore = nullptr;
  platform::Label* lbDiamondReward = nullptr;
  // The run's breakdown: judgement counts, then the mean and spread of the hit timing.
  platform::Label* lbJudgements = nullptr;
  platform::Label* lbTiming = nullptr;
  platform::Label* lbCombo = nullptr;
  platform::Label* lbAccuracy = nullptr;
  // The hit offsets from early (first) to late, one bar a bin, drawn up to kHistogramHeight.
  std::vector<platform::Node*> histogramBars;
  static constexpr float kHistogramHeight = 130;
  // The song's local top ten, best first; the run shown is marked.
  std::vector<platform::Label*> topRuns;
  platform::Button* btnX2Diamond = nullptr;
  platform::Node* newBest = nullptr;
  platform::Node* btnPlay = nullptr;
  platform::Node* btnPlayAds = nullptr;
  platform::Node* btnWatch = nullptr;
  platform::Node* btnPractice = nullptr;
  platform::Label* lbPractice = nullptr;
  std::vector<platform::Node*> listStar;
  platform::Node* favoriteActive = nullptr;
  // The share button's screenshot post; its caption follows the run shown.
  Utils::SocialPost* socialPost = nullptr;

  // ---- the run ----
  platform::WeakRef<Uni::OnManager> gamePlay;
  int32_t numDiamondReward = 0;

  // Screen callbacks.
  void OnEnableFS() override;
  void OnSet(const SceneData& data) override;
  void OnDisable() override;
  void OnKeyBack() override;

  void ResetScene();
  void DisplaySongResult();
  void showStar(int index);
  void ShowBreakdown();
  void ShowHistogram();
  void ShowTopRuns();
  void SongEndReward();
  void UpdateHightScore();
  void SaveLastSongIdPlayed();
  void ShowNewBest();
  void SetFavorite(bool isFavorite);
  platform::Routine C_ShowSceneAnimation(float delay);

  // R plays the song again, as the replay button does.
  void Update() override;

  // Bound to buttons.
  void DoubleDiamondReward();
  void PlayAgaint();
  // The run just shown, watched from its replay.
  void WatchClicked();
  // The song again as practice, at the practice speed; a practice result steps the speed up.
  void PracticeClicked();
  // "Practice N%" for speed `speed`.
  static std::string PracticeMark(double speed);
  void PlayAgaintAds();
  void FavoriteClicked();
  void OpenSceneMenu();
  void ShowVideoAds();
  void ShareClicked();
  // The shared picture's place (its full path), or that it could not be kept; gone after a while.
  void ShowShareMessage(const std::string& path);
  static constexpr float kShareMessageSeconds = 5;
  void ShowShareNote(bool shown);
  platform::Label* lbShareMessage = nullptr;

  // The caption a shared screenshot goes out with.
  static std::string ShareCaption(int32_t score, const std::string& title);

  const ResultReport& Report() const { return report_; }

 private:
  // The song the records are kept under: the one chosen to play, else the run's own.
  SongPtr ChosenSong() const;
  void Replay();
  platform::Routine NewBestAfter(float delay);
  platform::Routine HideShareMessageAfter(float seconds);
  platform::RoutineHandle shareMessageTimer_{};
  void CountLabel(platform::Label* label, int32_t from, int32_t to, const std::string& prefix);

  // Copied from the run when it arrives: the play screen may start the next run before we are done.
  SongPtr songData_;
  std::string title_;
  bool songCompleted_ = true;
  int32_t score_ = 0;
  int32_t nStars_ = 0;
  int32_t nTiles_ = 0;
  int32_t noteCount_ = 0;
  ResultReport timing_;  // the judgement, timing and drift fields of the run
  std::vector<double> offsetsMs_;

  ResultReport report_;
  // Bumped by every run shown, so a video watched for an earlier run pays nothing now.
  uint64_t shownRun_ = 0;
  bool doubled_ = false;
  bool savesProgress_ = true;
  // The practice section of the run shown, kept by the next practice from here.
  double loopFromS_ = 0, loopToS_ = 0;

};

// "Finish": the result screen's tree and its controller.
void BuildResultScreen(platform::Node& root);
void RegisterResultScreen(platform::Scene& scene);

}  // namespace Vellora::KeyRush
