#pragma once
#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

class CanvasGroup;
class Graphic;
class Object;
class RectTransform;
class SpriteRenderer;
class Transform;

// How a rotation tween travels to its goal angle (degrees, counter-clockwise).
enum class RotateMode {
    Fast = 0,           // the shortest way, never more than 180 degrees
    FastBeyond360 = 1,  // straight to the goal value, so 720 turns twice
    WorldAxisAdd = 2,   // the goal is added to the current angle (the same as LocalAxisAdd in 2D)
    LocalAxisAdd = 3,
};

// What a looping tween does at the end of each pass.
enum class LoopType { Restart = 0, Yoyo = 1 };

namespace detail {
struct TweenState;
}

// A handle to one tween. Copies share the tween; an empty handle ignores every call.
//
//   Tween t = Tween::Scale(transform(), {1.1f, 1.1f}, 0.25f).SetEase(Ease::OutBack).SetIgnoreTimeScale(true);
//   t.OnComplete([this] { ... });   // runs once, when the tween reaches its end
//   t.Kill();                       // stop where it stands, no callback
//   t.Kill(true);                   // jump to the end and run the callback
//
// Tweens advance once a frame after LateUpdate and before drawing, on game time unless set to real
// (unscaled) time. A tween created during a frame starts moving from the next frame, so a tween of
// d seconds at 60 frames a second ends in the frame 60·d frames later. The start value is taken when
// the tween starts moving (after its delay). Set the options in the frame the tween is made.
//
// A tween holds its target weakly: once the target (or the object given to SetLink) is destroyed the
// tween ends quietly, without running its callback. Several tweens on one property: the one made
// last wins each frame.
class Tween {
public:
    Tween() = default;

    // The local scale (x, y) of a transform.
    static Tween Scale(Transform& target, Vec2 to, float durationSeconds);
    // The local position of a transform (world objects).
    static Tween Move(Transform& target, Vec2 to, float durationSeconds);
    // The anchored position of a UI rectangle (reference pixels, y up).
    static Tween MoveAnchored(RectTransform& target, Vec2 to, float durationSeconds);
    // The local rotation of a transform, in degrees.
    static Tween Rotate(Transform& target, float toDegrees, float durationSeconds, RotateMode mode = RotateMode::Fast);
    // The alpha of an image or text, of a canvas group, or of a sprite's colour.
    static Tween Fade(Graphic& target, float toAlpha, float durationSeconds);
    static Tween Fade(CanvasGroup& target, float toAlpha, float durationSeconds);
    static Tween Fade(SpriteRenderer& target, float toAlpha, float durationSeconds);
    // Any number: `apply` receives the eased value each frame while `target` lives.
    static Tween Value(Object& target, float from, float to, float durationSeconds, std::function<void(float)> apply);

    // Options (chainable).
    Tween& SetEase(Ease ease);
    // A custom curve of normalised time; the tween follows curve(t) from 0 to 1.
    Tween& SetEase(const AnimationCurve& curve);
    Tween& SetDelay(float seconds);
    // `loops` passes in all (-1: for ever); Yoyo runs every second pass backwards.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Real (unscaled) time: keeps moving while the game's time scale is 0.
    Tween& SetIgnoreTimeScale(bool ignore = true);
    // Also end quietly once `owner` is destroyed (the component whose callback the tween runs).
    Tween& SetLink(Object& owner);
    Tween& OnComplete(std::function<void()> callback);

    // Stops the tween. With `complete` it first jumps to its end value and runs its callback.
    void Kill(bool complete = false);
    // Neither finished nor killed (waiting out its delay counts as active).
    [[nodiscard]] bool IsActive() const;
    // Reached its end (by running or by Kill(true)).
    [[nodiscard]] bool IsComplete() const;
    // Seconds moved so far, delay not counted.
    [[nodiscard]] float Elapsed() const;
    explicit operator bool() const { return IsActive(); }

    // Every tween on `target`, stopped as Kill(complete) would; returns how many there were.
    static int KillAll(const Object& target, bool complete = false);
    // Tweens not yet finished or killed, in all.
    static int ActiveCount();

private:
    explicit Tween(std::shared_ptr<detail::TweenState> s) : state(std::move(s)) {}
    std::shared_ptr<detail::TweenState> state;
};
