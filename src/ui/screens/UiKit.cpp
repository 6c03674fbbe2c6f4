#include "ui/screens/UiKit.h"
#include "platform/storage/Resources.h"
#include "platform/core/Engine.h"

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Animation.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Toggle.h"
#include "ui/stack/SSMotion.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::Vec3;

using Contour = std::vector<Vec2>;

// Alpha is interpolated along with the colour channels, so a caller that wants a fixed opacity
// must set it afterwards, as Backdrop does.
Color Mix(Color a, Color b, float t) {
  return {platform::Lerp(a.r, b.r, t), platform::Lerp(a.g, b.g, t), platform::Lerp(a.b, b.b, t),
          platform::Lerp(a.a, b.a, t)};
}

// Alpha is kept, and channels stop at 1 when k is above 1. MakeButton passes 0.55 to get a shadow
// in the button's own hue.
Color Scaled(Color c, float k) { return {std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), c.a}; }

// Fills the contours (even-odd, in units of `size` around the node) with one sprite per span of
// each of `rows` horizontal strips: the renderer draws rectangles only, and strips a few units
// tall read as a clean outline at canvas scale.
void FillShape(Node& node, const std::vector<Contour>& contours, float size, int rows, Color color, float z = 0) {
  // The start values lie outside any icon coordinate so that the first point replaces both. With
  // no points at all the rows below find no crossings and no sprite is made.
  float minY = 1e9f, maxY = -1e9f;
  for (const Contour& c : contours)
    for (Vec2 p : c) {
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  // `rows` must be at least 1 for anything to be drawn. The icons pass fractions of RowsFor, down
  // to a sixth of it.
  const float step = (maxY - minY) / static_cast<float>(rows);
  std::vector<float> xs;
  for (int r = 0; r < rows; ++r) {
    // Sampling at the middle of the strip keeps the scanline off the shape's lowest and highest
    // points. For PlayIcon at size 70 there are 20 rows over -0.42 to 0.42, so the step is 0.042
    // and the first line is at -0.399.
    const float y = minY + (static_cast<float>(r) + 0.5f) * step;
    xs.clear();
    for (const Contour& c : contours)
      for (size_t i = 0; i < c.size(); ++i) {
        // The index wraps, so the last point joins the first: contours must not repeat their first
        // point to be closed.
        Vec2 a = c[i], b = c[(i + 1) % c.size()];
        // An edge counts only when its ends lie on different sides of the line, with a point
        // exactly on the line taken as below it. A corner on the line is thus not counted twice
        // where the outline passes through, and horizontal edges are skipped, which keeps the
        // division below from being by zero.
        if ((a.y <= y) == (b.y <= y)) continue;
        xs.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
      }
    // Crossings arrive in edge order and from all contours mixed; pairing them into spans works
    // only from left to right.
    std::sort(xs.begin(), xs.end());
    // Pairs are inside, the gaps between pairs outside. In LockIcon's ring at y 0.12 the crossings
    // are -0.3, -0.18, 0.18 and 0.3, giving two spans with the hole between them.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      const float width = (xs[i + 1] - xs[i]) * size;
      // Slivers at tips and corners are dropped, being at most half a unit wide.
      if (width <= 0.5f) continue;
      Node& span = node.AddChild("Span");
      span.SetLocalPosition({(xs[i] + xs[i + 1]) / 2 * size, y * size, z});
      // A hair taller than the strip so neighbouring strips never leave a gap between them.
      span.AddComponent<platform::Sprite>(Vec2{width, step * size + 0.6f}, color);
    }
  }
}

