#pragma once
// The pause popup over a paused run: Resume (also the back key), Restart, or back to the songs.
// Whatever closes it without a choice resumes the run, so a run never stays frozen behind nothing.
#include "platform/ui/Trackable.h"
#include "ui/stack/SSController.h"

namespace Uni {

class OnManager;

class PausePopup : public Vellora::KeyRush::SSController, public platform::Trackable {
 public:
  enum class Choice { None, Resume, Restart, Songs };

  // The run, handed over as the popup's data (an OnManager*).
  void OnSet(const Vellora::KeyRush::SceneData& data) override;
  void OnEnableFS() override;
  void OnHide() override;
  void OnKeyBack() override { Resume(); }

  void Resume();
  void Restart();
  void Songs();

  OnManager* run() const { return run_.get(); }
  Choice choice() const { return choice_; }

 private:
  void Choose(Choice choice);
  platform::WeakRef<OnManager> run_;
  Choice choice_ = Choice::None;
};

}  // namespace Uni
