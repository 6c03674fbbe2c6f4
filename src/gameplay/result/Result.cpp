/*
 * Turns a finished run into the result screen: OnSet copies what it needs out of the run, then
 * DisplaySongResult fills the widgets and builds report_ step by step. Diamonds are paid and
 * records written only when the run saves progress, and both must happen before the top ten is
 * drawn and the report goes to the hook. The button handlers work later on the same copied fields,
 * so they do not depend on the play screen. Callbacks that return after a video first check that
 * this screen still exists, and the doubling also checks that the same run is still shown.
 */
#include "gameplay/result/Result.h"

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <ctime>
#include <vector>

#include "app/ads/AdHelper.h"
#include "app/analytics/AnalyticsHelper.h"
#include "app/audio/AudioBackground.h"
#include "app/audio/AudioEffect.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/result/RunStats.h"
#include "platform/core/Input.h"
#include "gameplay/practice/PracticeSettings.h"
#include "gameplay/replay/ReplayStore.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/WallClock.h"
#include "platform/render/Label.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/TweenValue.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/highscore/LocalTopScores.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/social/SocialPost.h"
#include "profile/songs/SongManager.h"
#include "ui/navigation/MainMenuTypes.h"
#include "ui/navigation/SceneManager.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

using ProjectConstants::Scenes;
using Utils::AudioEffect;
using Utils::HighScoreManager;
using Utils::ProfileHelper;
using Utils::ScoreType;

// The song name starts from this size and is fitted to this width. BuildResultScreen creates
// lbSongName at the same 80, so change the two together.
constexpr float kTitleWidth = 900;
constexpr float kTitleSize = 80;
// BuildStatsCard starts these labels at x 20 on a card whose right edge is at 450, so 420 is
// nearly all the room there is.
constexpr float kStatsWidth = 420;
constexpr float kStatsFont = 30;
// A line of the top ten: its column's width and the size it is written in.
constexpr float kTopRunWidth = 420;
constexpr float kTopRunSize = 26;

// Scene references are null until the builder sets them, so a screen without one of these nodes
// still works.
void SetActive(platform::Node* node, bool active) {
  if (node) node->SetActive(active);
}

void SetText(platform::Label* label, std::string text) {
  if (label) label->SetText(std::move(text));
}

// Takes the amount to add, not the new balance.
void GrantDiamonds(int32_t amount) {
  ProfileHelper& profile = ProfileHelper::Instance();
  profile.SetCurrentDiamond(profile.CurrentDiamond() + amount);
}

// The ad front is made at start-up; without it a video button does nothing.
template <class... Callbacks>
void ShowRewardVideo(Utils::RewardType type, Callbacks&&... callbacks) {
  // The callbacks are passed through as given, and there may be none, as in ShowVideoAds.
  if (Utils::AdHelper* ads = Utils::AdHelper::Instance()) ads->ShowRewardVideo(type, std::forward<Callbacks>(callbacks)...);
}

}  // namespace

// Whole-number division drops the part tenth: 9 % pays 0, 10 % pays 6, 79 % pays 42. From 90 % up
// the factor stays at 9, so 95 % and 100 % both pay 54.
int32_t Result::RewardForPercent(int32_t percent) { return percent < 10 ? 0 : 6 * std::min(9, percent / 10); }

// The result is rounded down, so 2 of 3 is 66. It is not capped at 100 here; RewardForPercent
// holds the payout down by itself.
int32_t Result::PercentHit(int32_t tilesHit, int32_t notes) {
  // Keeps the division below from dividing by zero.
  if (notes <= 0) return 0;
  // Whole numbers, so 70 of 100 is never 69.99 %.
  return static_cast<int32_t>(static_cast<int64_t>(tilesHit) * 100 / notes);
}

// ---- screen callbacks ----

void Result::OnEnableFS() { ResetScene(); }