// Points run counter-clockwise from the right-hand side. The last one stops a step short of the
// first because FillShape closes the outline.
Contour Circle(Vec2 centre, float radius, int points = 28) {
  Contour c;
  for (int i = 0; i < points; ++i) {
    float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(points);
    c.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return c;
}

// A bar from `a` to `b`, `width` across.
Contour Bar(Vec2 a, Vec2 b, float width) {
  // The ends must differ, since the length divides below. They are cut square, exactly at `a` and
  // `b`.
  Vec2 d = b - a;
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  // The normal, scaled to half the width. From (0, 0) to (1, 0) with width 0.2 it is (0, 0.1), so
  // the corners are (0, 0.1), (1, 0.1), (1, -0.1) and (0, -0.1).
  Vec2 n{-d.y / len * width / 2, d.x / len * width / 2};
  return {a + n, b + n, b - n, a - n};
}

// A band of a ring between angles a0 and a1 (radians, counter-clockwise).
Contour Arc(Vec2 centre, float inner, float outer, float a0, float a1, int points = 14) {
  // One closed outline: along the outer edge, then back along the inner one. Running the second
  // pass the same way would make the connecting edges cross. Both passes include their end angles,
  // so the default gives 30 points.
  Contour c;
  for (int i = 0; i <= points; ++i) {
    float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(points);
    c.push_back({centre.x + outer * std::cos(a), centre.y + outer * std::sin(a)});
  }
  for (int i = points; i >= 0; --i) {
    float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(points);
    c.push_back({centre.x + inner * std::cos(a), centre.y + inner * std::sin(a)});
  }
  return c;
}

Contour Ellipse(Vec2 centre, float rx, float ry, int points = 28) {
  Contour c;
  for (int i = 0; i < points; ++i) {
    float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(points);
    c.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
  }
  return c;
}

// The bands of a backdrop let 16% of the glows behind them through.
constexpr float kBackdropOpacity = 0.84f;
constexpr Color kPopupCard = Color::Rgb(0x1e1b45);
constexpr float kPopupCorner = 52;
constexpr float kBadgeSize = 168;

// About one strip per 3.5 units: size 70 gives 20 rows, 20 is raised to 8, and from 140 up it
// stays at 40 to limit the number of sprites. The floor of 8 also matters to callers that divide
// the result, as BellIcon does by 6, because it keeps their share at 1 or more.
int RowsFor(float size) { return std::clamp(static_cast<int>(size / 3.5f), 8, 40); }

}  // namespace

platform::Camera& UiKit::ScreenCamera(Node& root, Color clear) {
  Node& node = root.AddChild("Camera");
  // Larger z is farther away, so the camera stands on the near side of the content around the
  // root.
  node.SetLocalPosition({0, 0, -10});
  auto& camera = node.AddComponent<platform::Camera>();
  camera.SetViewHeight(1920);
  camera.SetBackgroundColor(clear);
  return camera;
}

// The sprite gets a node of its own, so it can be placed and layered apart from whatever the
// parent draws. A radius of half the side turns a square into a disc, which the glows, hearts and
// knobs rely on.
platform::Sprite& UiKit::Box(Node& parent, const std::string& name, Vec3 position, Vec2 size, Color color,
                             float cornerRadius) {
  Node& n = parent.AddChild(name);
  n.SetLocalPosition(position);
  return n.AddComponent<platform::Sprite>(size, color, cornerRadius);
}

platform::Label& UiKit::Text(Node& parent, const std::string& name, Vec3 position, std::string text, float fontSize,
                             Color color, bool bold, platform::TextAlign align) {
  Node& n = parent.AddChild(name);
  n.SetLocalPosition(position);
  auto& label = n.AddComponent<platform::Label>(std::move(text), fontSize, color, align);
  if (bold) label.SetFontStyle(platform::FontStyle::Bold);
  return label;
}

// `bands` must be at least 2, because the gradient position divides by `bands - 1`.
Node& UiKit::Backdrop(Node& parent, Vec3 position, Vec2 size, Color top, Color bottom, int bands) {
  Node& n = parent.AddChild("Backdrop");
  n.SetLocalPosition(position);
  // Solid lights under a slightly see-through gradient: the lights glow through it. Drawn the
  // other way round, a translucent disc would show the seams between the pieces it is drawn in.
  Box(n, "GlowViolet", {-size.x * 0.34f, size.y * 0.28f, 1}, {size.x * 0.9f, size.x * 0.9f}, UiPalette::kGlowViolet,
      size.x * 0.45f);
  Box(n, "GlowCyan", {size.x * 0.38f, -size.y * 0.22f, 1}, {size.x * 0.8f, size.x * 0.8f}, UiPalette::kGlowCyan,
      size.x * 0.4f);
  const float h = size.y / static_cast<float>(bands);
  for (int i = 0; i < bands; ++i) {
    // Eased so the light gathers at the top, as under stage lights.
    float t = static_cast<float>(i) / static_cast<float>(bands - 1);
    // The square root spends the colour change early: of 24 bands, the seventh has t = 6/23 = 0.26
    // but is already 0.51 of the way to the bottom colour.
    Color c = Mix(top, bottom, std::sqrt(t));
    // Replaces the blended alpha, so the alpha of `top` and `bottom` has no effect.
    c.a = kBackdropOpacity;
    // Strips meet exactly: an overlap of translucent strips would show as a line.
    Box(n, "Band", {0, size.y / 2 - h * (static_cast<float>(i) + 0.5f), 0}, {size.x, h}, c);
  }
  return n;
}

