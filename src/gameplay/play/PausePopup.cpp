/*
 * Records one choice per showing and acts on it when the popup hides. A button goes through
 * Choose, which stores the choice and asks the scene manager to close; OnHide then restarts,
 * resumes or hands on the run. Songs differs: it sends the run home at once and leaves OnHide
 * nothing to do.
 */
#include "gameplay/play/PausePopup.h"

#include "gameplay/play/OnManager.h"
#include "gameplay/practice/PracticePopup.h"
#include "gameplay/replay/ReplayStore.h"
#include "platform/core/Node.h"
#include "ui/stack/SSSceneManager.h"

namespace Uni {

void PausePopup::OnSet(const Vellora::KeyRush::SceneData& data) {
  // Data of another type leaves run_ as it was.
  if (const auto* m = std::any_cast<OnManager*>(&data)) run_ = *m;
  ShowEntries();
}

void PausePopup::OnEnableFS() {
  // Without this reset, Choose would refuse every press on the next showing.
  choice_ = Choice::None;
  ShowEntries();
}

void PausePopup::ShowEntries() {
  const OnManager* m = run();
  const bool ownRun = m && m->state().songData && !m->Watching();
  if (btnPractice) btnPractice->SetActive(ownRun);
  if (btnWatch) btnWatch->SetActive(ownRun && ReplayStore::Instance().HasKept(m->state().songData->storeID));
}

void PausePopup::Choose(Choice choice) {
  // One choice per showing: a second press while it closes changes nothing.
  if (choice_ != Choice::None) return;
  // Stored before Close, because OnHide reads it.
  choice_ = choice;
  Vellora::KeyRush::SSSceneManager::Instance().Close(false);
}

void PausePopup::Resume() { Choose(Choice::Resume); }
void PausePopup::Restart() { Choose(Choice::Restart); }
void PausePopup::Practice() { Choose(Choice::Practice); }
void PausePopup::Watch() { Choose(Choice::Watch); }

void PausePopup::Songs() {
  // Choose does not report a refusal, so this check keeps BackHome from following an earlier
  // choice.
  if (choice_ != Choice::None) return;
  Choose(Choice::Songs);
  // Leaving from here asks nothing more.
  if (OnManager* m = run()) m->BackHome();
}

void PausePopup::OnHide() {
  OnManager* m = run();
  if (!m) return;
  switch (choice_) {
    case Choice::Restart:
      m->RestartRun();
      break;
    case Choice::Practice:
      // The run stays paused behind the picker, which starts the practice or resumes it.
      Vellora::KeyRush::SSSceneManager::Instance().PopUp(PracticePopup::kSceneName,
                                                         PracticePopup::Request{m->state().songData, m});
      break;
    case Choice::Watch:
      m->WatchKeptRun();
      break;
    case Choice::Songs:
      break;
    case Choice::None:
    case Choice::Resume:
      m->ResumeRun();
      break;
  }
}

}  // namespace Uni