// Every field the screen shows is taken over here, before DisplaySongResult reads any of them.
void Result::OnSet(const SceneData& data) {
  // The pointer form of any_cast gives null instead of throwing when the data holds something
  // else. The type must match exactly: a const OnManager pointer would not be recognised as a run.
  const auto* run = std::any_cast<Uni::OnManager*>(&data);
  // Shown again without a run (a popup over it closed): nothing is paid twice.
  if (!run || !*run) return;
  const Uni::OnManager& played = **run;
  gamePlay = *run;
  songData_ = played.state().songData;
  title_ = played.state().currentSongInfo.title;
  // Complete: alive at the end, and no tile left unplayed.
  songCompleted_ = !played.state().dead && played.state().nTiles >= played.NoteCount();
  score_ = played.state().score;
  nStars_ = played.state().nStars;
  nTiles_ = played.state().nTiles;
  noteCount_ = played.NoteCount();
  // Starts from an empty report so that nothing of the previous run is left. DisplaySongResult
  // later copies this one whole into report_.
  timing_ = ResultReport{};
  timing_.perfect = played.state().hits.perfect;
  timing_.great = played.state().hits.great;
  timing_.cool = played.state().hits.cool;
  timing_.hitOffsetMeanMs = played.state().hits.meanMs();
  timing_.hitOffsetSpreadMs = played.state().hits.spreadMs();
  timing_.driftMaxMs = played.state().runClock.Drift().maxMs;
  timing_.driftMeanMs = played.state().runClock.Drift().meanMs();
  timing_.driftSamples = played.state().runClock.Drift().samples;
  timing_.driftSnaps = played.state().runClock.Drift().snaps;
  timing_.maxCombo = played.state().hits.maxCombo;
  // Uses noteCount_, so it has to stay below the line that sets it.
  timing_.accuracy = AccuracyPercent(played.state().hits.perfect, played.state().hits.great, played.state().hits.cool, noteCount_);
  offsetsMs_ = played.state().hits.offsetsMs;
  const platform::MusicPlayer& player = platform::Engine::Current().musicPlayer();
  timing_.outputLatencyMs = player.OutputLatencyMs();
  timing_.outputLatencyReported = player.OutputLatencyReported();
  // A watched run names the file it is played from, a run of the player's own the file it was kept
  // in. The watch button shows only when this is not empty.
  timing_.replay = (played.Watching() ? played.state().tape.playbackFrom() : played.state().replayPath).string();
  timing_.watched = played.Watching();
  timing_.practice = played.state().practice;
  timing_.speed = played.PlaySpeed();
  savesProgress_ = played.SavesProgress();
  // Both ends are 0 outside practice. DisplaySongResult takes an end that is not after its start
  // as the whole song, and PracticeClicked hands both on to the next practice.
  loopFromS_ = played.state().practice ? played.PracticeLoopFromS() : 0;
  loopToS_ = played.state().practice ? played.PracticeLoopToS() : 0;
  // Set with each run, so a shared picture goes out with the score and title now on screen.
  if (socialPost) socialPost->status = ShareCaption(score_, title_);
  DisplaySongResult();
}

void Result::OnDisable() {
  if (anmEffectMoveButton) anmEffectMoveButton->Stop();
}

void Result::OnKeyBack() { OpenSceneMenu(); }

// ---- showing the run ----

void Result::ResetScene() {
  // A timer still running from an earlier share would otherwise close a note opened after this
  // reset.
  StopRoutine(shareMessageTimer_);
  ShowShareNote(false);
  Uni::Static::Instance().countContinuePopup = 0;
  // This clip puts the button group below its place and fully transparent. It stays so until
  // C_ShowSceneAnimation plays the slide.
  if (anmEffectMoveButton) anmEffectMoveButton->Play(kResetAnimation);
  // Update ignores the R key while this flag is set.
  Utils::SongManager::Instance().LoadingSong = false;
}