// The plate is a sprite on the card's own node, not on a child; PopupMessage looks for it there to
// learn the card's width.
Node& UiKit::Card(Node& parent, const std::string& name, Vec3 position, Vec2 size, Color fill, float cornerRadius) {
  Node& n = parent.AddChild(name);
  n.SetLocalPosition(position);
  // Two units wider on every side and farther back, so only a rim shows. The radius grows by the
  // same two units to keep the rim even around the corners.
  Box(n, "Outline", {0, 0, 0.2f}, {size.x + 4, size.y + 4}, Color::Rgb(0x6b5cc4, 0.35f), cornerRadius + 2);
  n.AddComponent<platform::Sprite>(size, fill, cornerRadius);
  return n;
}

UiButton UiKit::MakeButton(Node& parent, const std::string& name, Vec3 position, Vec2 size, Color face,
                           std::string caption, float fontSize) {
  UiButton b;
  Node& n = parent.AddChild(name);
  n.SetLocalPosition(position);
  n.AddComponent<platform::BoxCollider2D>().SetSize(size);
  // Half the shorter side: a wide button becomes a pill, a square one a disc.
  const float radius = std::min(size.x, size.y) / 2;
  // From back to front: shadow at 0.4, face at 0.2, shine at 0.15, caption at 0. Pictures added by
  // callers need a z below 0.15 to show over the shine.
  Box(n, "Shadow", {0, -8, 0.4f}, size, Scaled(face, 0.55f), radius);
  Node& faceNode = n.AddChild("Face");
  faceNode.SetLocalPosition({0, 0, 0.2f});
  b.face = &faceNode.AddComponent<platform::Sprite>(size, face, radius);
  // A lighter top half: the button catches the light (a round one would show it as a blot).
  if (size.x > size.y * 1.3f)
    Box(faceNode, "Shine", {0, size.y * 0.2f, -0.05f}, {size.x - radius, size.y * 0.32f}, Color{1, 1, 1, 0.12f},
        size.y * 0.16f);
  // Without a caption no label is made and `label` stays null, as for a button that carries only
  // an icon.
  if (!caption.empty()) {
    b.label = &Text(n, "Caption", {0, 2, 0}, std::move(caption), fontSize, UiPalette::kText, true);
    b.label->SetMaxWidth(size.x - 24);
  }
  b.button = &n.AddComponent<platform::Button>();
  // The tint is aimed at the face's node, not at the whole button with its shadow and caption.
  b.button->SetTintTarget(&faceNode);
  b.button->SetPressedScale(0.95f);
  b.node = &n;
  return b;
}

UiToggle UiKit::MakeTab(Node& parent, const std::string& name, Vec3 position, Vec2 size, std::string caption,
                        float fontSize, Color on, Color off) {
  UiToggle t;
  Node& n = parent.AddChild(name);
  n.SetLocalPosition(position);
  n.AddComponent<platform::BoxCollider2D>().SetSize(size);
  Node& faceNode = n.AddChild("Face");
  faceNode.SetLocalPosition({0, 0, 0.2f});
  // Starts in the `off` colour; the listener below repaints it only when the toggle reports a
  // change.
  t.face = &faceNode.AddComponent<platform::Sprite>(size, off, std::min(size.x, size.y) / 2);
  t.label = &Text(n, "Caption", {0, 0, 0}, std::move(caption), fontSize, UiPalette::kText, true);
  t.toggle = &n.AddComponent<platform::Toggle>();
  t.toggle->SetTintTarget(&faceNode);
  platform::Sprite* face = t.face;
  // Captures the sprite pointer by value, since `t` is a local that is gone after the return. The
  // face must stay under the tab for as long as the toggle can fire.
  t.toggle->onValueChanged.Add([face, on, off](bool isOn) { face->SetColor(isOn ? on : off); });
  t.node = &n;
  return t;
}

Node& UiKit::DiamondIcon(Node& parent, Vec3 position, float size) {
  Node& n = parent.AddChild("Diamond");
  n.SetLocalPosition(position);
  const int rows = RowsFor(size);
  // The body lies at z 0.1 so that the facets, drawn at 0, cover it. Their row counts follow their
  // heights to keep strips about equally tall: at size 70, 20 rows of 2.9 units here and 6 rows of
  // 2.6 for the crown.
  FillShape(n, {{{-0.28f, 0.36f}, {0.28f, 0.36f}, {0.5f, 0.1f}, {0, -0.46f}, {-0.5f, 0.1f}}}, size, rows,
            Color::Rgb(0x2fc6f5), 0.1f);
  // Facets: the crown catches more light than the pavilion.
  FillShape(n, {{{-0.26f, 0.33f}, {0.26f, 0.33f}, {0.44f, 0.11f}, {-0.44f, 0.11f}}}, size, rows / 3,
            Color::Rgb(0x9cecff));
  FillShape(n, {{{-0.1f, 0.09f}, {0.1f, 0.09f}, {0, -0.36f}}}, size, rows / 2, Color::Rgb(0x7fe2ff, 0.8f));
  return n;
}

