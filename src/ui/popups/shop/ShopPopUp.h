#pragma once
// The shop ("Shop"), opened when the player has too few diamonds: their diamonds, a rewarded video
// that earns more (the ad front pays them), and the way out. Opened with the price the player
// lacked diamonds for (an int), it tells once the diamonds are enough.
#include <string>

#include "app/bus/Message.h"
#include "ui/screens/BusSubscription.h"
#include "ui/stack/SSController.h"

namespace platform {
class Animation;
class Label;
class Node;
}  // namespace platform

namespace Vellora::KeyRush {

class ShopPopUp : public SSController {
 public:
  static constexpr const char* kPlace = "Shop";
  static constexpr const char* kDiamondPop = "DiamondPop";

  platform::Label* lbDiamond = nullptr;
  // "Not enough diamonds." until the price asked for is reached.
  platform::Label* lbMessage = nullptr;
  platform::Node* btnVideo = nullptr;
  // Pops the diamond count when it rises.
  platform::Animation* diamondAnim = nullptr;
  std::string clip_Money;

  ShopPopUp();

  void ShowVideoAds();
  void ClosePopUp();
  void OnDiamondChanged(const Utils::MessagePtr& message);
  void RefreshDiamonds();

  void OnSet(const SceneData& data) override;
  void OnEnableFS() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  BusSubscription diamondChanged_{Utils::MessageBusType::DiamondChanged, this, &ShopPopUp::OnDiamondChanged};
  int shown_ = -1;
  int price_ = 0;  // 0: not known
};

void BuildShopPopup(platform::Node& root);

}  // namespace Vellora::KeyRush
