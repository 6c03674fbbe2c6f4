#pragma once
// The pause popup over a paused run: Resume (also the back key), Restart, Practice (the speed
// picker for this song), Watch (the song's kept run, where there is one), or back to the songs.
// Whatever closes it without a choice resumes the run, so a run never stays frozen behind nothing.
#include "platform/ui/Trackable.h"
#include "ui/stack/SSController.h"

namespace platform {
class Node;
}

namespace Uni {

class OnManager;

class PausePopup : public Vellora::KeyRush::SSController, public platform::Trackable {
 public:
  enum class Choice { None, Resume, Restart, Practice, Watch, Songs };

  // The run, handed over as the popup's data (an OnManager*).
  void OnSet(const Vellora::KeyRush::SceneData& data) override;
  void OnEnableFS() override;
  void OnHide() override;
  void OnKeyBack() override { Resume(); }

  void Resume();
  void Restart();
  void Practice();
  void Watch();
  void Songs();

  // Shown when they can be taken: neither while a replay is watched, Watch only where a run of
  // the song is kept.
  platform::Node* btnPractice = nullptr;
  platform::Node* btnWatch = nullptr;

  OnManager* run() const { return run_.get(); }
  Choice choice() const { return choice_; }

 private:
  void Choose(Choice choice);
  void ShowEntries();
  platform::WeakRef<OnManager> run_;
  Choice choice_ = Choice::None;
};

}  // namespace Uni
