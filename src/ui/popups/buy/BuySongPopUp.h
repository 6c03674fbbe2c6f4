#pragma once
// Asks before diamonds buy a song ("BuySong"): the song, its price and the diamonds the player
// has. Buy spends them through the song manager and tells the caller; Cancel, the close button and
// the back key leave everything as it was.
#include <functional>
#include <string>

#include "song/catalog/SongDataModel.h"
#include "ui/stack/SSController.h"

namespace platform {
class Label;
class Node;
}  // namespace platform

namespace Vellora::KeyRush {

struct BuySongRequest {
  SongPtr song;
  std::string place;  // where the purchase was asked for, for the analytics
  std::function<void()> onBought;
};

class BuySongPopUp : public SSController {
 public:
  static constexpr const char* kSceneName = "BuySong";

  platform::Label* lbMessage = nullptr;
  platform::Label* lbHave = nullptr;

  void Buy();
  void Cancel();
  void OnSet(const SceneData& data) override;
  void OnEnableFS() override { decided_ = false; }
  void OnKeyBack() override { Cancel(); }

 private:
  BuySongRequest request_;
  bool decided_ = false;
};

// Opens the question for a song bought with diamonds when the player has enough of them; without
// enough, or for a song a video unlocks, the song manager's own way goes on at once (the shop, the
// video): nothing is spent there without the player's next choice.
void AskToBuySong(const SongPtr& song, const std::string& place, std::function<void()> onBought);

void BuildBuySongPopup(platform::Node& root);

}  // namespace Vellora::KeyRush