Node& UiKit::HeartIcon(Node& parent, Vec3 position, float size) {
  Node& n = parent.AddChild("Heart");
  n.SetLocalPosition(position);
  // The lobes are discs made of one sprite each; only the tapering lower part needs strips. Its
  // top edge, at ±0.49, nearly matches the lobes' outer reach of ±0.5, so the sides run on without
  // a step.
  const float r = 0.27f * size;
  Box(n, "Left", {-0.23f * size, 0.14f * size, 0.1f}, {2 * r, 2 * r}, UiPalette::kPink, r);
  Box(n, "Right", {0.23f * size, 0.14f * size, 0.1f}, {2 * r, 2 * r}, UiPalette::kPink, r);
  FillShape(n, {{{-0.49f, 0.1f}, {0.49f, 0.1f}, {0, -0.46f}}}, size, RowsFor(size) * 2 / 3, UiPalette::kPink, 0.1f);
  Box(n, "Shine", {-0.26f * size, 0.22f * size, 0}, {0.14f * size, 0.14f * size}, Color{1, 1, 1, 0.55f},
      0.07f * size);
  return n;
}

Node& UiKit::StarIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("Star");
  n.SetLocalPosition(position);
  Contour star;
  for (int i = 0; i < 10; ++i) {
    // Starts straight up and turns 36 degrees a point, alternating tips and notches.
    float a = std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
    float r = i % 2 == 0 ? 0.52f : 0.22f;
    // A star reaches higher above its centre than below: 0.52 against 0.42. Lowering it by 0.03
    // makes that 0.49 and 0.45, so it looks centred.
    star.push_back({r * std::cos(a), r * std::sin(a) - 0.03f});
  }
  FillShape(n, {star}, size, RowsFor(size), color);
  return n;
}

Node& UiKit::LockIcon(Node& parent, Vec3 position, float size) {
  Node& n = parent.AddChild("Lock");
  n.SetLocalPosition(position);
  const Color metal = Color::Rgb(0xd9d4f5);
  // Two circles in one fill leave a ring. Its lower half goes behind the body, whose top edge is
  // at 0.1, just under the ring's centre, so only the shackle shows.
  FillShape(n, {Circle({0, 0.12f}, 0.3f), Circle({0, 0.12f}, 0.18f)}, size, RowsFor(size) / 2, metal, 0.1f);
  Box(n, "Body", {0, -0.18f * size, 0}, {0.78f * size, 0.56f * size}, metal, 0.1f * size);
  Box(n, "Hole", {0, -0.16f * size, -0.05f}, {0.12f * size, 0.2f * size}, Color::Rgb(0x2a2656), 0.06f * size);
  return n;
}

Node& UiKit::NoteIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("Note");
  n.SetLocalPosition(position);
  FillShape(n, {Circle({-0.16f, -0.3f}, 0.2f)}, size, RowsFor(size) / 3, color);
  // The stem spans -0.3 to 0.46 in height: it starts level with the centre of the head and ends at
  // the top corner of the flag.
  Box(n, "Stem", {0.02f * size, 0.08f * size, 0}, {0.09f * size, 0.76f * size}, color);
  FillShape(n, {{{0.02f, 0.46f}, {0.38f, 0.2f}, {0.38f, 0.04f}, {0.02f, 0.28f}}}, size, RowsFor(size) / 3, color);
  return n;
}

Node& UiKit::GearIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("Gear");
  n.SetLocalPosition(position);
  Contour outline;
  constexpr int kTeeth = 8;
  for (int i = 0; i < kTeeth * 4; ++i) {
    float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / (kTeeth * 4);
    // Four points per tooth, two on the outer radius and two on the inner, with short slopes
    // between them.
    float r = (i % 4 == 0 || i % 4 == 1) ? 0.5f : 0.38f;
    outline.push_back({r * std::cos(a), r * std::sin(a)});
  }
  // The second contour lies inside the first, so the even-odd rule cuts it out as the hub.
  FillShape(n, {outline, Circle({0, 0}, 0.15f, 20)}, size, RowsFor(size), color);
  return n;
}

