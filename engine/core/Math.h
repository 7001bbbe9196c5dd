/*
 * Supplies the vectors, colours, rectangles and scalar helpers used for geometry and blending.
 * They are plain values without range checks; arithmetic returns new values, and the compound
 * operators change the left side in place. Interpolation differs by type: Mathf::Lerp clamps t to
 * 0..1, while the Vec2, Color and LerpUnclamped forms extrapolate.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

// Small value types shared by the whole engine.
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    float sqrMagnitude() const { return x * x + y * y; }
    // Vectors of length 1e-6 or less give zero instead of a division by almost nothing, so callers
    // cannot count on a result of length 1.
    Vec2 normalized() const { float m = magnitude(); return m > 1e-6f ? Vec2{x / m, y / m} : Vec2{}; }
    static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    // Positive when b lies counter-clockwise of a with y up: (1, 0) and (0, 1) give 1.
    static float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).magnitude(); }
    static Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};
inline Vec2 operator*(float s, Vec2 v) { return v * s; }

// Linear RGBA in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    static Color Lerp(Color x, Color y, float t)
    {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// An axis-aligned rectangle; y grows downward when it describes screen pixels.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    // The edges at x and y count, the far ones do not, so rectangles side by side do not both
    // claim a shared edge: with x = 0 and w = 10, 0 is inside and 10 is not.
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Vec2 center() const { return {x + w / 2, y + h / 2}; }
};

namespace Mathf {
constexpr float PI = 3.14159265358979f;
constexpr float Deg2Rad = PI / 180.0f;
constexpr float Rad2Deg = 180.0f / PI;
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float MoveTowards(float current, float target, float maxDelta)
{
    // Lands exactly on the target rather than stepping past it: from 9.5 towards 10 by 1 returns
    // 10.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Turns v counter-clockwise by degrees about the origin.
inline Vec2 Rotate(Vec2 v, float degrees)
{
    const float r = degrees * Deg2Rad;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace Mathf
