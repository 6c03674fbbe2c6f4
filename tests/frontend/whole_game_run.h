#pragma once
// A run in the whole game, driven frame by frame by a test's front end.
#include <functional>

#include "song/catalog/SongDataModel.h"
#include "gameplay/play/OnManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSSceneManager.h"

namespace whole_game {

// Opens `song` in the play screen and steps until its start tile shows; nullptr when it never does.
inline Uni::OnManager* OpenRun(platform::Engine& engine, const Vellora::KeyRush::SongPtr& song,
                               const std::function<void()>& step, int maxFrames = 600) {
  using namespace Vellora::KeyRush;
  SceneManager::Instance().OpenScene(ProjectConstants::Scenes::OnManager, SceneData(song));
  for (int i = 0; i < maxFrames; ++i) {
    auto* run = engine.scene().FindComponent<Uni::OnManager>();
    if (run && run->state().loadedData && !SSSceneManager::Instance().IsBusy() && run->startNote &&
        run->startNote->activeInHierarchy())
      return run;
    step();
  }
  return nullptr;
}

// Presses the lanes in turn until the start tile has taken one of them.
inline void StartByLanes(Uni::OnManager& run, const std::function<void()>& step) {
  for (int lane = 0; lane < 4 && !run.state().started; ++lane) {
    run.PressLane(3, lane);
    step();
    run.LiftLane(3);
    step();
  }
}

}  // namespace whole_game
