/*
 * Lays out the daily reward popup as a tree of nodes and gives its controller pointers to the
 * parts that change. The amount labels start empty and nothing is switched on or off here: the
 * controller's Refresh fills the view later. The root carries the controller and the camera, while
 * everything visible hangs under "Content", so the pop-in and pop-out move it as one. The two
 * buttons call back into the controller, which sits on the root above them. Nodes with a smaller z
 * lie in front, and the layering of each day depends on that.
 */
#include <string>

#include "app/data/Localization.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "ui/popups/reward/DailyRewardPopUp.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSMotion.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::Vec3;

// The card is centred 60 above the middle, so it spans 720 down to -600. Its children count from
// its own centre, while the content of "Body" counts from the popup's.
constexpr Vec2 kCardSize{960, 1320};
constexpr float kCardY = 60;
constexpr Vec2 kDaySize{196, 250};
// Distance between the centres of neighbouring days, not the space between them: 222 less the
// width of 196 leaves 26, and 10 once today's gold frame adds 8 on either side.
constexpr float kDayGap = 222;
constexpr float kRowTop = 400;
constexpr float kRowBottom = 120;
constexpr Color kDayOutline = Color::Rgb(0x6b5cc4, 0.35f);
constexpr Color kClaimedVeil = Color::Rgb(0x0a0918, 0.6f);

// A day of the week: its number, its diamonds and, on days that give them, its lives.
DailyRewardPopUp::DayView BuildDay(Node& parent, int index, Vec3 position) {
  // The view only points at nodes and labels; the tree under the parent owns them, so the pointers
  // hold as long as the popup does.
  DailyRewardPopUp::DayView day;
  Node& n = parent.AddChild("Day" + std::to_string(index + 1));
  n.SetLocalPosition(position);
  day.node = &n;
  Node& highlight = n.AddChild("Today");
  // Behind the outline (0.25) and the face (0). The gold reaches 8 past the face and the outline
  // 2, so 6 of gold show all round.
  highlight.SetLocalPosition({0, 0, 0.3f});
  highlight.AddComponent<platform::Sprite>(Vec2{kDaySize.x + 16, kDaySize.y + 16}, UiPalette::kGold, 34);
  day.highlight = &highlight;
  UiKit::Box(n, "Outline", {0, 0, 0.25f}, {kDaySize.x + 4, kDaySize.y + 4}, kDayOutline, 30);
  day.face = &n.AddComponent<platform::Sprite>(kDaySize, UiPalette::kCard, 28);

  // The index counts from 0 and the caption from 1: index 2 gives day 3.
  UiKit::Text(n, "lbDay", {0, 92, -0.5f}, DailyRewardPopUp::DayCaption(index + 1), 34, UiPalette::kTextDim, true);
  UiKit::DiamondIcon(n, {0, 26, -0.5f}, 74);
  day.lbDiamonds = &UiKit::Text(n, "lbDiamonds", {0, -42, -0.5f}, "", 44, UiPalette::kText, true);
  // The heart and its number share a node, so a day without lives hides both with one switch.
  Node& lives = n.AddChild("goLives");
  lives.SetLocalPosition({0, -94, -0.5f});
  UiKit::HeartIcon(lives, {-34, 0, 0}, 36);
  day.lbLives = &UiKit::Text(lives, "lbLives", {16, 0, 0}, "", 34, UiPalette::kPink, true);
  day.goLives = &lives;

  // Days of this run already taken: veiled, with a tick.
  Node& claimed = n.AddChild("Claimed");
  // In front of the texts and icons at -0.5, so the veil dims them too; the mark and tick are
  // nearer still and stay bright.
  claimed.SetLocalPosition({0, 0, -1});
  claimed.AddComponent<platform::Sprite>(kDaySize, kClaimedVeil, 28);
  UiKit::Box(claimed, "Mark", {0, 10, -0.1f}, {96, 96}, UiPalette::kGreen, 48);
  UiKit::Text(claimed, "Tick", {0, 10, -0.2f}, "\u2713", 64, UiPalette::kText, true);
  day.claimed = &claimed;
  return day;
}

// The pop-in and pop-out of the popup's content.
void AddMotion(Node& content) {
  // Opacity ends at 0.15 s in both clips. The scale on the way in runs on to 0.25 s, so the popup
  // is fully opaque while it still settles; on the way out both end together.
  auto& clips = content.AddComponent<platform::Animation>();
  platform::AnimationClip show("Show");
  show.Scale("", {{0, Vec2{0.85f, 0.85f}, platform::Ease::OutBack}, {0.25f, Vec2{1, 1}}});
  show.Alpha("", {{0, 0.f}, {0.15f, 1.f}});
  clips.AddClip(show);
  platform::AnimationClip hide("Hide");
  hide.Scale("", {{0, Vec2{1, 1}, platform::Ease::InCubic}, {0.15f, Vec2{0.9f, 0.9f}}});
  hide.Alpha("", {{0, 1.f}, {0.15f, 0.f}});
  clips.AddClip(hide);
  // Real time, so the popup still moves if the game's time is slowed or stopped.
  clips.SetUseUnscaledTime(true);
  content.AddComponent<PopupMotion>();
}

}  // namespace

