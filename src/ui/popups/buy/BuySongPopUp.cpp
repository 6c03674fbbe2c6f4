/*
 * Puts a question in front of a purchase with diamonds and leaves the purchase itself to the song
 * manager. AskToBuySong either opens the popup with a request or goes straight on to TryToBuy;
 * OnSet keeps a copy of that request and fills both texts, and Buy or Cancel ends the showing.
 * Those two share decided_, so the first press wins and later ones do nothing until OnEnableFS
 * clears the flag.
 */
#include "ui/popups/buy/BuySongPopUp.h"

#include <utility>

#include "app/data/Localization.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/ui/Button.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/songs/SongManager.h"
#include "ui/screens/LocalizedLabel.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;
using Utils::SongManager;

// The first value goes in through FormatText, then the first {1} is replaced by the second; a text
// without {1} is left alone. The 3 is the length of that mark.
std::string Filled(const char* key, const std::string& first, const std::string& second = {}) {
  std::string text = Utils::Localization::Instance().Get(key);
  text = FormatText(std::move(text), first);
  if (auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, second);
  return text;
}

}  // namespace

void AskToBuySong(const SongPtr& song, const std::string& place, std::function<void()> onBought) {
  if (!song) return;
  SongManager& songs = SongManager::Instance();
  // All four conditions must hold for the question to open. At a price of 100, a player with 99
  // diamonds goes straight to TryToBuy, and one with exactly 100 is asked.
  const bool asks = song->pricePrimary > 0 && !songs.IsBought(song->storeID) &&
                    Utils::ProfileHelper::Instance().CurrentDiamond() >= song->pricePrimary &&
                    SSSceneManager::HasInstance();
  if (!asks) {
    songs.TryToBuy(song, place, std::move(onBought));
    return;
  }
  SSSceneManager::Instance().PopUp(BuySongPopUp::kSceneName, BuySongRequest{song, place, std::move(onBought)});
}

void BuySongPopUp::OnSet(const SceneData& data) {
  // Data of another type leaves request_ as it was, and without a song the texts are not touched.
  if (const auto* request = std::any_cast<BuySongRequest>(&data)) request_ = *request;
  if (!request_.song) return;
  const int price = request_.song->pricePrimary;
  if (lbMessage) lbMessage->SetText(Filled("pu_buy_message", request_.song->name, std::to_string(price)));
  if (lbHave)
    lbHave->SetText(Filled("pu_buy_have", std::to_string(Utils::ProfileHelper::Instance().CurrentDiamond())));
}

void BuySongPopUp::Buy() {
  if (decided_) return;
  decided_ = true;
  // The request is moved out and the member emptied before the close, so the purchase below works
  // on its own copy and needs nothing more from the popup.
  BuySongRequest request = std::move(request_);
  request_ = {};
  SSSceneManager::Instance().Close(false, {});
  if (request.song) SongManager::Instance().TryToBuy(request.song, request.place, std::move(request.onBought));
}

void BuySongPopUp::Cancel() {
  if (decided_) return;
  decided_ = true;
  request_ = {};
  SSSceneManager::Instance().Close(false, {});
}

void BuildBuySongPopup(Node& root) {
  auto& popup = root.AddComponent<BuySongPopUp>();
  UiPopup frame = UiKit::PopupFrame(root, {880, 820}, "pu_buy_title");
  UiKit::DiamondIcon(*frame.badge, {0, 0, -0.3f}, 92);
  BuySongPopUp* owner = &popup;
  frame.close.button->onClick.Add([owner] { owner->Cancel(); });
  Node& card = *frame.card;
  popup.lbMessage = &UiKit::Text(card, "lbMessage", {0, 130, -1}, "", 50, UiPalette::kText);
  popup.lbMessage->SetMaxWidth(760);
  popup.lbHave = &UiKit::Text(card, "lbHave", {0, 10, -1}, "", 42, UiPalette::kTextDim);
  popup.lbHave->SetMaxWidth(760);
  UiButton buy = UiKit::MakeLocalButton(card, "btnBuy", {0, -130, -1}, {560, 140}, UiPalette::kPink, "btn_buy", 54);
  buy.button->onClick.Add([owner] { owner->Buy(); });
  buy.button->SetPaid(true);
  UiButton cancel = UiKit::MakeLocalButton(card, "btnCancel", {0, -290, -1}, {420, 112}, Color::Rgb(0x3b2f8a),
                                           "btn_cancel", 44);
  cancel.button->onClick.Add([owner] { owner->Cancel(); });
}

}  // namespace Vellora::KeyRush
