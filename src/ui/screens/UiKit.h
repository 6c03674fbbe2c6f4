#pragma once
// The look shared by the game's screens: one palette, and builders for the few shapes every screen
// is made of (backdrop, cards, pills, rounded buttons, icons drawn from plain sprites, labels).
// Positions are local to the parent; a screen's content sits around its root, x -540..540 and
// y -960..960. Larger z is farther away: backdrop far, text near.
#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Canvas.h"
#include "ui/screens/LocalizedLabel.h"

namespace platform {
class TextInput;
class Button;
class Camera;
class Label;
class Node;
class Sprite;
class Toggle;
}  // namespace platform

namespace Vellora::KeyRush {

struct UiPalette {
  using Color = platform::Color;
  static constexpr Color kBackdropTop = Color::Rgb(0x3b1f6e);
  static constexpr Color kBackdropBottom = Color::Rgb(0x0b0f26);
  // Solid: the backdrop's gradient lies over them and lets a little of them through.
  static constexpr Color kGlowViolet = Color::Rgb(0x9b5cff);
  static constexpr Color kGlowCyan = Color::Rgb(0x37d6ff);
  static constexpr Color kCard = Color::Rgb(0x1c1a3d, 0.92f);
  static constexpr Color kCardRaised = Color::Rgb(0x2a2656);
  static constexpr Color kBar = Color::Rgb(0x141230, 0.96f);
  static constexpr Color kLine = Color::Rgb(0x4b3f8f);
  static constexpr Color kText = Color::Rgb(0xf4f1ff);
  static constexpr Color kTextDim = Color::Rgb(0xa79fd0);
  static constexpr Color kAccent = Color::Rgb(0x37d6ff);
  static constexpr Color kAccentDeep = Color::Rgb(0x1787b8);
  static constexpr Color kPink = Color::Rgb(0xff4f8b);
  static constexpr Color kGold = Color::Rgb(0xffc845);
  static constexpr Color kGreen = Color::Rgb(0x3ddc84);
  static constexpr Color kOrange = Color::Rgb(0xff8a3d);
  static constexpr Color kLock = Color::Rgb(0x0a0918, 0.55f);
  static constexpr Color kShadow = Color::Rgb(0x05040f, 0.55f);
  static constexpr Color kSelectedTab = Color{218 / 255.f, 202 / 255.f, 143 / 255.f, 1};
};

// Depths used inside a screen.
struct UiDepth {
  static constexpr float kBackdrop = 90;
  static constexpr float kGlow = 85;
  static constexpr float kCard = 40;
  static constexpr float kRow = 30;
  static constexpr float kRowPart = 25;
  static constexpr float kCover = 12;  // plates that hide list rows scrolling under them
  static constexpr float kCoverPart = 10;
  static constexpr float kText = 5;
};

struct UiButton {
  platform::Node* node = nullptr;
  platform::Button* button = nullptr;
  platform::Sprite* face = nullptr;
  platform::Label* label = nullptr;
};

// An on/off switch: a pill whose knob sits right and lights up when on. The caller shows `on` or
// `off` for the value; the button flips it.
struct UiSwitch {
  platform::Node* node = nullptr;
  platform::Button* button = nullptr;
  platform::Node* on = nullptr;
  platform::Node* off = nullptr;
};

// The frame every popup shares: its camera, a motion that pops it in and out, a card with a badge
// on its top edge for the popup's picture, a title and (optionally) a round close button.
struct UiPopup {
  platform::Node* motion = nullptr;
  platform::Node* card = nullptr;
  platform::Node* badge = nullptr;
  platform::Label* title = nullptr;
  UiButton close;
};

struct UiToggle {
  platform::Node* node = nullptr;
  platform::Toggle* toggle = nullptr;
  platform::Sprite* face = nullptr;
  platform::Label* label = nullptr;
};

class UiKit {
 public:
  using Vec2 = platform::Vec2;
  using Vec3 = platform::Vec3;
  using Color = platform::Color;

  // The camera of a screen, looking at its root with the canvas's 1920-unit view.
  static platform::Camera& ScreenCamera(platform::Node& root, Color clear);

  static platform::Sprite& Box(platform::Node& parent, const std::string& name, Vec3 position, Vec2 size, Color color,
                               float cornerRadius = 0);
  static platform::Label& Text(platform::Node& parent, const std::string& name, Vec3 position, std::string text,
                               float fontSize, Color color, bool bold = false,
                               platform::TextAlign align = platform::TextAlign::Center);

  // A vertical gradient of `bands` strips over `size`, centred at `position`, with two soft lights
  // behind it. Only the screen's camera colour lies behind a backdrop.
  static platform::Node& Backdrop(platform::Node& parent, Vec3 position, Vec2 size, Color top, Color bottom,
                                  int bands = 24);
  // Rounded card with a faint outline.
  static platform::Node& Card(platform::Node& parent, const std::string& name, Vec3 position, Vec2 size,
                              Color fill = UiPalette::kCard, float cornerRadius = 36);

