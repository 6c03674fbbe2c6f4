#include "ui/popups/reward/DailyRewardPopUp.h"

#include <functional>
#include <string>
#include <utility>

#include "app/ads/AdHelper.h"
#include "app/data/Localization.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "profile/daily/DailyRewardManager.h"
#include "ui/navigation/SceneManager.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {
namespace {

using Utils::DailyRewardManager;

std::string Plus(int32_t value) { return "+" + std::to_string(value); }

// The one place the popup asks for a video. The reward type is one the ad front pays nothing for:
// the popup pays the doubled claim itself once the video was watched.
void ShowDoubleRewardVideo(std::function<void()> onWatched) {
  if (Utils::AdHelper* ads = Utils::AdHelper::Instance())
    ads->ShowRewardVideo(Utils::RewardType::MultiplyRewards, std::move(onWatched));
}

}  // namespace

std::string DailyRewardPopUp::DayCaption(int32_t day) {
  std::string caption = Utils::Localization::Instance().Get("pu_reward_day");
  const size_t at = caption.find("{0}");
  if (at != std::string::npos) caption.replace(at, 3, std::to_string(day));
  return caption;
}

void DailyRewardPopUp::OnEnableFS() {
  closing_ = false;
  Refresh();
}

void DailyRewardPopUp::OnSet(const SceneData& /*data*/) {
  closing_ = false;
  Refresh();
}

void DailyRewardPopUp::Refresh() {
  const DailyRewardManager& daily = DailyRewardManager::Instance();
  const std::vector<int32_t> diamonds = DailyRewardManager::ScheduleDiamonds();
  const std::vector<int32_t> lives = DailyRewardManager::ScheduleLives();
  for (size_t i = 0; i < days.size(); ++i) {
    DayView& day = days[i];
    if (!day.node) continue;
    const int32_t index = static_cast<int32_t>(i);
    const int32_t dayDiamonds = DailyRewardManager::ScheduleValue(diamonds, index);
    const int32_t dayLives = DailyRewardManager::ScheduleValue(lives, index);
    const bool today = index == daily.DayIndex();
    if (day.lbDiamonds) day.lbDiamonds->SetText(Plus(dayDiamonds));
    if (day.lbLives) day.lbLives->SetText(Plus(dayLives));
    if (day.goLives) day.goLives->SetActive(dayLives > 0);
    if (day.highlight) day.highlight->SetActive(today);
    if (day.claimed) day.claimed->SetActive(index < daily.DayIndex());
    if (day.face) day.face->SetColor(today ? UiPalette::kCardRaised : UiPalette::kCard);
    day.node->SetLocalScale(today ? platform::Vec2{1.06f, 1.06f} : platform::Vec2{1, 1});
  }

  if (lbDiamondsToday) lbDiamondsToday->SetText(Plus(daily.DiamondsToday()));
  if (lbLivesToday) lbLivesToday->SetText(Plus(daily.LivesToday()));
  if (goLivesToday) goLivesToday->SetActive(daily.LivesToday() > 0);

  const bool tomorrow = daily.DiamondsTomorrow() > 0;
  if (goTomorrow) goTomorrow->SetActive(tomorrow);
  if (tomorrow) {
    if (lbTomorrowDay) lbTomorrowDay->SetText(DayCaption(daily.DayIndex() + 2));
    if (lbDiamondsTomorrow) lbDiamondsTomorrow->SetText(Plus(daily.DiamondsTomorrow()));
    if (lbLivesTomorrow) lbLivesTomorrow->SetText(Plus(daily.LivesTomorrow()));
    if (goLivesTomorrow) goLivesTomorrow->SetActive(daily.LivesTomorrow() > 0);
  }
}

void DailyRewardPopUp::Close() {
  // One close per showing: a second tap while the close runs must not close what lies below.
  if (closing_) return;
  closing_ = true;
  SceneManager::Instance().CloseScene();
}

void DailyRewardPopUp::Claim() {
  if (closing_) return;
  Close();
  DailyRewardManager::Instance().ClaimToday();
  DailyRewardManager::Instance().CheckToday();
}

void DailyRewardPopUp::ClaimX2() {
  if (closing_) return;
  // A video that is not watched to its end leaves the popup open and nothing claimed. A watched
  // one pays even if the popup went meanwhile.
  ShowDoubleRewardVideo([alive = lifeToken(), this] {
    if (!alive.expired()) Close();
    DailyRewardManager::Instance().ClaimX2Today();
    DailyRewardManager::Instance().CheckToday();
  });
}

}  // namespace Vellora::KeyRush