Node& UiKit::SwordsIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("Swords");
  n.SetLocalPosition(position);
  // The blades are filled in separate calls: in a single one, the even-odd rule would leave a hole
  // where they cross.
  FillShape(n, {Bar({-0.4f, -0.4f}, {0.42f, 0.44f}, 0.12f)}, size, RowsFor(size), color);
  FillShape(n, {Bar({0.4f, -0.4f}, {-0.42f, 0.44f}, 0.12f)}, size, RowsFor(size), color);
  // Cross guards.
  FillShape(n, {Bar({-0.42f, -0.16f}, {-0.16f, -0.42f}, 0.09f)}, size, RowsFor(size) / 2, color);
  FillShape(n, {Bar({0.42f, -0.16f}, {0.16f, -0.42f}, 0.09f)}, size, RowsFor(size) / 2, color);
  return n;
}

Node& UiKit::CrownIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("Crown");
  n.SetLocalPosition(position);
  // One outline for base and spikes. A strip through the spikes, at y 0.2 for instance, crosses it
  // six times and gives three spans.
  FillShape(n, {{{-0.46f, -0.34f}, {0.46f, -0.34f}, {0.5f, 0.34f}, {0.24f, 0.04f}, {0, 0.42f}, {-0.24f, 0.04f},
                 {-0.5f, 0.34f}}},
            size, RowsFor(size), color);
  return n;
}

Node& UiKit::PlayIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("PlayIcon");
  n.SetLocalPosition(position);
  FillShape(n, {{{-0.32f, 0.42f}, {0.44f, 0}, {-0.32f, -0.42f}}}, size, RowsFor(size), color);
  return n;
}

Node& UiKit::CloseIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("CloseIcon");
  n.SetLocalPosition(position);
  // Two fills, as in SwordsIcon, so that the crossing stays solid.
  FillShape(n, {Bar({-0.34f, -0.34f}, {0.34f, 0.34f}, 0.14f)}, size, RowsFor(size), color);
  FillShape(n, {Bar({0.34f, -0.34f}, {-0.34f, 0.34f}, 0.14f)}, size, RowsFor(size), color);
  return n;
}

Node& UiKit::DoorIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("Door");
  n.SetLocalPosition(position);
  // A door ajar with an arrow leaving through it.
  FillShape(n, {{{-0.44f, -0.44f}, {-0.44f, 0.44f}, {0.12f, 0.44f}, {0.12f, 0.22f}, {0.0f, 0.22f}, {0.0f, 0.32f},
                 {-0.32f, 0.32f}, {-0.32f, -0.32f}, {0.0f, -0.32f}, {0.0f, -0.22f}, {0.12f, -0.22f}, {0.12f, -0.44f}}},
            size, RowsFor(size), color);
  // The leaf hangs from the frame's inner left edge and ends at -0.06, short of the arrow, whose
  // shaft starts at 0.02 and leaves through the gap in the frame's right side.
  FillShape(n, {{{-0.32f, 0.32f}, {-0.06f, 0.2f}, {-0.06f, -0.42f}, {-0.32f, -0.32f}}}, size, RowsFor(size), color);
  FillShape(n, {Bar({0.02f, 0}, {0.3f, 0}, 0.12f)}, size, RowsFor(size) / 3, color);
  FillShape(n, {{{0.26f, 0.2f}, {0.48f, 0}, {0.26f, -0.2f}}}, size, RowsFor(size) / 2, color);
  return n;
}

Node& UiKit::GlobeIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("Globe");
  n.SetLocalPosition(position);
  const int rows = RowsFor(size);
  FillShape(n, {Circle({0, 0}, 0.48f, 36), Circle({0, 0}, 0.4f, 36)}, size, rows, color);
  // A separate fill because the meridian reaches 0.44, into the outer ring that begins at 0.4;
  // filled together, the overlap would be cut out.
  FillShape(n, {Ellipse({0, 0}, 0.22f, 0.44f), Ellipse({0, 0}, 0.14f, 0.42f)}, size, rows, color);
  Box(n, "Equator", {0, 0, 0}, {0.84f * size, 0.07f * size}, color);
  Box(n, "North", {0, 0.21f * size, 0}, {0.72f * size, 0.06f * size}, color);
  Box(n, "South", {0, -0.21f * size, 0}, {0.72f * size, 0.06f * size}, color);
  return n;
}

