/*
 * Plain value types and helpers for positions, colours and rectangles, nearly all usable in
 * constant expressions. They hold no shared state, and operations return new values. Equality
 * compares floats exactly, so results reached by different sums may differ.
 */
#pragma once
// Small value types shared by the scene, cameras and renderers.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec2 xy() const { return {x, y}; }
  constexpr bool operator==(const Vec3&) const = default;
};

// RGBA with components 0..1.
struct Color {
  // A default colour is opaque white, which leaves another colour unchanged when multiplied with
  // it.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  // Takes 0xRRGGBB: 0xFF8000 gives r 1, g 128/255 (about 0.5) and b 0. Bits above the lower 24 are
  // ignored.
  static constexpr Color Rgb(uint32_t rgb, float alpha = 1) {
    return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, alpha};
  }
};

// Axis-aligned rectangle: x, y is the lower-left corner in world units (y grows upwards).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  // All four edges count as inside, so a point on the border of two adjoining rectangles is in
  // both.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
  // Touching is enough: a rectangle from x 0 to 10 overlaps one that starts at x 10 if their
  // heights meet too.
  constexpr bool Overlaps(const Rect& o) const {
    return x <= o.xMax() && o.x <= xMax() && y <= o.yMax() && o.y <= yMax();
  }
  // The corners may come in any order: (5, 1) and (2, 4) give x 2, y 1, width 3 and height 3.
  static Rect FromCorners(Vec2 a, Vec2 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
  }
  constexpr bool operator==(const Rect&) const = default;
};

// t is not clamped: Lerp(0, 10, 1.5) is 15. Use Clamp01 on t first to stay between a and b.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

}  // namespace platform
