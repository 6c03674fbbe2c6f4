/*
 * Shows the player's diamonds, tells whether they reach the price asked for, and offers a rewarded
 * video for more. RefreshDiamonds is the one place that writes the view; it runs when the popup is
 * given its data, when it is enabled and on each DiamondChanged message. The subscription lasts
 * from OnEnableFS to OnDisable or OnDestroy. The builder at the end makes the nodes and hands the
 * controller its labels and animation.
 */
#include "ui/popups/shop/ShopPopUp.h"

#include "app/ads/AdHelper.h"
#include "app/analytics/AnalyticsHelper.h"
#include "app/audio/AudioEffect.h"
#include "app/audio/GameSounds.h"
#include "app/data/GameManager.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "profile/profile/ProfileHelper.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;

// Without a profile the count reads as 0.
int Diamonds() { return Utils::ProfileHelper::HasInstance() ? Utils::ProfileHelper::Instance().CurrentDiamond() : 0; }

}  // namespace

ShopPopUp::ShopPopUp() : clip_Money(Utils::GameSounds::kMoney) {}

void ShopPopUp::OnSet(const SceneData& data) {
  // The pointer form of any_cast gives null instead of throwing. The type must match exactly: an
  // empty value, or a number passed as another type than int32_t, leaves the price at 0, not
  // known.
  const auto* price = std::any_cast<int32_t>(&data);
  price_ = price ? *price : 0;
  RefreshDiamonds();
}

void ShopPopUp::OnEnableFS() {
  diamondChanged_.Set(true);
  // Forgets the last count, so the refresh below sets the number without a pop.
  shown_ = -1;
  RefreshDiamonds();
}

void ShopPopUp::OnDisable() { diamondChanged_.Set(false); }
// May follow OnDisable; the second switch-off does nothing.
void ShopPopUp::OnDestroy() { diamondChanged_.Set(false); }

void ShopPopUp::OnDiamondChanged(const Utils::MessagePtr&) { RefreshDiamonds(); }

// Rereads the balance each time. With a price of 60, a rise from 50 to 80 pops the count and turns
// the message to "enough"; a fall changes the number without a pop, and an unknown price keeps
// "not enough".
void ShopPopUp::RefreshDiamonds() {
  const int diamonds = Diamonds();
  if (lbDiamond) lbDiamond->SetText(std::to_string(diamonds));
  if (lbMessage)
    if (auto* text = lbMessage->node().GetComponent<LocalizedLabel>())
      text->SetKey(price_ > 0 && diamonds >= price_ ? "pu_shop_enough" : "pu_shop_not_enough");
  if (shown_ >= 0 && diamonds > shown_ && diamondAnim) diamondAnim->Play(kDiamondPop);
  shown_ = diamonds;
}

void ShopPopUp::ShowVideoAds() {
  Utils::AnalyticsHelper::Instance().LogRewardVideoButtonClicked(kPlace, "");
  Utils::AdHelper* ads = Utils::AdHelper::Instance();
  if (!ads) return;
  // The callback holds its own copy of the clip name and no pointer to the popup, so it can run
  // after the popup has gone. It only plays the sound; the new count arrives by the DiamondChanged
  // message.
  ads->ShowRewardVideo(Utils::RewardType::Ruby, [clip = clip_Money] { Utils::AudioEffect::Instance().PlaySound(clip); });
}

void ShopPopUp::ClosePopUp() { SSSceneManager::Instance().Close(false, {}); }

void BuildShopPopup(Node& root) {
  const Vec2 size{880, 940};
  auto& shop = root.AddComponent<ShopPopUp>();
  UiPopup frame = UiKit::PopupFrame(root, size, "pu_shop_title");
  UiKit::DiamondIcon(*frame.badge, {0, 0, -0.3f}, 100);
  ShopPopUp* owner = &shop;
  frame.close.button->onClick.Add([owner] { owner->ClosePopUp(); });
  Node& card = *frame.card;

  shop.lbMessage = &UiKit::PopupMessage(card, 190, "pu_shop_not_enough");

  // What the player has now.
  Node& balance = card.AddChild("Balance");
  balance.SetLocalPosition({0, 50, -1});
  balance.AddComponent<platform::Sprite>(Vec2{420, 132}, Color::Rgb(0x0a0918), 66);
  UiKit::Box(balance, "Rim", {0, 0, 0.2f}, {426, 138}, Color::Rgb(0x6b5cc4, 0.45f), 69);
  // The icon and number have a node of their own, so the pop scales them and leaves the dark pill
  // still.
  Node& count = balance.AddChild("Count");
  UiKit::DiamondIcon(count, {-110, 0, -0.5f}, 96);
  shop.lbDiamond = &UiKit::Text(count, "lbDiamond", {40, 2, -0.5f}, "0", 72, UiPalette::kText, true);
  auto& pop = count.AddComponent<platform::Animation>();
  platform::AnimationClip clip(ShopPopUp::kDiamondPop);
  clip.Scale("", {{0, Vec2{1, 1}}, {0.12f, Vec2{1.25f, 1.25f}}, {0.3f, Vec2{1, 1}}});
  pop.AddClip(clip);
  pop.SetUseUnscaledTime(true);
  shop.diamondAnim = &pop;

  // Diamonds for a video.
  UiButton video = UiKit::MakeButton(card, "btnVideo", {0, -120, -1}, {720, 150}, UiPalette::kOrange, "", 44);
  UiKit::PlayIcon(*video.node, {-290, 0, -0.5f}, 56, UiPalette::kText);
  // Read once while building; the caption's formatter keeps a copy and puts it into the localized
  // text.
  const std::string reward = std::to_string(GameManager::Instance().GameConfigs().videoAdsReward);
  platform::Label& offer = UiKit::LocalText(*video.node, "Caption", {36, 2, -0.5f}, "pu_shop_free_diamonds", 42,
                                            UiPalette::kText, true, platform::TextAlign::Center,
                                            [reward](const std::string& text) { return FormatText(text, reward); });
  offer.SetMaxWidth(560);
  video.button->onClick.Add([owner] { owner->ShowVideoAds(); });
  video.button->SetPaid(true);
  shop.btnVideo = video.node;

  UiButton close =
      UiKit::MakeLocalButton(card, "btnCloseShop", {0, -320, -1}, {420, 120}, Color::Rgb(0x3b2f8a), "btn_close", 46);
  close.button->onClick.Add([owner] { owner->ClosePopUp(); });
}

}  // namespace Vellora::KeyRush
