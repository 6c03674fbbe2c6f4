/*
 * Builds both rating popups with one shared builder and handles the choice of stars. A click on a
 * star goes to SetRating, which stores the number in rating_ and has ShowRating redraw the stars
 * and the submit button from it. Submit logs and keeps the rating, may open the store page, and
 * closes; Later just closes.
 */
#include "ui/popups/rate/RatePopUp.h"

#include "app/analytics/AnalyticsHelper.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Button.h"
#include "profile/songs/SongManager.h"
#include "app/data/GameManager.h"
#include "ui/screens/ExternalLinks.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;

constexpr Color kStarOff = Color::Rgb(0x4b3f8f);
constexpr float kStarSize = 124;
// The step between star centres and also the size of their touch areas, which therefore meet
// without a gap; the stars themselves are 22 apart.
constexpr float kStarPitch = 146;

void BuildRatePopup(Node& root, const char* titleKey) {
  const Vec2 size{900, 900};
  auto& rate = root.AddComponent<RatePopUp>();
  UiPopup frame = UiKit::PopupFrame(root, size, titleKey);
  UiKit::StarIcon(*frame.badge, {0, 0, -0.3f}, 108, UiPalette::kGold);
  RatePopUp* owner = &rate;
  frame.close.button->onClick.Add([owner] { owner->Later(); });
  Node& card = *frame.card;

  UiKit::PopupMessage(card, 150, "pu_rate_message");

  Node& stars = card.AddChild("Stars");
  stars.SetLocalPosition({0, 10, -1});
  for (int i = 0; i < RatePopUp::kMaxRating; ++i) {
    Node& slot = stars.AddChild("Star" + std::to_string(i + 1));
    // Subtracting 2 centres five stars on the parent, at -292, -146, 0, 146 and 292. The 2 goes
    // with kMaxRating being 5 and has to change with it.
    slot.SetLocalPosition({(static_cast<float>(i) - 2) * kStarPitch, 0, 0});
    slot.AddComponent<platform::BoxCollider2D>().SetSize({kStarPitch, kStarPitch});
    // Both faces of a star share one slot, and ShowRating activates just one of them.
    rate.starsOff[static_cast<size_t>(i)] = &UiKit::StarIcon(slot, {0, 0, 0}, kStarSize, kStarOff);
    rate.starsOn[static_cast<size_t>(i)] = &UiKit::StarIcon(slot, {0, 0, -0.1f}, kStarSize, UiPalette::kGold);
    auto& button = slot.AddComponent<platform::Button>();
    button.SetPressedScale(0.9f);
    button.SetTintEnabled(false);
    // The index is copied because the loop is over when the click comes; index 0 gives a rating of
    // 1.
    button.onClick.Add([owner, i] { owner->SetRating(i + 1); });
  }

  UiButton submit =
      UiKit::MakeLocalButton(card, "btnSubmit", {0, -170, -1}, {560, 140}, Color::Rgb(0x1fa9dc), "pu_rate_btn_submit", 54);
  submit.button->onClick.Add([owner] { owner->Submit(); });
  rate.btnSubmit = submit.button;
  rate.submitFace = submit.node;
  UiButton later = UiKit::MakeLocalButton(card, "btnLater", {0, -340, -1}, {420, 112}, Color::Rgb(0x3b2f8a),
                                          "pu_rate_btn_later", 44);
  later.button->onClick.Add([owner] { owner->Later(); });
}

}  // namespace

void RatePopUp::OnEnableFS() {
  // Every time it opens the player starts from no stars.
  rating_ = 0;
  ShowRating();
}

void RatePopUp::SetRating(int rating) {
  // Values out of range are ignored, not clamped, so 0 does not take a choice back.
  if (rating < 1 || rating > kMaxRating) return;
  rating_ = rating;
  ShowRating();
}

void RatePopUp::ShowRating() {
  for (int i = 0; i < kMaxRating; ++i) {
    // A rating of 3 lights indexes 0 to 2 and leaves 3 and 4 dim.
    const bool on = i < rating_;
    if (Node* n = starsOn[static_cast<size_t>(i)]) n->SetActive(on);
    if (Node* n = starsOff[static_cast<size_t>(i)]) n->SetActive(!on);
  }
  if (btnSubmit) btnSubmit->SetInteractable(rating_ > 0);
  // A submit that cannot be pressed yet looks it.
  if (submitFace) submitFace->SetAlpha(rating_ > 0 ? 1.f : 0.45f);
}

void RatePopUp::Submit() {
  if (rating_ < 1) return;
  Utils::AnalyticsHelper& analytics = Utils::AnalyticsHelper::Instance();
  analytics.LogSubmitRating(rating_);
  Utils::SongManager::Instance().SetGameRating(rating_);
  // A 4 or 5 also opens the store page; a 3 is logged and kept, and the popup closes either way.
  if (rating_ >= kStoreRating) {
    analytics.LogGotoStoreRating(rating_);
    ExternalLinks::Instance().Open(GameManager::Instance().GameConfigs().storePageLink);
  }
  SSSceneManager::Instance().Close(false, {});
}

void RatePopUp::Later() { SSSceneManager::Instance().Close(false, {}); }

void BuildRate1Popup(Node& root) { BuildRatePopup(root, "pu_rate_title"); }
void BuildRate2Popup(Node& root) { BuildRatePopup(root, "set_rate"); }

}  // namespace Vellora::KeyRush
