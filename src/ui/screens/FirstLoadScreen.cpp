/*
 * Lays out the start-up screen: backdrop, drawn logo, title, and the message, retry button and
 * loading dots used while the game starts. The last three are built hidden and handed to
 * SplashScreenController, which is attached at the end because its constructor takes pointers to
 * them. The layout is fixed here, while the retry and loading texts come from the localization
 * table as the screen is built.
 */
#include "app/data/Localization.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "ui/navigation/KeyRushSceneManager.h"
#include "ui/screens/GameScreens.h"
#include "ui/screens/UiKit.h"
#include "ui/startup/SplashScreenController.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;

// Four lanes of falling tiles above the title: the game in one picture.
void BuildLogo(Node& root) {
  Node& logo = root.AddChild("Logo");
  logo.SetLocalPosition({0, 420, UiDepth::kCard});
  constexpr float kLane = 170, kHeight = 520;
  UiKit::Box(logo, "Board", {0, 0, 2}, {4 * kLane + 28, kHeight + 28}, Color::Rgb(0x120f2a, 0.85f), 34);
  for (int k = 0; k < 4; ++k) {
    // Centres four lanes about zero: k = 0 to 3 gives -255, -85, 85 and 255.
    const float x = (static_cast<float>(k) - 1.5f) * kLane;
    UiKit::Box(logo, "Lane", {x, 0, 1.5f}, {kLane - 6, kHeight}, k % 2 ? Color::Rgb(0x221d48) : Color::Rgb(0x1b1740),
               18);
  }
  // Tiles at the heights of a short run: one of them just hit, glowing.
  constexpr float kTileY[4] = {120, -60, 190, -150};
  constexpr float kTileH[4] = {190, 190, 300, 190};
  for (int k = 0; k < 4; ++k) {
    const float x = (static_cast<float>(k) - 1.5f) * kLane;
    const bool hit = k == 3;
    UiKit::Box(logo, "Tile", {x, kTileY[k], 1}, {kLane - 22, kTileH[k]},
               hit ? Color::Rgb(0x37d6ff) : Color::Rgb(0x07060f), 16);
    // The shine sits 22 below the tile's top edge: the first tile, centred at 120 and 190 high,
    // ends at 215, so its shine is at 193.
    UiKit::Box(logo, "TileShine", {x, kTileY[k] + kTileH[k] / 2 - 22, 0.8f}, {kLane - 50, 10},
               hit ? Color{1, 1, 1, 0.7f} : Color::Rgb(0x6b5cc4, 0.6f), 5);
  }
  // The fourth tile spans -245 to -55, so this line at -190 crosses it, which is why that one is
  // drawn as hit.
  UiKit::Box(logo, "TouchLine", {0, -190, 0.5f}, {4 * kLane, 8}, Color::Rgb(0x37d6ff, 0.8f), 4);
}

}  // namespace

void BuildFirstLoadScreen(Node& root) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  UiKit::ScreenCamera(root, UiPalette::kBackdropBottom);
  UiKit::Backdrop(root, {0, 0, UiDepth::kBackdrop}, {1080, 1920}, UiPalette::kBackdropTop, UiPalette::kBackdropBottom);
  BuildLogo(root);

  platform::Label& title =
      UiKit::Text(root, "Title", {0, 20, UiDepth::kText}, "KEY RUSH", 150, UiPalette::kText, true);
  title.SetSortingOrder(12);
  UiKit::Box(root, "TitleLine", {0, -80, UiDepth::kText}, {360, 10}, UiPalette::kAccent, 5);

  platform::Label& message =
      UiKit::Text(root, "lbMessage", {0, -300, UiDepth::kText}, "", 50, UiPalette::kText, false);
  message.SetMaxWidth(860);

  UiButton retry = UiKit::MakeButton(root, "retryButton", {0, -490, UiDepth::kText}, {460, 140},
                                     Color::Rgb(0x2bb3e6), texts.Get("btn_retry"), 60);

  Node& loading = root.AddChild("loadingContainer");
  loading.SetLocalPosition({0, -700, UiDepth::kText});
  Node& dots = loading.AddChild("Dots");
  KeyRushSceneManager::BuildLoadingVeil(dots);
  UiKit::Text(loading, "Caption", {0, -80, 0}, texts.Get("splash_loading"), 42, UiPalette::kTextDim);
  loading.SetActive(false);

  // Both wait for a failure to report.
  message.node().SetActive(false);
  retry.node->SetActive(false);
  root.AddComponent<SplashScreenController>(&message, retry.button, &loading);
}

}  // namespace Vellora::KeyRush