Node& UiKit::BellIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("Bell");
  n.SetLocalPosition(position);
  const int rows = RowsFor(size);
  // Order matters: along the rim, up the right side, over the dome from right to left, then down
  // the left side. The dome's first point repeats the last one here; that edge has no height, so
  // it adds no crossing.
  Contour bell = {{-0.42f, -0.26f}, {0.42f, -0.26f}, {0.3f, -0.12f}, {0.28f, 0.12f}};
  for (int i = 0; i <= 12; ++i) {
    float a = std::numbers::pi_v<float> * static_cast<float>(i) / 12;
    bell.push_back({0.28f * std::cos(a), 0.12f + 0.28f * std::sin(a)});
  }
  bell.push_back({-0.28f, 0.12f});
  bell.push_back({-0.3f, -0.12f});
  FillShape(n, {bell}, size, rows, color);
  // Small parts take a small share of the rows; at the minimum of 8 the clapper gets 2 and the
  // knob on top 1.
  FillShape(n, {Circle({0, -0.36f}, 0.1f, 16)}, size, rows / 4, color);
  FillShape(n, {Circle({0, 0.44f}, 0.06f, 12)}, size, rows / 6, color);
  return n;
}

Node& UiKit::ChevronIcon(Node& parent, Vec3 position, float size, Color color, bool right) {
  Node& n = parent.AddChild("Chevron");
  n.SetLocalPosition(position);
  // Mirrors the x coordinates, so one set of numbers serves both directions.
  const float k = right ? 1.f : -1.f;
  // The arms run 0.02 past the middle line, so they overlap at the point instead of leaving a
  // notch between their square ends.
  FillShape(n, {Bar({-0.16f * k, 0.4f}, {0.2f * k, 0.02f}, 0.16f)}, size, RowsFor(size) / 2, color);
  FillShape(n, {Bar({0.2f * k, -0.02f}, {-0.16f * k, -0.4f}, 0.16f)}, size, RowsFor(size) / 2, color);
  return n;
}

Node& UiKit::SpeakerIcon(Node& parent, Vec3 position, float size, Color color) {
  Node& n = parent.AddChild("Speaker");
  n.SetLocalPosition(position);
  const int rows = RowsFor(size);
  FillShape(n, {{{-0.46f, -0.14f}, {-0.46f, 0.14f}, {-0.26f, 0.14f}, {0.02f, 0.38f}, {0.02f, -0.38f}, {-0.26f, -0.14f}}},
            size, rows, color);
  const float pi = std::numbers::pi_v<float>;
  // Both waves are centred on the cone's mouth and open 45 degrees up and down. They sit at 0.16
  // to 0.25 and 0.33 to 0.42, leaving a gap of 0.08 between them.
  FillShape(n, {Arc({0.02f, 0}, 0.16f, 0.25f, -pi / 4, pi / 4)}, size, rows / 2, color);
  FillShape(n, {Arc({0.02f, 0}, 0.33f, 0.42f, -pi / 4, pi / 4)}, size, rows / 2, color);
  return n;
}

Node& UiKit::Pill(Node& parent, const std::string& name, Vec3 position, Vec2 size, Color fill, std::string caption,
                  float fontSize, Color textColor) {
  Node& n = parent.AddChild(name);
  n.SetLocalPosition(position);
  n.AddComponent<platform::Sprite>(size, fill, size.y / 2);
  // Nearer than the fill, which is on the pill's own node at z 0.
  Text(n, "Caption", {0, 1, -0.5f}, std::move(caption), fontSize, textColor, true);
  return n;
}

platform::Label& UiKit::LocalText(Node& parent, const std::string& name, Vec3 position, const std::string& key,
                                  float fontSize, Color color, bool bold, platform::TextAlign align,
                                  LocalizedLabel::Format format) {
  // The empty text is a placeholder; Localize puts in the real one before this returns.
  platform::Label& label = Text(parent, name, position, "", fontSize, color, bold, align);
  Localize(label, key, std::move(format));
  return label;
}

LocalizedLabel& UiKit::Localize(platform::Label& label, const std::string& key, LocalizedLabel::Format format) {
  // Sits on the label's own node, so the two share a lifetime. Another call for the same label
  // adds a second component, so call it once per label.
  auto& localized = label.node().AddComponent<LocalizedLabel>(label, key, std::move(format));
  // Fills the label at once, so that callers get it with its text in place.
  localized.Refresh();
  return localized;
}

