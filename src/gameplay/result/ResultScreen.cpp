/*
 * Builds the result screen's node tree in code and stores pointers to its moving parts in one
 * Result component. BuildResultScreen adds that component first; each part builder then hangs its
 * nodes under the root or a card and fills in the fields Result works with later. Click handlers
 * keep a pointer to the component, which lives in the same tree as the buttons. Result depends on
 * choices made here, such as the order of stars, bars and rows, the parents of some labels, and
 * the animation names.
 */
#include <cmath>

#include "app/audio/GameSounds.h"
#include "app/config/GameConfigModel.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "gameplay/practice/PracticeSettings.h"
#include "gameplay/result/Result.h"
#include "gameplay/result/RunStats.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "profile/social/SocialPost.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {
namespace {

using platform::AnimationClip;
using platform::Color;
using platform::Ease;
using platform::Keyframe;
using platform::Node;
using platform::Vec2;
using platform::Vec3;

// An unlit star is a solid fill with a half-transparent rim behind it.
constexpr Color kStarEmpty = Color::Rgb(0x2c2760);
constexpr Color kStarRim = Color::Rgb(0x6b5cc4, 0.55f);
constexpr Color kHeartOff = Color::Rgb(0x4b3f8f);
// Shared by the replay button and the smaller one that watches the replay.
constexpr Color kReplayFace = Color::Rgb(0x1fa9dc);
constexpr Color kMenuFace = Color::Rgb(0x5a4bd1);
constexpr Color kShareFace = Color::Rgb(0x8fb4ff);
// How far below their place the buttons wait before they slide in.
constexpr float kButtonsDrop = 180;
// Seconds for the slide; the fade takes the first 60 % of it, 0.27 s.
constexpr float kButtonsSlide = 0.45f;

// Three stars, the middle one larger and higher; each a dim socket with the gold star over it.
void BuildStars(Node& root, Result& result) {
  // Positions inside a slot are relative to it, and a smaller z lies in front: rim at 0.6, socket
  // at 0.4, gold star at 0.
  Node& row = root.AddChild("Stars");
  row.SetLocalPosition({0, 470, UiDepth::kCard});
  const Vec3 at[3] = {{-180, -6, 0}, {0, 24, 0}, {180, -6, 0}};
  const float size[3] = {130, 168, 130};
  for (int i = 0; i < 3; ++i) {
    Node& slot = row.AddChild("Slot" + std::to_string(i));
    slot.SetLocalPosition(at[i]);
    // The rim star is 22 larger than the socket, so it shows as an edge around it: 152 behind 130
    // for the outer stars.
    UiKit::StarIcon(slot, {0, 0, 0.6f}, size[i] + 22, kStarRim);
    UiKit::StarIcon(slot, {0, 0, 0.4f}, size[i], kStarEmpty);
    // Same size and place as the socket, so it covers it when lit. The bright inner star is its
    // child and goes on and off with it.
    Node& lit = UiKit::StarIcon(slot, {0, 0, 0}, size[i], UiPalette::kGold);
    lit.SetName("listStar" + std::to_string(i));
    // A brighter inner star: the gold catches the light.
    UiKit::StarIcon(lit, {0, size[i] * 0.05f, -0.1f}, size[i] * 0.5f, Color::Rgb(0xffe08a));
    lit.SetActive(false);
    // Added from left to right, which is the order showStar lights them in.
    result.listStar.push_back(&lit);
  }
}

// The label follows the language, within `width`: the screen is kept while the player switches.
void Live(platform::Label& label, const std::string& key, float width, LocalizedLabel::Format format = {}) {
  // An empty format shows the translated text as it is. A text with a number in it needs one, or
  // the placeholder would come back with a language change.
  UiKit::Localize(label, key, std::move(format)).FitWithin(width, 26);
}

void BuildNewBest(Node& card, Result& result) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  // BuildScoreCard moves the badge afterwards, so the position given here is not the final one.
  Node& badge = UiKit::Pill(card, "newBest", {0, -62, -1.5f}, {380, 76}, UiPalette::kPink,
                            texts.Get("result_new_best"), 42);
  // The pill is 380 wide, so fitting the caption to 350 leaves 15 on each side.
  if (Node* caption = badge.Find("Caption")) Live(*caption->GetComponent<platform::Label>(), "result_new_best", 350);
  auto& pop = badge.AddComponent<platform::Animation>();
  // Grows from a fifth of its size to 1.18 in 0.28 s and settles at 1 by 0.45 s, while it fades in
  // over the first 0.2 s. The empty path means the badge itself.
  AnimationClip clip("NewBestPop");
  clip.Scale("", {Keyframe(0, Vec2{0.2f, 0.2f}), Keyframe(0.28f, Vec2{1.18f, 1.18f}, Ease::OutQuad),
                  Keyframe(0.45f, Vec2{1, 1})});
  clip.Alpha("", {Keyframe(0, 0.f), Keyframe(0.2f, 1.f)});
  pop.AddClip(std::move(clip));
  // ShowNewBest fires the trigger by the same constant, so the two names cannot drift apart.
  pop.AddTrigger(Result::kNewBestTrigger, "NewBestPop");
  // Stays hidden until ShowNewBest switches it on.
  badge.SetActive(false);
  result.newBest = &badge;
  result.animatorBestScoreEffect = &pop;
}