  // A rounded button with a drop shadow and a bold caption; pressing darkens and shrinks it a little.
  static UiButton MakeButton(platform::Node& parent, const std::string& name, Vec3 position, Vec2 size, Color face,
                             std::string caption, float fontSize = 52);
  // A label showing the text of `key`, kept in the language in force.
  static platform::Label& LocalText(platform::Node& parent, const std::string& name, Vec3 position,
                                    const std::string& key, float fontSize, Color color, bool bold = false,
                                    platform::TextAlign align = platform::TextAlign::Center,
                                    LocalizedLabel::Format format = {});
  // Makes an existing label follow the language with the text of `key`.
  static LocalizedLabel& Localize(platform::Label& label, const std::string& key, LocalizedLabel::Format format = {});

  static UiSwitch MakeSwitch(platform::Node& parent, const std::string& name, Vec3 position);
  // `cardSize` around the popup's centre; the title sits under the badge.
  static UiPopup PopupFrame(platform::Node& root, Vec2 cardSize, const std::string& titleKey, bool closeButton = true);

  // A popup's message under its title: the text of `key`, wrapped inside the card.
  static platform::Label& PopupMessage(platform::Node& card, float y, const std::string& key,
                                       LocalizedLabel::Format format = {});
  // MakeButton with the caption of `key`, kept in the language in force.
  static UiButton MakeLocalButton(platform::Node& parent, const std::string& name, Vec3 position, Vec2 size,
                                  Color face, const std::string& key, float fontSize = 52);
  // A toggle drawn as a rounded tab: the face takes `on` or `off` colour with the value.
  static UiToggle MakeTab(platform::Node& parent, const std::string& name, Vec3 position, Vec2 size,
                          std::string caption, float fontSize, Color on, Color off);

  // Small pictures made of shapes, centred on the node made.
  static platform::Node& DiamondIcon(platform::Node& parent, Vec3 position, float size);
  static platform::Node& HeartIcon(platform::Node& parent, Vec3 position, float size);
  static platform::Node& StarIcon(platform::Node& parent, Vec3 position, float size, Color color = UiPalette::kGold);
  static platform::Node& LockIcon(platform::Node& parent, Vec3 position, float size);
  static platform::Node& NoteIcon(platform::Node& parent, Vec3 position, float size, Color color);
  static platform::Node& GearIcon(platform::Node& parent, Vec3 position, float size, Color color);
  static platform::Node& SwordsIcon(platform::Node& parent, Vec3 position, float size, Color color);
  static platform::Node& CrownIcon(platform::Node& parent, Vec3 position, float size, Color color);
  static platform::Node& PlayIcon(platform::Node& parent, Vec3 position, float size, Color color);
  static platform::Node& CloseIcon(platform::Node& parent, Vec3 position, float size, Color color);
  static platform::Node& DoorIcon(platform::Node& parent, Vec3 position, float size, Color color);
  static platform::Node& GlobeIcon(platform::Node& parent, Vec3 position, float size, Color color);
  static platform::Node& BellIcon(platform::Node& parent, Vec3 position, float size, Color color);
  // ">" (or "<" with `right` false).
  static platform::Node& ChevronIcon(platform::Node& parent, Vec3 position, float size, Color color, bool right = true);
  static platform::Node& SpeakerIcon(platform::Node& parent, Vec3 position, float size, Color color);

  // A pill with a caption: price tags, banners, marks.
  static platform::Node& Pill(platform::Node& parent, const std::string& name, Vec3 position, Vec2 size, Color fill,
                              std::string caption, float fontSize, Color textColor = UiPalette::kText);

  // Recolours every sprite below `node` (its own included): a picture switched between two looks.
  static void SetSpritesColor(platform::Node& node, Color color);

  // A font size at most `maxSize` at which `text` should fit `width` on one line. An estimate
  // from the face's mean advance, good enough to keep a long title off its neighbours.
  static float FitFontSize(const std::string& text, float width, float maxSize, bool bold);
  // A one-line text field on a dark face: the text left-aligned, the hint of `placeholderKey`
  // while it is empty; done after Return; at most `characterLimit` characters.
  static platform::TextInput& TextField(platform::Node& parent, const std::string& name, Vec3 position, Vec2 size,
                                        const std::string& placeholderKey, float fontSize, int characterLimit);
  // The name under which the renderer finds a shipped picture ("Ensign/French", "Banner/7"), when
  // the game ships one under its resources, with or without ".png".
  static std::optional<std::string> ShippedPicture(const std::string& resource);
};

}  // namespace Vellora::KeyRush