void BuildRewardPopup(Node& root) {
  // The title and the button captions are looked up once, here, and set as plain text.
  const Utils::Localization& texts = Utils::Localization::Instance();
  platform::Camera& camera = UiKit::ScreenCamera(root, Color{0, 0, 0, 0});
  // Clearing nothing keeps the screen below visible around the card.
  camera.SetClearFlags(platform::CameraClearFlags::Nothing);
  auto& popup = root.AddComponent<DailyRewardPopUp>();

  Node& content = root.AddChild("Content");
  AddMotion(content);
  // The card takes every touch that misses its buttons, so nothing below reacts.
  Node& card = UiKit::Card(content, "Card", {0, kCardY, UiDepth::kCard}, kCardSize, Color::Rgb(0x1c1a3d), 48);
  card.AddComponent<platform::BoxCollider2D>().SetSize(kCardSize);
  UiKit::Box(card, "Band", {0, 500, -0.1f}, {kCardSize.x, 6}, Color::Rgb(0x37d6ff, 0.4f));

  Node& body = content.AddChild("Body");
  body.SetLocalPosition({0, 0, UiDepth::kRow});
  UiKit::Text(body, "Title", {0, 625, -1}, texts.Get("pu_reward_title"), 76, UiPalette::kGold, true);

  // Four days above, three below, each row centred. Days 1 to 4 take columns -1.5 to 1.5, so x
  // runs from -333 to 333; days 5 to 7 take -1 to 1, from -222 to 222.
  for (int i = 0; i < 7; ++i) {
    const bool top = i < 4;
    const float column = top ? static_cast<float>(i) - 1.5f : static_cast<float>(i - 4) - 1.0f;
    popup.days[static_cast<size_t>(i)] = BuildDay(body, i, {column * kDayGap, top ? kRowTop : kRowBottom, 0});
  }

  // Today's reward, large.
  Node& today = body.AddChild("Today");
  today.SetLocalPosition({0, -170, 0});
  today.AddComponent<platform::Sprite>(Vec2{840, 180}, Color::Rgb(0x2a2656), 40);
  UiKit::DiamondIcon(today, {-250, 0, -0.5f}, 120);
  popup.lbDiamondsToday = &UiKit::Text(today, "lbDiamonds", {-110, 0, -0.5f}, "", 84, UiPalette::kText, true);
  Node& livesToday = today.AddChild("goLives");
  livesToday.SetLocalPosition({150, 0, -0.5f});
  UiKit::HeartIcon(livesToday, {0, 0, 0}, 96);
  popup.lbLivesToday = &UiKit::Text(livesToday, "lbLives", {120, 0, 0}, "", 84, UiPalette::kPink, true);
  popup.goLivesToday = &livesToday;

  // Tomorrow's, small: only when there is one.
  Node& tomorrow = body.AddChild("Tomorrow");
  tomorrow.SetLocalPosition({0, -320, 0});
  popup.lbTomorrowDay = &UiKit::Text(tomorrow, "lbDay", {-230, 0, -0.5f}, "", 40, UiPalette::kTextDim, true);
  UiKit::DiamondIcon(tomorrow, {-60, 0, -0.5f}, 54);
  popup.lbDiamondsTomorrow = &UiKit::Text(tomorrow, "lbDiamonds", {30, 0, -0.5f}, "", 44, UiPalette::kText, true);
  Node& livesTomorrow = tomorrow.AddChild("goLives");
  livesTomorrow.SetLocalPosition({170, 0, -0.5f});
  UiKit::HeartIcon(livesTomorrow, {0, 0, 0}, 44);
  popup.lbLivesTomorrow = &UiKit::Text(livesTomorrow, "lbLives", {62, 0, 0}, "", 44, UiPalette::kPink, true);
  popup.goLivesTomorrow = &livesTomorrow;
  // One switch on this node hides the caption, the icon and both amounts when there is no
  // tomorrow.
  popup.goTomorrow = &tomorrow;

  UiButton claim = UiKit::MakeButton(body, "btnClaim", {-220, -470, 0}, {400, 150}, UiPalette::kAccentDeep,
                                     texts.Get("pu_reward_claim"), 56);
  claim.button->onClick.Add([&popup] { popup.Claim(); });
  popup.btnClaim = claim.button;
  UiButton x2 = UiKit::MakeButton(body, "btnClaimX2", {220, -470, 0}, {400, 150}, UiPalette::kPink,
                                  texts.Get("pu_reward_double"), 36);
  if (x2.label) {
    // Moved right to make room for the play icon: 280 wide about x = 40 begins at -100, and the
    // icon about -145 ends at -117.
    x2.label->node().SetLocalPosition({40, 2, 0});
    x2.label->SetMaxWidth(280);
  }
  UiKit::PlayIcon(*x2.node, {-145, 0, -0.1f}, 56, UiPalette::kText);
  x2.button->onClick.Add([&popup] { popup.ClaimX2(); });
  x2.button->SetPaid(true);
  popup.btnClaimX2 = x2.button;
}

void RegisterRewardPopup(platform::Scene& scene) { scene.RegisterScreen(DailyRewardPopUp::kSceneName, &BuildRewardPopup); }

}  // namespace Vellora::KeyRush
