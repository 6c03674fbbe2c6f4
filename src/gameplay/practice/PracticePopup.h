#pragma once
// The practice picker ("Practice"), opened from a song's row or from the pause popup: the speed,
// 50 to 100 % in 5 % steps (- and +; it starts at the speed practised last, or three quarters),
// then Practice starts the song at that speed. Cancel or the back key leaves; over a paused run
// the run then goes on.
#include "platform/ui/Trackable.h"
#include "song/catalog/SongDataModel.h"
#include "ui/stack/SSController.h"

namespace platform {
class Label;
class Node;
}  // namespace platform

namespace Uni {

class OnManager;

class PracticePopup : public Vellora::KeyRush::SSController, public platform::Trackable {
 public:
  static constexpr const char* kSceneName = "Practice";
  // The popup's data: the song, and the paused run it was opened over (null from the song list).
  struct Request {
    Vellora::KeyRush::SongPtr song;
    OnManager* run = nullptr;
  };

  void OnSet(const Vellora::KeyRush::SceneData& data) override;
  void OnHide() override;
  void OnKeyBack() override { Cancel(); }

  double speed() const { return speed_; }
  // One 5 % step slower (-1) or faster (+1), kept from 50 to 100 %.
  void Step(int direction);
  void Begin();
  void Cancel();

  platform::Label* lbSong = nullptr;
  platform::Label* lbSpeed = nullptr;
  platform::Node* btnStart = nullptr;
  platform::Node* btnSlower = nullptr;
  platform::Node* btnFaster = nullptr;

 private:
  void ShowSpeed();
  Vellora::KeyRush::SongPtr song_;
  platform::WeakRef<OnManager> run_;
  double speed_ = 0.75;
  bool chosen_ = false;
};

void BuildPracticePopup(platform::Node& root);

}  // namespace Uni