// The share switch in the score card's other corner: three joined dots on a dark disc. Hidden while
// the picture is taken and posted.
void BuildShareButton(Node& card, Result& result) {
  // BuildScoreCard looks this node up by its name and gives it its final place.
  Node& btn = card.AddChild("btnShare");
  btn.SetLocalPosition({-370, 85, -1});
  // A little larger than the disc, so a touch just beside the edge still counts.
  btn.AddComponent<platform::BoxCollider2D>().SetSize({120, 120});
  // A corner radius of half the side makes the square box a disc; the dots, the beads and the
  // favourite button use the same rule.
  UiKit::Box(btn, "Disc", {0, 0, 0.3f}, {110, 110}, Color::Rgb(0x0f0d26, 0.9f), 55);
  Node& icon = btn.AddChild("ShareIcon");
  // The entry in the middle is the dot both links start from; 0 and 2 are the outer ends.
  const Vec2 ends[3] = {{18, 26}, {-22, 0}, {18, -26}};
  for (int i = 0; i < 3; ++i)
    UiKit::Box(icon, "Dot" + std::to_string(i), {ends[i].x, ends[i].y, 0.1f}, {26, 26}, kShareFace, 13);
  // The two links, drawn as beads from the middle dot to the outer ones.
  for (int link = 0; link < 3; link += 2)
    for (int b = 1; b < 6; ++b) {
      // Runs from 1/6 to 5/6 and leaves out the ends, where the dots already are. The third bead
      // of the upper link has t = 0.5 and lands at (-2, 13).
      const float t = static_cast<float>(b) / 6;
      const Vec2 at{ends[1].x + (ends[link].x - ends[1].x) * t, ends[1].y + (ends[link].y - ends[1].y) * t};
      // At 0.15 the beads lie behind the dots at 0.1, so the links seem to run into them.
      UiKit::Box(icon, "Link" + std::to_string(link) + std::to_string(b), {at.x, at.y, 0.15f}, {9, 9}, kShareFace,
                 4.5f);
    }
  auto& button = btn.AddComponent<platform::Button>();
  button.SetPressedScale(0.9f);
  // The handler copies a pointer to the component, not the reference parameter, which ends with
  // this function.
  button.onClick.Add([r = &result] { r->ShareClicked(); });

  // Placed on the card and not on the button, so it stays active while the button is hidden.
  auto& post = card.AddComponent<Utils::SocialPost>();
  post.shareIcon = &btn;
  // An empty string here makes ShowShareMessage report a failure.
  post.onShared = [r = &result](const std::string& folder) { r->ShowShareMessage(folder); };
  result.socialPost = &post;
}