// The order matters: report_ is started afresh, rewards and records are added to it, and only then
// is it read for the top ten and the hook.
void Result::DisplaySongResult() {
  // From here on, a video begun for the run before no longer matches and its callback pays
  // nothing.
  ++shownRun_;
  doubled_ = false;
  const SongPtr chosen = ChosenSong();
  // Overwrites the whole report, which also puts newBest, topPlace and diamonds back to their
  // defaults. Everything set below must therefore come after it.
  report_ = timing_;
  report_.storeID = chosen ? chosen->storeID : std::string();
  report_.title = title_;
  report_.score = score_;
  report_.stars = nStars_;
  report_.tilesHit = nTiles_;
  report_.notes = noteCount_;

  showStar(nStars_);
  // Practice is tested first, so a watched practice run is headed as practice. Only a run that is
  // neither is called complete or failed.
  std::string heading = Utils::Localization::Instance().Get(songCompleted_ ? "result_title" : "result_title_failed");
  // Practice and replays say so: their result counts for nothing.
  if (timing_.practice) {
    heading = PracticeMark(timing_.speed);
  } else if (timing_.watched) {
    heading = Utils::Localization::Instance().Get("replay_mark");
  }
  SetText(lbTitle, heading);
  if (btnWatch) btnWatch->SetActive(!report_.replay.empty());
  if (lbPractice) {
    // Shows the speed the next press will use, worked out by the same call as in PracticeClicked.
    // Change both together, or the button will promise another speed than it starts.
    lbPractice->SetText(PracticeMark(Uni::PracticeSettings::NextSpeed(Uni::PracticeSettings::Instance().speed, report_.practice)));
    lbPractice->SetMaxWidth(160);
  }
  SetText(lbSongName, title_);
  if (lbSongName) lbSongName->SetFontSize(UiKit::FitFontSize(title_, kTitleWidth, kTitleSize, true));
  SetText(lbScore, "0");
  SetText(lbDiamondReward, "+0");
  ShowBreakdown();
  // Cleared before SongEndReward, which adds to it and grants the sum.
  numDiamondReward = 0;
  SetActive(newBest, false);
  StartRoutine(C_ShowSceneAnimation(kButtonsDelay));
  SetFavorite(Utils::SongManager::Instance().IsFavorite(chosen));
  AudioEffect::Instance().PlaySound(result_BG_Music);
  CountLabel(lbScore, 0, score_, "");
  // SongEndReward sets numDiamondReward, and UpdateHightScore sets newBest, bestScore and
  // topPlace. The lines after this branch read them.
  if (savesProgress_) {
    SongEndReward();
    UpdateHightScore();
    SaveLastSongIdPlayed();
  } else {
    // SongEndReward, which otherwise decides on this button, is not called here, so a button left
    // over from an earlier run has to be hidden.
    if (btnX2Diamond) btnX2Diamond->node().SetActive(false);
    // Only reads the best score; this branch does not change it.
    report_.bestScore = HighScoreManager::Instance().GetHighScore(report_.storeID, ScoreType::Score);
    // A practice of the whole song takes its place among the song's runs, marked as practice; a
    // section's score does not compare with a whole run's, and a watched replay was kept already.
    if (timing_.practice && !timing_.watched && loopToS_ <= loopFromS_ && !report_.storeID.empty()) {
      const auto now = static_cast<int64_t>(platform::Engine::Current().clock().UnixSeconds());
      // The last value marks the entry as practice. A loop of 0 to 0 gets here, one from 30 to 45
      // does not.
      report_.topPlace = Utils::LocalTopScores::Instance().Record(report_.storeID, {score_, nStars_, now, timing_.speed, true});
    }
  }
  // Must follow the recording above: only then can the list hold this run, and topPlace tell which
  // row to mark.
  ShowTopRuns();
  if (songData_) Utils::AnalyticsHelper::Instance().LogSongEnd(*songData_, nStars_, 0);

  report_.diamonds = numDiamondReward;
  // The hook hears of the run once, with the diamonds before any doubling. DoubleDiamondReward
  // updates report_ later without calling it again.
  if (const auto& hook = ResultHooks::Instance().onShown) hook(report_);
}

