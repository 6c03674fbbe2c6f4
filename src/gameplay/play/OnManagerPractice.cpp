// Practice runs: the music rendered at the run's speed before the run is set up, and the mark that
// says the run is practice (or a replay being watched).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/practice/PracticeAudio.h"
#include "gameplay/practice/PracticeSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/storage/Resources.h"
#include "song/import/ImportLibrary.h"
#include "song/import/ImportNow.h"

namespace Uni {

void OnManager::LoadMusicAndInit(const std::string& path) {
  if (playSpeed_ >= 1 || path.empty()) {
    LoadMusic(path);
    Init();
    return;
  }
  platform::Engine& engine = engine_;
  if (!practiceAudio_) practiceAudio_ = std::make_unique<PracticeAudio>();
  const int percent = static_cast<int>(std::lround(playSpeed_ * 100));
  // A song made from a MIDI file (shipped, or imported and kept): the synthesizer plays that at the
  // speed, where there is a sound font; an imported backing leaves out the tune as it did. Anything
  // else is stretched.
  namespace Import = Vellora::KeyRush::Import;
  std::optional<std::filesystem::path> midi;
  std::string cacheKey = songData->storeID;
  bool withoutTune = false;
  if (!importedSong) {
    midi = engine.resources().StreamingPath("midi/" + songData->storeID + ".mid");
  } else if (const std::string kept = Import::ImportLibrary::Instance().MidiPath(songData->storeID); !kept.empty()) {
    midi = kept;
    withoutTune = path == Import::ImportLibrary::Instance().AudioPath(songData->storeID, false);
    cacheKey += withoutTune ? "-backing" : "-full";
  } else {
    platform::Log::Info("Practice: " + songData->storeID + " was imported without its MIDI file; its music is stretched");
  }
  std::error_code ec;
  if (midi && !std::filesystem::is_regular_file(*midi, ec)) midi.reset();
  const std::string font = midi ? Import::SoundFontFromSettings() : std::string();
  const bool fromMidi = midi && !font.empty();
  practiceAudio_->Start(fromMidi ? *midi : std::filesystem::path(path),
                        PracticeAudio::CachePath(fromMidi ? cacheKey : songData->storeID, percent, fromMidi), playSpeed_,
                        engine.options().headless, font, withoutTune);
  preparingMusic_ = true;
  if (practiceAudio_->done()) {
    PracticeMusicReady();
    return;
  }
  ShowLoadingMessage("maingame_loading", true);
  if (txtProgress) {
    txtProgress->node().SetActive(true);
    txtProgress->SetText("0%");
  }
}

void OnManager::PracticeMusicReady() {
  preparingMusic_ = false;
  if (txtProgress) txtProgress->node().SetActive(false);
  const std::optional<std::filesystem::path> music = practiceAudio_->result();
  if (!music)
    platform::Log::Warning("Practice: no music for " + songData->storeID + " at " +
                           std::to_string(static_cast<int>(std::lround(playSpeed_ * 100))) + "%: " +
                           practiceAudio_->error() + "; the run plays without it");
  LoadMusic(music ? music->string() : std::string());
  Init();
}

void OnManager::ShowPracticeMark() {
  if (!lbRunMark) return;
  const Vellora::Utils::Localization& texts = Vellora::Utils::Localization::Instance();
  std::string mark;
  if (practice) {
    mark = texts.Get("practice_mark");
    if (const size_t at = mark.find("{0}"); at != std::string::npos)
      mark.replace(at, 3, std::to_string(static_cast<int>(std::lround(playSpeed_ * 100))));
  }
  if (Watching()) mark = mark.empty() ? texts.Get("replay_mark") : texts.Get("replay_mark") + " · " + mark;
  lbRunMark->SetText(mark);
  lbRunMark->node().SetActive(!mark.empty());
}

}  // namespace Uni

namespace Uni {

namespace {
double BattleJoinFromMs() {
  using namespace Vellora::KeyRush;
  if (!GameManager::HasInstance()) return 0;
  const SessionDataModel& session = GameManager::Instance().SessionData();
  return session.playMode == GAME_PLAY_MODE::ONLINE ? session.battleJoinFromMs : 0;
}
}  // namespace

void OnManager::CutToPracticeSection() {
  loopStartMs_ = 0;
  loopFirstNote_ = 0;
  const bool replay = tape.playback() != nullptr;
  // A battle joined again mid-song plays on from where the room is, to the end.
  const double joinFromS = BattleJoinFromMs() / 1000;
  const bool lateJoin = !practice && !replay && joinFromS > 0;
  const double fromS = practice ? loopFromS_ : joinFromS;
  const double toS = practice ? loopToS_ : lateJoin ? 1e9 : 0;
  if ((!practice && !lateJoin) || toS <= fromS || !song) return;
  std::vector<OnSSong::Note>& all = song->notes;
  const auto first = std::find_if(all.begin(), all.end(), [&](const OnSSong::Note& n) { return n.timeMs >= fromS * 1000; });
  const auto end = std::find_if(first, all.end(), [&](const OnSSong::Note& n) { return n.timeMs >= toS * 1000; });
  if (first == end) {
    platform::Log::Warning("Practice: no tiles from " + std::to_string(fromS) + " s to " + std::to_string(toS) +
                           " s; the whole song plays");
    return;
  }
  // The section's own lead-in counts down to its first tile, with the music from the section's start.
  loopStartMs_ = fromS * 1000;
  loopFirstNote_ = static_cast<int>(first - all.begin());
  std::vector<OnSSong::Note> section(first, end);
  for (OnSSong::Note& n : section) n.timeMs -= static_cast<float>(loopStartMs_);
  all = std::move(section);
}

}  // namespace Uni