// Where a shared picture was kept, for a few seconds in the top ten's place (the buttons below stay
// in sight): large enough to read, with room for a long folder on more lines.
void BuildShareMessage(Node& root, Result& result) {
  // Has the place and size of the top ten's card. ShowShareNote shows one and hides the other, so
  // move or resize them together.
  Node& note = root.AddChild("ShareMessage");
  note.SetLocalPosition({0, -215, UiDepth::kText});
  note.AddComponent<platform::Sprite>(Vec2{900, 240}, Color::Rgb(0x0f0d26, 0.94f), 28);
  // Must stay a direct child of the panel, because ShowShareNote switches the label's parent.
  result.lbShareMessage = &UiKit::Text(note, "lbShareMessage", {0, 0, -0.1f}, "", 36, UiPalette::kText, true);
  // Leaves 30 free on each side of the 900 wide panel.
  result.lbShareMessage->SetMaxWidth(840);
  note.SetActive(false);
}

void BuildScoreCard(Node& root, Result& result) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  Node& card = UiKit::Card(root, "ScoreCard", {0, 290, UiDepth::kCard}, {900, 230});
  Live(UiKit::Text(card, "Caption", {0, 82, -1}, texts.Get("result_score"), 34, UiPalette::kTextDim, true),
       "result_score", 560);
  result.lbScore = &UiKit::Text(card, "lbScore", {0, 14, -1}, "0", 110, UiPalette::kText, true);
  // Shares its spot with the new-best badge; UpdateHightScore empties this text when it shows the
  // badge.
  result.lbHighScore = &UiKit::Text(card, "lbHighScore", {-40, -72, -1}, "", 34, UiPalette::kTextDim);
  result.lbHighScore->SetMaxWidth(380);
  BuildNewBest(card, result);
  // The same place as lbHighScore, but slightly in front of it.
  if (result.newBest) result.newBest->SetLocalPosition({-40, -72, -1.5f});

  // The diamonds the run earned, in the card's lower left corner.
  UiKit::DiamondIcon(card, {-400, -72, -1}, 54);
  // Aligned left, so a longer number grows away from the diamond instead of over it.
  result.lbDiamondReward = &UiKit::Text(card, "lbDiamondReward", {-365, -74, -1}, "+0", 48, UiPalette::kAccent, true,
                                        platform::TextAlign::Left);

  // The favourite switch in the card's corner: a dim heart, lit when the song is a favourite.
  Node& fav = card.AddChild("btnFavorite");
  fav.SetLocalPosition({390, 62, -1});
  fav.AddComponent<platform::BoxCollider2D>().SetSize({90, 90});
  UiKit::Box(fav, "Disc", {0, 0, 0.3f}, {86, 86}, Color::Rgb(0x0f0d26, 0.9f), 43);
  // Two hearts lie on the same spot. The dim one stays on and the lit one, in front of it, is
  // switched, so turning it off uncovers the dim heart.
  Node& off = UiKit::HeartIcon(fav, {0, 0, 0.2f}, 58);
  UiKit::SetSpritesColor(off, kHeartOff);
  Node& on = UiKit::HeartIcon(fav, {0, 0, 0.1f}, 58);
  on.SetName("favoriteActive");
  on.SetActive(false);
  result.favoriteActive = &on;
  auto& button = fav.AddComponent<platform::Button>();
  button.SetPressedScale(0.9f);
  button.onClick.Add([r = &result] { r->FavoriteClicked(); });
  BuildShareButton(card, result);
  // Moves the button from the place BuildShareButton gave it. The lookup goes by name, so a rename
  // there has to be repeated here.
  if (Node* share = card.Find("btnShare")) share->SetLocalPosition({-390, 50, -1});

  // The run again, watched from its replay; and the song again as practice.
  UiButton watch = UiKit::MakeLocalButton(card, "btnWatch", {330, -86, -1}, {170, 50}, kReplayFace, "watch_replay", 26);
  watch.button->onClick.Add([r = &result] { r->WatchClicked(); });
  result.btnWatch = watch.node;
  // Takes a finished text rather than a key, because the mark contains a speed. DisplaySongResult
  // replaces it with the speed the next practice will have.
  UiButton practise = UiKit::MakeButton(card, "btnPractice", {330, -28, -1}, {170, 56}, UiPalette::kOrange,
                                        Result::PracticeMark(Uni::PracticeSettings::kMaxSpeed), 24);
  practise.button->onClick.Add([r = &result] { r->PracticeClicked(); });
  result.btnPractice = practise.node;
  result.lbPractice = practise.label;
}