platform::Label& UiKit::PopupMessage(Node& card, float y, const std::string& key, LocalizedLabel::Format format) {
  platform::Label& message = LocalText(card, "lbMessage", {0, y, -1}, key, 46, UiPalette::kTextDim, false,
                                       platform::TextAlign::Center, std::move(format));
  // Leaves 70 units free on each side: a card 880 wide wraps at 740. A node without a sprite of
  // its own gets no limit from here.
  if (const auto* plate = card.GetComponent<platform::Sprite>()) message.SetMaxWidth(plate->size().x - 140);
  return message;
}

UiButton UiKit::MakeLocalButton(Node& parent, const std::string& name, Vec3 position, Vec2 size, Color face,
                                const std::string& key, float fontSize) {
  // The key doubles as the first caption so that a label is made; the next line dereferences it,
  // so the key must not be empty.
  UiButton b = MakeButton(parent, name, position, size, face, key, fontSize);
  Localize(*b.label, key);
  return b;
}

UiSwitch UiKit::MakeSwitch(Node& parent, const std::string& name, Vec3 position) {
  UiSwitch s;
  Node& sw = parent.AddChild(name);
  sw.SetLocalPosition(position);
  sw.AddComponent<platform::BoxCollider2D>().SetSize({200, 96});
  Node& on = sw.AddChild("On");
  on.AddComponent<platform::Sprite>(Vec2{200, 96}, UiPalette::kGreen, 48);
  // The knob's edge comes to 52 + 40 = 92 of the pill's 100, the same 8-unit margin it has above
  // and below. The other look mirrors it.
  Box(on, "Knob", {52, 0, -0.2f}, {80, 80}, UiPalette::kText, 40);
  Node& off = sw.AddChild("Off");
  off.AddComponent<platform::Sprite>(Vec2{200, 96}, Color::Rgb(0x4b3f8f), 48);
  Box(off, "Knob", {-52, 0, -0.2f}, {80, 80}, Color::Rgb(0xa79fd0), 40);
  s.button = &sw.AddComponent<platform::Button>();
  s.button->SetPressedScale(0.95f);
  // Both looks leave here as built; the caller has to hide one to match the value.
  s.node = &sw;
  s.on = &on;
  s.off = &off;
  return s;
}

UiPopup UiKit::PopupFrame(Node& root, Vec2 cardSize, const std::string& titleKey, bool closeButton) {
  UiPopup p;
  // The camera goes under the root, not under Motion, so the scaling below moves the card and not
  // the view.
  ScreenCamera(root, Color{0, 0, 0, 1});
  Node& motion = root.AddChild("Motion");
  auto& anim = motion.AddComponent<platform::Animation>();
  platform::AnimationClip show("Show");
  // The card overshoots full size and settles at 0.22, while its fade is over by 0.14, so the
  // bounce is seen at full opacity. Hiding shrinks and fades together, in 0.14.
  show.Scale("", {{0, Vec2{0.82f, 0.82f}, platform::Ease::OutBack}, {0.22f, Vec2{1, 1}}});
  show.Alpha("", {{0, 0.f}, {0.14f, 1.f}});
  platform::AnimationClip hide("Hide");
  hide.Scale("", {{0, Vec2{1, 1}}, {0.14f, Vec2{0.9f, 0.9f}}});
  hide.Alpha("", {{0, 1.f}, {0.14f, 0.f}});
  anim.AddClip(show);
  anim.AddClip(hide);
  // Keeps the popup moving while game time is slowed or stopped.
  anim.SetUseUnscaledTime(true);
  motion.AddComponent<PopupMotion>();
  p.motion = &motion;

  Node& card = Card(motion, "Card", {0, 0, UiDepth::kCard}, cardSize, kPopupCard, kPopupCorner);
  // The card takes the touches that miss its buttons, so they do not reach the dimmed screen.
  card.AddComponent<platform::BoxCollider2D>().SetSize(cardSize);
  // Lifts the card off the dimmed screen below.
  Box(card, "Shadow", {0, -18, 0.4f}, {cardSize.x + 24, cardSize.y + 24}, UiPalette::kShadow, kPopupCorner + 12);
  p.card = &card;

  Node& badge = card.AddChild("Badge");
  // Centred on the card's top edge, so half of the disc stands out above it. It reaches 84 units
  // down into the card, and the title is placed 150 down to stay clear of it.
  badge.SetLocalPosition({0, cardSize.y / 2, -2});
  badge.AddComponent<platform::Sprite>(Vec2{kBadgeSize, kBadgeSize}, UiPalette::kAccent, kBadgeSize / 2);
  // Sixteen units smaller, which leaves an 8-unit accent ring around the picture.
  Box(badge, "Inner", {0, 0, -0.1f}, {kBadgeSize - 16, kBadgeSize - 16}, Color::Rgb(0x2a2656), kBadgeSize / 2 - 8);
  p.badge = &badge;

  p.title = &LocalText(card, "Title", {0, cardSize.y / 2 - 150, -1}, titleKey, 68, UiPalette::kText, true);
  p.title->SetMaxWidth(cardSize.x - 200);
  Box(card, "TitleLine", {0, cardSize.y / 2 - 212, -1}, {160, 8}, UiPalette::kAccent, 4);
  // Without the button, the pointers in `close` stay null, so callers must know which kind of
  // popup they asked for.
  if (closeButton) {
    // The centre is 64 in from both edges and the button 96 across, so 16 units remain to the
    // card's corner sides. The cross is drawn as an icon in place of a caption.
    p.close = MakeButton(card, "btnClose", {cardSize.x / 2 - 64, cardSize.y / 2 - 64, -2}, {96, 96},
                         Color::Rgb(0x3b2f8a), "");
    CloseIcon(*p.close.node, {0, 0, -0.1f}, 40, UiPalette::kText);
  }
  return p;
}