// Works from timing_ alone, so it can run before rewards and records are settled.
void Result::ShowBreakdown() {
  const Utils::Localization& texts = Utils::Localization::Instance();
  auto whole = [](double v) { return std::to_string(std::lround(v)); };
  auto fill = [](std::string text, const std::vector<std::string>& values) { return FormatText(std::move(text), values); };
  // Rounded before the sign is chosen: 3.6 becomes "+4" and -3.6 becomes "-4", while 0.3 becomes
  // plain "0". A negative number brings its own minus.
  const long mean = std::lround(timing_.hitOffsetMeanMs);
  SetText(lbJudgements, fill(texts.Get("result_judgements"), {std::to_string(timing_.perfect),
                                                              std::to_string(timing_.great), std::to_string(timing_.cool)}));
  SetText(lbTiming, fill(texts.Get("result_timing"),
                         {(mean > 0 ? "+" : "") + std::to_string(mean), whole(timing_.hitOffsetSpreadMs)}));
  SetText(lbCombo, FormatText(texts.Get("result_max_combo"), std::to_string(timing_.maxCombo)));
  char accuracy[16];
  std::snprintf(accuracy, sizeof accuracy, "%.1f", timing_.accuracy);
  SetText(lbAccuracy, FormatText(texts.Get("result_accuracy"), accuracy));
  // Fitted after the texts are set, because their length changes with the language and the
  // numbers.
  for (platform::Label* label : {lbJudgements, lbTiming, lbCombo, lbAccuracy})
    if (label) label->SetFontSize(UiKit::FitFontSize(label->text(), kStatsWidth, kStatsFont, false));
  ShowHistogram();
}

// Bars are drawn relative to the fullest bin, not to the number of hits: with a peak of 20, a bin
// of 5 gets 130 * 5 / 20 = 32.5.
void Result::ShowHistogram() {
  const OffsetHistogram histogram = BinOffsets(offsetsMs_);
  // At least 1, so a run without hits does not divide by zero.
  const float peak = static_cast<float>(std::max(histogram.Peak(), 1));
  for (size_t i = 0; i < histogramBars.size() && i < histogram.counts.size(); ++i) {
    platform::Node* bar = histogramBars[i];
    // An empty bin keeps a sliver, so the axis reads as one.
    const float height = std::max(4.f, kHistogramHeight * static_cast<float>(histogram.counts[i]) / peak);
    // The builder makes each bar 1 high, so the scale is the height itself. A bar grows from its
    // centre, so it is raised by half its height to keep its foot on the axis: 32.5 high sits at
    // 16.25.
    bar->SetLocalScale({1, height});
    const platform::Vec3 at = bar->localPosition();
    bar->SetLocalPosition({at.x, height / 2, at.z});
  }
}

void Result::ShowTopRuns() {
  const SongPtr chosen = ChosenSong();
  // A named list, so that the reference below has something to refer to when there is no song.
  const std::vector<Utils::TopRun> none;
  const auto& top = chosen ? Utils::LocalTopScores::Instance().Top(chosen->storeID) : none;
  for (size_t i = 0; i < topRuns.size(); ++i) {
    platform::Label* row = topRuns[i];
    if (!row) continue;
    // Places not yet taken keep their number with a dash, so all the rows are written anew each
    // time.
    if (i >= top.size()) {
      row->SetText(std::to_string(i + 1) + ".  -");
      row->SetColor(UiPalette::kTextDim);
      continue;
    }
    const Utils::TopRun& run = top[i];
    // The date was recorded as Unix seconds and is shown as a day in the device's local time.
    const std::tm day = platform::WallClock::Local(platform::WallClock::TimePoint(std::chrono::seconds(run.date)));
    // "1.0×", "0.75×": the speed with the digits it needs.
    char speed[16];
    std::snprintf(speed, sizeof speed, "%.2f", run.speed);
    // Drops one zero at most: "1.00" becomes "1.0" and "0.50" becomes "0.5", while "0.75" stays.
    if (std::string_view(speed).ends_with('0')) speed[std::strlen(speed) - 1] = '\0';
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    std::snprintf(text, sizeof text, "%zu.  %d  %04d-%02d-%02d  ", i + 1, run.score, day.tm_year + 1900,
                  day.tm_mon + 1, day.tm_mday);
    // A practice says so, with its speed; it fits its column in a smaller size where it must.
    const std::string line = text + (run.practice ? PracticeMark(run.speed) : std::string(speed) + "\u00d7");
    row->SetText(line);
    // The normal size is set again as well, since the row may still have the smaller size of a
    // practice line shown earlier.
    row->SetFontSize(run.practice ? UiKit::FitFontSize(line, kTopRunWidth, kTopRunSize, false) : kTopRunSize);
    // Places count from 1, so a topPlace of 0 marks no row. The run just shown keeps the accent
    // colour even when it was practice.
    row->SetColor(static_cast<int>(i) + 1 == report_.topPlace ? UiPalette::kAccent
                  : run.practice                               ? UiPalette::kOrange
                                                               : UiPalette::kText);
  }
}