// How the run was timed: the hit offsets from early to late beside the judgements, the mean and
// spread, the longest row of hits and the accuracy.
void BuildStatsCard(Node& root, Result& result) {
  // The left half holds the chart and the right half the four lines of text.
  Node& card = UiKit::Card(root, "StatsCard", {0, 40, UiDepth::kCard}, {900, 250});
  Node& chart = card.AddChild("Histogram");
  constexpr float kChartLeft = -410, kChartWidth = 380, kBaseline = -70;
  // The chart's origin lies on the baseline, which lets ShowHistogram place a bar at half its
  // height without knowing where the card is.
  chart.SetLocalPosition({0, kBaseline, -1});
  // The width of one bin including its gap; the chart's width stays 380 however many bins there
  // are.
  const float pitch = kChartWidth / OffsetHistogram::kBins;
  constexpr int kMiddle = OffsetHistogram::kBins / 2;
  for (int i = 0; i < OffsetHistogram::kBins; ++i) {
    // Green for the middle bin, accent for up to three bins either side of it, orange from the
    // fourth on.
    const Color color = i == kMiddle ? UiPalette::kGreen : std::abs(i - kMiddle) <= 3 ? UiPalette::kAccent
                                                                                       : UiPalette::kOrange;
    // The half centres each bar in its bin, and 4 off the width leaves a gap. The height must stay
    // 1, as ShowHistogram uses the scale as the height.
    platform::Sprite& bar = UiKit::Box(chart, "Bin" + std::to_string(i),
                                       {kChartLeft + pitch * (static_cast<float>(i) + 0.5f), 2, 0}, {pitch - 4, 1}, color);
    // The position in this list is the bin's number, so early hits come first.
    result.histogramBars.push_back(&bar.node());
  }
  UiKit::Box(chart, "Axis", {kChartLeft + kChartWidth / 2, -2, -0.1f}, {kChartWidth, 3}, UiPalette::kLine);
  // A faint line behind the bars at the chart's middle, x = -410 + 190 = -220. It is 10 taller
  // than the highest bar, so it shows 5 above it and 5 below the baseline.
  UiKit::Box(chart, "Beat", {kChartLeft + kChartWidth / 2, Result::kHistogramHeight / 2, 0.1f},
             {2, Result::kHistogramHeight + 10}, Color{1, 1, 1, 0.25f});
  // The two captions are aligned outwards, each to its own end of the axis.
  Live(UiKit::Text(chart, "Early", {kChartLeft, -24, 0}, "", 24, UiPalette::kTextDim, false, platform::TextAlign::Left),
       "result_early", 160);
  Live(UiKit::Text(chart, "Late", {kChartLeft + kChartWidth, -24, 0}, "", 24, UiPalette::kTextDim, false,
                   platform::TextAlign::Right),
       "result_late", 160);

  constexpr float kTextLeft = 20;
  const float rows[4] = {84, 30, -24, -78};
  // Points at the fields of Result themselves, so the loop can fill them in. Rows, labels and
  // names belong together by position and must be kept in the same order.
  platform::Label** labels[4] = {&result.lbJudgements, &result.lbTiming, &result.lbCombo, &result.lbAccuracy};
  const char* names[4] = {"lbJudgements", "lbTiming", "lbCombo", "lbAccuracy"};
  for (int i = 0; i < 4; ++i)
    *labels[i] = &UiKit::Text(card, names[i], {kTextLeft, rows[i], -1}, "", 30, i == 0 ? UiPalette::kText : UiPalette::kTextDim,
                              false, platform::TextAlign::Left);
}

