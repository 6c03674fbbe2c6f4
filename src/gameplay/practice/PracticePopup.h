#pragma once
// The practice picker ("Practice"), opened from a song's row or from the pause popup: the speed,
// 50 to 100 % in 5 % steps (- and +; it starts at the speed practised last, or three quarters),
// and the part of the song: the whole song, or a section picked with two sliders over a strip of
// the song's tiles (or "From the last miss": a few seconds before the tile last failed to a few
// after). A section repeats until the player leaves it. Start practice starts the song; Cancel or
// the back key leaves, and over a paused run the run then goes on.
#include <array>

#include "platform/ui/Trackable.h"
#include "song/catalog/SongDataModel.h"
#include "ui/stack/SSController.h"

namespace platform {
class Label;
class Node;
class Slider;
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

  static constexpr int kStripColumns = 60;
  static constexpr float kStripWidth = 660;
  static constexpr double kGridSeconds = 0.5;
  static constexpr double kShortestSectionS = 2;
  static constexpr double kBeforeMissS = 2, kAfterMissS = 8;

  double speed() const { return speed_; }
  // The section picked, song seconds; the whole song when `WholeSong()`.
  double fromS() const { return fromS_; }
  double toS() const { return toS_; }
  double songSeconds() const { return songSeconds_; }
  bool WholeSong() const { return fromS_ <= 0 && toS_ >= songSeconds_; }
  // Moves one end of the section (shares of the song, 0 to 1); the other end keeps clear of it.
  void SetFrom(float share);
  void SetTo(float share);
  // The section around the song's last failed tile, when there is one.
  void FromLastMiss();
  // One 5 % step slower (-1) or faster (+1), kept from 50 to 100 %.
  void Step(int direction);
  void Begin();
  void Cancel();

  platform::Label* lbSong = nullptr;
  platform::Label* lbSpeed = nullptr;
  platform::Node* btnStart = nullptr;
  platform::Node* btnSlower = nullptr;
  platform::Node* btnFaster = nullptr;
  platform::Label* lbSection = nullptr;
  platform::Slider* fromSlider = nullptr;
  platform::Slider* toSlider = nullptr;
  platform::Node* btnLastMiss = nullptr;
  platform::Node* selection = nullptr;  // the section's band over the strip
  std::array<platform::Node*, kStripColumns> stripColumns{};

 private:
  void ShowSpeed();
  void ShowSection();
  void LoadStrip();
  double Snap(double seconds) const;
  Vellora::KeyRush::SongPtr song_;
  platform::WeakRef<OnManager> run_;
  double speed_ = 0.75;
  double fromS_ = 0, toS_ = 0, songSeconds_ = 0;
  bool chosen_ = false;
};

void BuildPracticePopup(platform::Node& root);

}  // namespace Uni