// The argument is a count, not a position: 2 lights the first two stars and 0 puts them all out. A
// value outside 0 to the number of stars leaves them as they are.
void Result::showStar(int index) {
  if (index < 0 || index > static_cast<int>(listStar.size())) return;
  for (size_t i = 0; i < listStar.size(); ++i) SetActive(listStar[i], static_cast<int>(i) < index);
}

// For 70 of 100 tiles the share is 70 % and the reward 42. It grants the running total, so it
// relies on DisplaySongResult having cleared numDiamondReward and is meant to run once per run.
void Result::SongEndReward() {
  const int32_t reward = RewardForPercent(PercentHit(nTiles_, noteCount_));
  if (reward > 0) {
    numDiamondReward += reward;
    GrantDiamonds(numDiamondReward);
    SetText(lbDiamondReward, "+" + std::to_string(numDiamondReward));
  }
  if (btnX2Diamond) btnX2Diamond->node().SetActive(numDiamondReward > 0);
}

void Result::UpdateHightScore() {
  const SongPtr chosen = ChosenSong();
  const std::string levelName = chosen ? chosen->storeID : std::string();
  HighScoreManager& scores = HighScoreManager::Instance();
  // The return value decides between the new-best badge and the line with the standing record.
  if (scores.UpdateHighScore(levelName, score_, ScoreType::Score)) {
    report_.newBest = true;
    if (nStars_ > 0) scores.UpdateHighScore(levelName, nStars_, ScoreType::Star);
    // The badge stands in the same spot as this line, so the line is emptied to make room.
    SetText(lbHighScore, "");
    // A first result of 0 may count as a new best in the report, but it gets neither sound nor
    // badge.
    if (score_ > 0) {
      AudioEffect::Instance().PlaySound_2(crow_Win);
      StartRoutine(NewBestAfter(kNewBestDelay));
    }
  } else {
    SetText(lbHighScore, Utils::Localization::Instance().Get("maingame_highscore") + ": " +
                             std::to_string(scores.GetHighScore(levelName, ScoreType::Score)));
  }
  // Read back after the update, so a new best is already included.
  report_.bestScore = scores.GetHighScore(levelName, ScoreType::Score);
  // The device's own top ten of the song, with the date and speed of each run.
  if (!levelName.empty()) {
    const auto now = static_cast<int64_t>(platform::Engine::Current().clock().UnixSeconds());
    report_.topPlace = Utils::LocalTopScores::Instance().Record(levelName, {score_, nStars_, now, 1.0});
  }
  ProfileHelper& profile = ProfileHelper::Instance();
  profile.MarkUserDataChanged();
  profile.PushUserData();
}

void Result::SaveLastSongIdPlayed() {
  const SongPtr chosen = ChosenSong();
  if (!chosen) return;
  platform::Preferences& prefs = platform::Engine::Current().preferences();
  // Stored under the song's ID, unlike the scores, which are kept under storeID.
  prefs.SetInt(kLastSongPreference, chosen->ID);
  prefs.Save();
}

platform::Routine Result::NewBestAfter(float delay) {
  co_await platform::WaitSeconds{delay};
  ShowNewBest();
}

void Result::ShowNewBest() {
  // The animation sits on the badge node itself, so the node is switched on before its trigger is
  // set.
  SetActive(newBest, true);
  if (animatorBestScoreEffect) animatorBestScoreEffect->SetTrigger(kNewBestTrigger);
}

