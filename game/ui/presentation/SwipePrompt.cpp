/*
 * Drives a looping hand-swipe hint across the rope. Update compares wanted() with `showing` each
 * frame and acts only when they differ: show works out the stroke in canvas units and starts the
 * swiping routine, and hide stops it and fades the hint out. When show finds no rope, camera or
 * stroke it leaves `showing` false, so Update tries again on the next frame.
 */
#include "game/ui/presentation/SwipePrompt.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/routine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/GamePlay.h"
#include "game/flow/Level.h"
#include "game/rope/Rope.h"
#include "game/rope/RopeStroke.h"
#include "game/ui/presentation/Countdown.h"

void SwipePrompt::Serialize(Fields& f)
{
    f("levelIndex", levelIndex);
    f("hand", hand);
    f("trail", trail);
    f("canvasGroup", canvasGroup);
    f("strokeSeconds", strokeSeconds);
    f("minLength", minLength);
}

void SwipePrompt::Awake()
{
    if (!canvasGroup) canvasGroup = GetComponent<CanvasGroup>();
    if (canvasGroup) canvasGroup->alpha = 0;
}

void SwipePrompt::OnDisable() { hide(); }

bool SwipePrompt::wanted() const
{
    const GamePlay* g = GamePlay::instance();
    if (!g || !g->isPlaying() || g->playingLevelId() != levelIndex) return false;
    const Level* level = g->playingLevel();
    return level && !level->cutted();
}

void SwipePrompt::Update()
{
    const bool want = wanted();
    if (want && !showing) show();
    else if (!want && showing) hide();
}

void SwipePrompt::show()
{
    const GamePlay* g = GamePlay::instance();
    Camera* cam = Camera::main();
    Rope* rope = g && g->playingLevel() ? g->playingLevel()->gameObject().GetComponentInChildren<Rope>() : nullptr;
    if (!rope || !cam) return;
    const auto stroke = StrokeAcrossRope(rope->gameObject().name);
    if (!stroke) return;
    // World to canvas units: screen pixels (y down) over the canvas scale, y up from the top-left.
    const float k = Canvas::scaleFactor();
    // At a canvas scale of 2, the screen pixel (400, 300) becomes (200, -150).
    const auto toCanvas = [&](Vec2 world) {
        const Vec2 s = cam->WorldToScreenPoint(world);
        return Vec2{s.x / k, -s.y / k};
    };
    Vec2 from = toCanvas(stroke->first), to = toCanvas(stroke->second);
    // Always left to right, and long enough to read as a swipe.
    if (from.x > to.x) std::swap(from, to);
    const Vec2 mid = (from + to) / 2;
    Vec2 dir = (to - from).normalized();
    // When both ends fall on one point there is no direction to follow, so the stroke is drawn
    // horizontally.
    if (dir == Vec2{}) dir = {1, 0};
    // The stroke is lengthened evenly about its middle: 300 units with a minLength of 420 gives a
    // half of 210 on either side.
    const float half = std::max((to - from).magnitude(), minLength) / 2;
    showing = true;
    if (canvasGroup) fade = Tween::Fade(*canvasGroup, 1, 0.3f).SetIgnoreTimeScale();
    routine = StartRoutine(swiping(mid - dir * half, mid + dir * half));
}

void SwipePrompt::hide()
{
    showing = false;
    if (routine) StopRoutine(routine);
    routine = 0;
    // Ends a fade-in that may still be running, so that it does not work against the fade-out on
    // the same alpha.
    fade.Kill();
    // A component that is being disabled gets its alpha set to 0 directly instead of a fade.
    if (isActiveAndEnabled() && canvasGroup) fade = Tween::Fade(*canvasGroup, 0, 0.2f).SetIgnoreTimeScale();
    else if (canvasGroup) canvasGroup->alpha = 0;
}

Routine SwipePrompt::swiping(Vec2 from, Vec2 to)
{
    const float length = (to - from).magnitude();
    const float degrees = std::atan2(to.y - from.y, to.x - from.x) * Mathf::Rad2Deg;
    // The loop has no exit of its own and runs until hide stops the routine. Each pass first puts
    // hand and trail back at the start.
    for (;;) {
        if (trail) {
            trail->anchoredPosition = from;
            // The trail has its full length from the beginning and grows by its x scale going from
            // 0 to 1; the pivot at its left end keeps the start in place.
            trail->sizeDelta = {length, trail->sizeDelta.y};
            trail->transform().setLocalRotation(degrees);
            trail->transform().setLocalScale({0, 1});
            if (auto* image = trail->GetComponent<Image>()) image->color.a = 1;
        }
        if (hand) {
            hand->anchoredPosition = from;
            hand->transform().setLocalScale({1.15f, 1.15f});
            // Press: the hand comes down onto the screen...
            Tween::Scale(hand->transform(), {1, 1}, 0.2f).SetEase(Ease::OutQuad).SetIgnoreTimeScale();
        }
        // Slightly longer than the 0.2 s press, so the hand has settled before it drags.
        co_await RealCountdown(0.25f);
        // ...drags across the rope...
        if (hand) Tween::MoveAnchored(*hand, to, strokeSeconds).SetEase(Ease::InOutSine).SetIgnoreTimeScale();
        if (trail) Tween::Scale(trail->transform(), {1, 1}, strokeSeconds).SetEase(Ease::InOutSine).SetIgnoreTimeScale();
        co_await RealCountdown(strokeSeconds);
        // ...and lifts off, and the trail fades.
        if (hand) Tween::Scale(hand->transform(), {1.15f, 1.15f}, 0.2f).SetEase(Ease::InQuad).SetIgnoreTimeScale();
        if (trail)
            if (auto* image = trail->GetComponent<Image>()) Tween::Fade(*image, 0, 0.5f).SetIgnoreTimeScale();
        // Covers the 0.5 s trail fade and leaves a 0.2 s pause. With strokeSeconds at 0.9 a whole
        // pass takes 0.25 + 0.9 + 0.7 = 1.85 s.
        co_await RealCountdown(0.7f);
    }
}