// Works on strip-drawn icons because each strip is a sprite. The colour replaces alpha too, and an
// icon of several colours, such as DiamondIcon, becomes flat.
void UiKit::SetSpritesColor(Node& node, Color color) {
  std::vector<platform::Sprite*> sprites;
  node.GetComponentsInChildren(sprites, true);
  for (platform::Sprite* s : sprites) s->SetColor(color);
}

platform::TextInput& UiKit::TextField(platform::Node& parent, const std::string& name, Vec3 position, Vec2 size,
                                     const std::string& placeholderKey, float fontSize, int characterLimit) {
  constexpr Color kFace = Color::Rgb(0x15122f);
  constexpr float kInset = 22;
  platform::Node& field = parent.AddChild(name);
  field.SetLocalPosition(position);
  Box(field, "Face", {0, 0, 0.2f}, size, kFace, 22);
  field.AddComponent<platform::BoxCollider2D>().SetSize(size);
  auto& input = field.AddComponent<platform::TextInput>();
  input.SetTintEnabled(false);
  input.SetKeepFocusOnSubmit(false);
  input.SetCharacterLimit(characterLimit);
  platform::Label& text = Text(field, "Text", {-size.x / 2 + kInset, 0, -0.5f}, "", fontSize, UiPalette::kText, false,
                               platform::TextAlign::Left);
  text.SetMaxWidth(size.x - 2 * kInset);
  input.SetTextLabel(&text);
  platform::Label& hint = LocalText(field, "Placeholder", {-size.x / 2 + kInset, 0, -0.5f}, placeholderKey,
                                    fontSize - 2, UiPalette::kTextDim, false, platform::TextAlign::Left);
  Localize(hint, placeholderKey).FitWithin(size.x - 2 * kInset, 18);
  input.SetPlaceholder(&hint.node());
  return input;
}

float UiKit::FitFontSize(const std::string& text, float width, float maxSize, bool bold) {
  // Code points, not bytes: accented titles are common in the catalogue.
  size_t glyphs = 0;
  // In UTF-8 the bytes after the first of a character have the form 10xxxxxx and are skipped, so
  // an accented letter of two bytes counts once.
  for (unsigned char c : text)
    if ((c & 0xc0) != 0x80) ++glyphs;
  // An empty text fits at any size, and the division below needs a count above zero.
  if (glyphs == 0) return maxSize;
  const float advance = bold ? 0.64f : 0.58f;  // of the font size, DejaVu Sans
  // Twenty bold characters in a width of 480 give 480 / (0.64 * 20) = 37.5; a short text is held
  // at `maxSize`.
  return std::min(maxSize, width / (advance * static_cast<float>(glyphs)));
}

std::optional<std::string> UiKit::ShippedPicture(const std::string& resource) {
  const std::filesystem::path folder = platform::Engine::Current().resources().AssetsPath() / "resources";
  // With an error code the check returns false on a file system error instead of throwing. The
  // disk is asked on every call, as nothing is cached.
  std::error_code ec;
  // The name as given wins over the one with ".png". "Banner/7" with only a PNG on disk comes back
  // as "resources/Banner/7.png", relative to the assets folder.
  for (const char* ext : {"", ".png"})
    if (std::filesystem::is_regular_file(folder / (resource + ext), ec)) return "resources/" + resource + ext;
  return std::nullopt;
}

}  // namespace Vellora::KeyRush