void Result::SetFavorite(bool isFavorite) { SetActive(favoriteActive, isFavorite); }

// Brings back the button group that ResetScene moved away; the wait lets the numbers start
// counting first.
platform::Routine Result::C_ShowSceneAnimation(float delay) {
  co_await platform::WaitSeconds{delay};
  if (anmEffectMoveButton) anmEffectMoveButton->Play(kButtonsAnimation);
}

// Counting starts after 0.2 s and takes 0.7 s, so the final value stands after 0.9 s. Label and
// prefix are captured by value because the tween outlives this call. Fractions are cut off, which
// keeps the steps whole.
void Result::CountLabel(platform::Label* label, int32_t from, int32_t to, const std::string& prefix) {
  if (!label) return;
  platform::TweenValue::Begin(
      label->node(), static_cast<float>(from), static_cast<float>(to), kCountSeconds,
      [label, prefix](float value) { label->SetText(prefix + std::to_string(static_cast<int32_t>(value))); }, {},
      kCountDelay);
}

// ---- actions ----

void Result::Update() {
  // Reacts to the press, not to the key being held, and needs a song to play again.
  if (!platform::Engine::Current().input().GetKeyDown(platform::Key::R) || !songData_) return;
  // Only while this screen is in front: not under a popup, not once the next run is starting.
  if (!SSSceneManager::HasInstance() || !SSSceneManager::Instance().PopUpStack().empty() ||
      SSSceneManager::Instance().CurrentScreen() != node().name() || Utils::SongManager::Instance().LoadingSong)
    return;
  PlayAgaint();
}

void Result::DoubleDiamondReward() {
  // The token is tested before anything else because the screen may be gone when the video ends,
  // and then no member may be read. The run number is copied now and compared with the current one
  // later.
  ShowRewardVideo(Utils::RewardType::Custom, [alive = lifeToken(), this, run = shownRun_] {
    // Once per run, and only for the run on screen.
    if (alive.expired() || run != shownRun_ || doubled_ || numDiamondReward <= 0) return;
    // Set before paying, so a second callback for the same run is turned away.
    doubled_ = true;
    const int32_t before = numDiamondReward;
    // Grants the first amount once more, not the doubled sum: after 42 earned, another 42 is paid,
    // the total becomes 84 and the label counts from 42 to 84.
    GrantDiamonds(before);
    numDiamondReward *= 2;
    report_.diamonds = numDiamondReward;
    if (btnX2Diamond) btnX2Diamond->node().SetActive(false);
    AudioEffect::Instance().PlaySound(clip_Money);
    CountLabel(lbDiamondReward, before, numDiamondReward, "");
  });
}

void Result::PlayAgaint() {
  // Playing again from a practice result is a real run again.
  Uni::PracticeSettings::Instance().active = false;
  Replay();
}

// Rounds rather than cuts: 0.29 * 100 comes out just under 29 in a double and would otherwise read
// 28. A text without "{0}" is returned unchanged.
std::string Result::PracticeMark(double speed) {
  std::string mark = Utils::Localization::Instance().Get("practice_mark");
  if (const size_t at = mark.find("{0}"); at != std::string::npos)
    mark.replace(at, 3, std::to_string(static_cast<int>(std::lround(speed * 100))));
  return mark;
}

void Result::WatchClicked() {
  std::string why;
  // With no path nothing is loaded and the reason stays empty; when loading fails, the warning
  // below carries the store's reason.
  const std::optional<Uni::Replay> run = report_.replay.empty() ? std::nullopt : Uni::ReplayStore::Load(report_.replay, &why);
  if (!run) {
    platform::Log::Warning("Result: nothing to watch: " + why);
    return;
  }
  // Queued before the scene changes, so the replay is waiting when the play scene opens. The
  // shared copy outlives this function's own.
  Uni::ReplayStore::Instance().Queue(std::make_shared<const Uni::Replay>(*run), report_.replay);
  Replay();
}

