#pragma once
// The daily reward popup ("Reward_"): the week's seven rewards with today's picked out, today's
// diamonds and lives, tomorrow's when there is a tomorrow, and two ways to take today's: Claim
// (also the back key), or double diamonds after a rewarded video.
#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/Trackable.h"
#include "ui/stack/SSController.h"

namespace platform {
class Button;
class Label;
class Node;
class Scene;
class Sprite;
}  // namespace platform

namespace Vellora::KeyRush {

class DailyRewardPopUp : public SSController, public platform::Trackable {
 public:
  static constexpr const char* kSceneName = "Reward_";

  // One day of the week's row.
  struct DayView {
    platform::Node* node = nullptr;
    platform::Sprite* face = nullptr;
    platform::Node* highlight = nullptr;  // today
    platform::Node* claimed = nullptr;    // a day of this run already taken
    platform::Label* lbDiamonds = nullptr;
    platform::Node* goLives = nullptr;
    platform::Label* lbLives = nullptr;
  };

  std::array<DayView, 7> days{};
  platform::Label* lbDiamondsToday = nullptr;
  platform::Node* goLivesToday = nullptr;
  platform::Label* lbLivesToday = nullptr;
  platform::Node* goTomorrow = nullptr;
  platform::Label* lbTomorrowDay = nullptr;
  platform::Label* lbDiamondsTomorrow = nullptr;
  platform::Node* goLivesTomorrow = nullptr;
  platform::Label* lbLivesTomorrow = nullptr;
  platform::Button* btnClaim = nullptr;
  platform::Button* btnClaimX2 = nullptr;

  // "Day 3" in the language in force, for the week's 1-based day.
  static std::string DayCaption(int32_t day);

  // Fills the view from the daily reward manager.
  void Refresh();
  void Claim();
  void ClaimX2();

  void OnEnableFS() override;
  void OnSet(const SceneData& data) override;
  void OnKeyBack() override { Claim(); }

 private:
  void Close();

  bool closing_ = false;
};

// Builds the popup on its root node (named "Reward_") and attaches the controller.
void BuildRewardPopup(platform::Node& root);
// Registers the builder under "Reward_".
void RegisterRewardPopup(platform::Scene& scene);

}  // namespace Vellora::KeyRush