// The song's ten best runs on this device, in two columns.
void BuildTopRunsCard(Node& root, Result& result) {
  // The share note takes this card's place for a few seconds, hiding the whole card.
  Node& card = UiKit::Card(root, "TopRunsCard", {0, -215, UiDepth::kCard}, {900, 240}, UiPalette::kCardRaised);
  Live(UiKit::Text(card, "Caption", {0, 92, -1}, "", 30, UiPalette::kTextDim, true), "result_top_runs", 860);
  for (int i = 0; i < 10; ++i) {
    // The first five runs go in the left column and the rest in the right. The columns start 440
    // apart, so a line fitted to 420 leaves a gap of 20.
    const float x = i < 5 ? -420.f : 20.f;
    // The row number starts again in the second column: run 7, counted from 0, has i % 5 = 2 and
    // stands at y = 50 - 72 = -22.
    const float y = 50 - 36.f * static_cast<float>(i % 5);
    // ShowTopRuns takes the place number from the position in this list, so the rows must be added
    // best first.
    result.topRuns.push_back(&UiKit::Text(card, "TopRun" + std::to_string(i), {x, y, -1}, "", 26, UiPalette::kText,
                                          false, platform::TextAlign::Left));
  }
}

// The buttons, in one group that slides in after the numbers have had a moment.
void BuildButtons(Node& root, Result& result) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  // Both clips below find the group by this name.
  Node& group = root.AddChild("Buttons");
  group.SetLocalPosition({0, 0, UiDepth::kText});

  UiButton x2 = UiKit::MakeButton(group, "btnX2Diamond", {0, -420, 0}, {700, 130}, UiPalette::kOrange,
                                  texts.Get("result_double"), 44);
  // Moved right to clear the badge: the badge ends at -202, and a label 500 wide around 50 begins
  // at -200.
  x2.label->node().SetLocalPosition({50, 2, 0});
  Live(*x2.label, "result_double", 500);
  UiKit::Pill(*x2.node, "Badge", {-262, 2, -0.1f}, {120, 84}, UiPalette::kGold, "x2", 48, Color::Rgb(0x3a1d00));
  // SongEndReward shows it once there are diamonds to double.
  x2.node->SetActive(false);
  x2.button->onClick.Add([r = &result] { r->DoubleDiamondReward(); });
  // Set on each button here that starts a reward video.
  x2.button->SetPaid(true);
  result.btnX2Diamond = x2.button;

  // The two large buttons are 420 wide and centred on -235 and 235, which leaves 50 between them.
  UiButton menu = UiKit::MakeButton(group, "btnMenu", {-235, -620, 0}, {420, 150}, kMenuFace,
                                    texts.Get("result_menu"), 58);
  Live(*menu.label, "result_menu", 380);
  menu.button->onClick.Add([r = &result] { r->OpenSceneMenu(); });

  UiButton play = UiKit::MakeButton(group, "btnPlay", {235, -620, 0}, {420, 150}, kReplayFace,
                                    texts.Get("result_replay"), 58);
  // Clear of the play icon at its left.
  play.label->node().SetLocalPosition({50, 2, 0});
  Live(*play.label, "result_replay", 280);
  // With the icon around -140, a label of at most 280 centred on 50 starts at -90, to the right of
  // it.
  UiKit::PlayIcon(*play.node, {-140, 0, -0.1f}, 56, UiPalette::kText);
  play.button->onClick.Add([r = &result] { r->PlayAgaint(); });
  result.btnPlay = play.node;

  // The replay that costs a video: the template's alternative to the free one, not shown here.
  UiButton playAds = UiKit::MakeButton(group, "btnPlayAds", {235, -620, 0}, {420, 150}, UiPalette::kOrange,
                                       texts.Get("result_replay"), 58);
  Live(*playAds.label, "result_replay", 380);
  // It lies exactly over btnPlay, so only one of the two should be active at a time.
  playAds.node->SetActive(false);
  playAds.button->onClick.Add([r = &result] { r->PlayAgaintAds(); });
  playAds.button->SetPaid(true);
  result.btnPlayAds = playAds.node;

  // Gives the button a complete text at once; the format passed to Live below puts the number in
  // again whenever the language changes.
  std::string freeText = texts.Get("pu_shop_free_diamonds");
  if (auto at = freeText.find("{0}"); at != std::string::npos)
    freeText.replace(at, 3, std::to_string(GameManager::Instance().GameConfigs().videoAdsReward));
  UiButton free = UiKit::MakeButton(group, "btnFreeDiamonds", {0, -810, 0}, {760, 100}, Color::Rgb(0x2a2656),
                                    freeText, 36);
  free.label->node().SetLocalPosition({36, 2, 0});
  const std::string reward = std::to_string(GameManager::Instance().GameConfigs().videoAdsReward);
  // The number is captured by value because the label keeps the format after this function
  // returns. It stays the amount configured when the screen was built.
  Live(*free.label, "pu_shop_free_diamonds", 620, [reward](const std::string& text) { return FormatText(text, reward); });
  UiKit::DiamondIcon(*free.node, {-330, 0, -0.1f}, 60);
  free.button->onClick.Add([r = &result] { r->ShowVideoAds(); });
  free.button->SetPaid(true);

  // The animation sits on the root, so the path "Buttons" leads to the group below it.
  auto& moves = root.AddComponent<platform::Animation>();
  AnimationClip reset(Result::kResetAnimation);
  // A single key at time 0 makes this a pose rather than a movement: dropped by 180 and invisible.
  reset.Position("Buttons", {Keyframe(0, Vec3{0, -kButtonsDrop, UiDepth::kText})});
  reset.Alpha("Buttons", {Keyframe(0, 0.f)});
  moves.AddClip(std::move(reset));
  AnimationClip in(Result::kButtonsAnimation);
  // Starts from the pose the reset clip left, so nothing jumps. OutBack carries the group a little
  // past its place before it settles.
  in.Position("Buttons", {Keyframe(0, Vec3{0, -kButtonsDrop, UiDepth::kText}, Ease::OutBack),
                          Keyframe(kButtonsSlide, Vec3{0, 0, UiDepth::kText})});
  in.Alpha("Buttons", {Keyframe(0, 0.f), Keyframe(kButtonsSlide * 0.6f, 1.f)});
  moves.AddClip(std::move(in));
  result.anmEffectMoveButton = &moves;
}

}  // namespace

