#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

class Fields;

// A value of three components as a designer gives it: scale (x, y), Euler angles (z is the 2D
// rotation) or a move offset (x, y). Templates write [x, y] or [x, y, z].
struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec2 xy() const { return {x, y}; }
};
void Vec3Field(Fields& f, const char* name, Vec3& v);

// Which transform property an appear animation drives.
enum class EAppearType { scale = 0, move = 1, rotate = 2 };

// One configured tween of an appear or close animation.
struct AppearAnim {
    EAppearType appearType = EAppearType::scale;
    Ease ease = Ease::OutBack;       // Unset: use appearAC
    Ease closeEase = Ease::InBack;   // used for every close
    AnimationCurve appearAC;
    Vec3 startValue{0, 0, 1};
    RotateMode rotateMode = RotateMode::Fast;
    Tween tweener;  // the tween last started for this record

    void Serialize(Fields& f);
    // Kills the tween without completing it.
    void Stop() { tweener.Kill(); }
    // The appear tween's easing: `ease`, or the curve when `ease` is unset.
    Tween& applyAppearEase(Tween& t) const;
};

class Transform;
// Puts every record's property at its start value: scale and rotation on `tr`, a move at `origin`
// shifted by the start value, through `setPosition` (anchored or local position).
void PlaceAtStart(const std::vector<AppearAnim>& anims, Transform& tr, Vec2 origin, const std::function<void(Vec2)>& setPosition);
