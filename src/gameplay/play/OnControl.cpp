#include "gameplay/play/OnControl.h"

#include <memory>

#include "gameplay/play/OnManager.h"
#include "gameplay/practice/PracticeSettings.h"
#include "song/catalog/SongDataModel.h"

namespace Uni {

void OnControl::OnSet(const Vellora::KeyRush::SceneData& data) {
  if (!gameplay || !data.has_value()) return;
  using Vellora::KeyRush::SongDataModel;
  using Vellora::KeyRush::SongPtr;
  if (const auto* practice = std::any_cast<PracticeRun>(&data)) {
    gameplay->StartPractice(*practice);
  } else if (const auto* song = std::any_cast<SongPtr>(&data)) {
    gameplay->StartSong(*song);
  } else if (const auto* copy = std::any_cast<SongDataModel>(&data)) {
    gameplay->StartSong(std::make_shared<SongDataModel>(*copy));
  } else {
    gameplay->StartSong(nullptr);
  }
}

void OnControl::OnKeyBack() {
  if (!gameplay) return;
  // A run is never thrown away by one key: it pauses, and the popup offers the way out. A failed
  // run waits for its continue offer, whose own back gives up.
  if (gameplay->CanPause())
    gameplay->PauseRun();
  else if (!gameplay->IsRunPaused() && !gameplay->AwaitsContinue())
    gameplay->BackHome();
}

}  // namespace Uni