void BuildResultScreen(Node& root) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  UiKit::ScreenCamera(root, UiPalette::kBackdropBottom);
  UiKit::Backdrop(root, {0, 0, UiDepth::kBackdrop}, {1080, 1920}, UiPalette::kBackdropTop, UiPalette::kBackdropBottom);

  // Added before the parts, since every builder below writes into it and its buttons call it.
  auto& result = root.AddComponent<Result>();
  result.result_BG_Music = Utils::GameSounds::kResultMusic;
  result.crow_Win = Utils::GameSounds::kNewBest;
  result.clip_Money = Utils::GameSounds::kMoney;

  // The first text only; DisplaySongResult sets the heading anew for each run.
  result.lbTitle =
      &UiKit::Text(root, "Title", {0, 700, UiDepth::kText}, texts.Get("result_title"), 44, UiPalette::kAccent, true);
  // Empty until a run arrives; its size is then fitted to the title.
  result.lbSongName = &UiKit::Text(root, "lbSongName", {0, 625, UiDepth::kText}, "", 80, UiPalette::kText, true);
  BuildStars(root, result);
  BuildScoreCard(root, result);
  BuildStatsCard(root, result);
  BuildTopRunsCard(root, result);
  BuildButtons(root, result);
  BuildShareMessage(root, result);
}

// Passes the builder as a function, so the scene can make the tree when it needs the screen. The
// name comes from the same Scenes value the navigation uses.
void RegisterResultScreen(platform::Scene& scene) {
  scene.RegisterScreen(ProjectConstants::ExtentionHelpers::GetName(ProjectConstants::Scenes::Finish),
                       &BuildResultScreen);
}

}  // namespace Vellora::KeyRush