void Result::PracticeClicked() {
  const double speed = Uni::PracticeSettings::NextSpeed(Uni::PracticeSettings::Instance().speed, report_.practice);
  Utils::AudioBackground::Instance().StopBackgroundMusic();
  AudioEffect::Instance().StopPlaySound_2();
  // Sends a PracticeRun instead of the bare song, with the section just played, so the next
  // practice covers the same part.
  SceneManager::Instance().OnProgressChangeScene(Scenes::OnManager, Uni::PracticeRun{songData_, speed, loopFromS_, loopToS_});
}

void Result::PlayAgaintAds() {
  // The screen may have been destroyed while the video ran, so the token is checked before the
  // call.
  ShowRewardVideo(Utils::RewardType::Custom, [alive = lifeToken(), this] {
    if (!alive.expired()) Replay();
  });
}

void Result::Replay() {
  Utils::AudioBackground::Instance().StopBackgroundMusic();
  // Ends the new-best sound, which UpdateHightScore starts on this second channel, before the play
  // scene opens.
  AudioEffect::Instance().StopPlaySound_2();
  SceneManager::Instance().OnProgressChangeScene(Scenes::OnManager, songData_);
}

void Result::FavoriteClicked() {
  const SongPtr chosen = ChosenSong();
  Utils::SongManager& songs = Utils::SongManager::Instance();
  songs.SetFavorite(chosen, !songs.IsFavorite(chosen));
  // Reads the state back instead of assuming the switch took, so the heart shows what the song
  // manager holds.
  SetFavorite(songs.IsFavorite(chosen));
}

// Serves the menu button and the back key alike.
void Result::OpenSceneMenu() { SceneManager::Instance().OpenScene(Scenes::Music_, GroupHomeSceneType::SongList); }

void Result::ShareClicked() {
  if (socialPost) socialPost->OnShareScreanShotToFacebookClick();
}

void Result::ShowShareMessage(const std::string& path) {
  if (!lbShareMessage) return;
  const Utils::Localization& texts = Utils::Localization::Instance();
  // An empty path stands for a picture that could not be kept.
  lbShareMessage->SetText(path.empty() ? texts.Get("result_share_failed") : FormatText(texts.Get("result_share_saved"), path));
  ShowShareNote(true);
  // Restarts the wait, so each message gets its full time: a second share 3 s after the first
  // hides at 8 s, not at 5.
  StopRoutine(shareMessageTimer_);
  shareMessageTimer_ = StartRoutine(HideShareMessageAfter(kShareMessageSeconds));
}

// The note stands in the top ten's place while it shows.
void Result::ShowShareNote(bool shown) {
  // Switches the parents, so the note's panel and the top ten's card go along with their texts.
  if (lbShareMessage) lbShareMessage->node().parent()->SetActive(shown);
  if (!topRuns.empty() && topRuns.front()) topRuns.front()->node().parent()->SetActive(!shown);
}

platform::Routine Result::HideShareMessageAfter(float seconds) {
  co_await platform::WaitSeconds{seconds};
  ShowShareNote(false);
}

std::string Result::ShareCaption(int32_t score, const std::string& title) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  std::string caption = texts.HasKey("result_share_caption") ? texts.Get("result_share_caption")
                                                               : std::string("I scored {0} on {1} in Key Rush!");
  // The score goes in before the title, so a title that itself contains "{0}" is left as it is.
  if (auto at = caption.find("{0}"); at != std::string::npos) caption.replace(at, 3, std::to_string(score));
  if (auto at = caption.find("{1}"); at != std::string::npos) caption.replace(at, 3, title);
  return caption;
}

void Result::ShowVideoAds() {
  Utils::AnalyticsHelper::Instance().LogRewardVideoButtonClicked(ProjectConstants::ExtentionHelpers::GetName(Scenes::Shop), "");
  // Passes no callback, so nothing on this screen changes when the video ends.
  ShowRewardVideo(Utils::RewardType::Ruby);
}

// The result is null when neither song is set. Replay and PracticeClicked use songData_ directly,
// so they repeat the run shown even if another song has been chosen since.
SongPtr Result::ChosenSong() const {
  const SongPtr& chosen = GameManager::Instance().SessionData().song;
  return chosen ? chosen : songData_;
}

}  // namespace Vellora::KeyRush
