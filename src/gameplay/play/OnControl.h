#pragma once
// The gameplay screen's controller: hands the song it is opened with to the run.
#include "ui/stack/SSController.h"

namespace Uni {

class OnManager;

class OnControl : public Vellora::KeyRush::SSController {
 public:
  OnManager* gameplay = nullptr;

  // A song (SongPtr or SongDataModel) starts a run, a PracticeRun a practice; anything else
  // starts none and says so; no data does nothing.
  void OnSet(const Vellora::KeyRush::SceneData& data) override;
  // A run pauses; from its loading screen, back to the song list.
  void OnKeyBack() override;
};

}  // namespace Uni
