#pragma once
// The rating popups: "Rate1", the first request once the player has enough favourites, and
// "Rate2", opened from the settings. The player picks one to five stars and submits, or leaves it
// for later. A rating is kept, and a warm one is taken to the store page.
#include <array>
#include <string>

#include "ui/stack/SSController.h"

namespace platform {
class Button;
class Node;
}  // namespace platform

namespace Vellora::KeyRush {

class RatePopUp : public SSController {
 public:
  static constexpr int kMaxRating = 5;
  // Ratings from this one up are asked to say so on the store page.
  static constexpr int kStoreRating = 4;

  std::array<platform::Node*, kMaxRating> starsOn{};
  std::array<platform::Node*, kMaxRating> starsOff{};
  platform::Button* btnSubmit = nullptr;
  platform::Node* submitFace = nullptr;

  int Rating() const { return rating_; }
  // 1 to 5; other values are ignored.
  void SetRating(int rating);
  // Nothing until a rating is picked.
  void Submit();
  void Later();

  void OnEnableFS() override;

 private:
  void ShowRating();
  int rating_ = 0;
};

void BuildRate1Popup(platform::Node& root);
void BuildRate2Popup(platform::Node& root);

}  // namespace Vellora::KeyRush
