/*
 * Brings a UI element in with motion and a fade when it is enabled, and takes it out again on
 * Close. Awake stores the resting position and makes sure there is a CanvasGroup to carry the
 * alpha. The appear and close routines start one tween per entry in `anims` and step the alpha
 * themselves, all on unscaled time. Disabling stops both the routines and the tweens.
 */
#include "game/ui/presentation/UIAppear.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/routine/Time.h"
#include "engine/tween/Ease.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/presentation/Countdown.h"

void UIAppear::Serialize(Fields& f)
{
    f("appearDelay", appearDelay);
    f("duration", duration);
    f("closeDuration", closeDuration);
    f("fading", fading);
    f.objects("anims", anims);
    f("canvasGroup", canvasGroup);
}

void UIAppear::Awake()
{
    // Read before the first appear moves the element; read later, an offset start position would
    // be taken for the resting place.
    const Vec2 p = position();
    originPos = {p.x, p.y, 0};
    if (!canvasGroup) {
        canvasGroup = GetComponent<CanvasGroup>();
        if (!canvasGroup) canvasGroup = gameObject().AddComponent<CanvasGroup>();
    }
}

void UIAppear::OnEnable() { Appear(nullptr, 0); }

void UIAppear::OnDisable()
{
    StopAllRoutines();
    // The tweens run outside the routines, so stopping the routines alone would leave them moving
    // the element.
    killTweens();
}

void UIAppear::Appear(std::function<void()> appearedCallback, float appearedCallbackDelay)
{
    if (!gameObject().activeInHierarchy()) gameObject().SetActive(true);
    if (!isActiveAndEnabled()) return;  // a parent is still inactive
    StartRoutine(appear(std::move(appearedCallback), appearedCallbackDelay));
}

void UIAppear::Close(std::function<void()> onClosedCallback, bool disable, float delay)
{
    // On an inactive element nothing is started, and the callback is not called either.
    if (!gameObject().activeInHierarchy() || !isActiveAndEnabled()) return;
    // An appear still in progress would go on raising the alpha against the close; stopping it
    // also drops its pending callback.
    StopAllRoutines();
    StartRoutine(close(std::move(onClosedCallback), disable, delay));
}

// Samples the ease at 65 points, because an ease may overshoot and carry the scale past both its
// start and 1. From a start of 0.5, an eased value of 1.1 gives 0.5 + 0.5 * 1.1 = 1.05. Following
// the smaller and the larger of the x and y starts covers both axes, and the range includes the
// resting scale 1.
void UIAppear::AppearScaleRange(float& lowest, float& highest) const
{
    lowest = highest = 1;
    for (const AppearAnim& anim : anims) {
        if (anim.appearType != EAppearType::scale) continue;
        const float from = std::min(anim.startValue.x, anim.startValue.y), to = std::max(anim.startValue.x, anim.startValue.y);
        constexpr int samples = 64;
        for (int i = 0; i <= samples; ++i) {
            const float t = static_cast<float>(i) / samples;
            const float e = anim.ease == Ease::Unset ? anim.appearAC.Evaluate(t) : EvaluateEase(anim.ease, t);
            lowest = std::min({lowest, from + (1 - from) * e, to + (1 - to) * e});
            highest = std::max({highest, from + (1 - from) * e, to + (1 - to) * e});
        }
    }
}

void UIAppear::ScaleRangeAbove(const Transform& from, const Transform* top, float& lowest, float& highest)
{
    lowest = highest = 1;
    for (const Transform* t = &from; t; t = t->parent()) {
        if (const UIAppear* appear = t->gameObject().GetComponent<UIAppear>()) {
            float low = 1, high = 1;
            appear->AppearScaleRange(low, high);
            lowest *= low;
            highest *= high;
        }
        // `top` itself is counted. If it is null or not an ancestor, the walk goes on to the root.
        if (t == top) break;
    }
}

Routine UIAppear::appear(std::function<void()> callback, float callbackDelay)
{
    float a = 0;
    setAlpha(0);
    // Every appear starts from the resting place, so a close without deactivation does not drift.
    Transform& tr = transform();
    PlaceAtStart(anims, tr, originPos.xy(), [this](Vec2 p) { setPosition(p); });
    co_await RealCountdown(appearDelay);
    onStartEvt.Invoke();
    for (auto& anim : anims) {
        Tween t;
        switch (anim.appearType) {
        case EAppearType::scale:
            tr.setLocalScale(anim.startValue.xy());
            t = Tween::Scale(tr, {1, 1}, duration);
            break;
        case EAppearType::rotate:
            tr.setLocalRotation(anim.startValue.z);
            t = Tween::Rotate(tr, 0, duration, anim.rotateMode);
            break;
        case EAppearType::move: t = moveTo(originPos.xy(), duration); break;
        }
        anim.applyAppearEase(t).SetIgnoreTimeScale();
        anim.tweener = t;
    }
    // Without fading the element becomes opaque as the motion starts, and the loop below only
    // keeps the time.
    if (!fading) a = 1;
    setAlpha(a);
    // A fade reaches full opacity at half the motion.
    for (float t = duration; t > countdownEpsilon; co_await NextFrame()) {
        // A duration of 0.5 gives 4 per second, so full opacity after 0.25 s. A zero duration
        // never enters the loop, so the division is not reached.
        a = Mathf::MoveTowards(a, 1, 2 / duration * Time::unscaledDeltaTime());
        setAlpha(a);
        t -= Time::unscaledDeltaTime();
    }
    setAlpha(1);
    onFinishEvt.Invoke();
    co_await RealCountdown(callbackDelay);
    if (callback) callback();
}

Routine UIAppear::close(std::function<void()> callback, bool disable, float delay)
{
    co_await RealCountdown(delay);
    Transform& tr = transform();
    for (auto& anim : anims) {
        Tween t;
        switch (anim.appearType) {
        case EAppearType::scale: t = Tween::Scale(tr, anim.startValue.xy(), closeDuration); break;
        case EAppearType::rotate: t = Tween::Rotate(tr, anim.startValue.z, closeDuration, RotateMode::Fast); break;
        // The move ends at the resting place plus the start offset: rest (100, 50) and startValue
        // (0, -200) end at (100, -150).
        case EAppearType::move: t = moveTo(originPos.xy() + anim.startValue.xy(), closeDuration); break;
        }
        t.SetEase(anim.closeEase).SetIgnoreTimeScale();
        anim.tweener = t;
    }
    // Starting from the present alpha avoids a jump when the close interrupts an appear; from 0.5
    // it reaches 0 in half of closeDuration.
    float a = alpha();
    for (float t = fading ? closeDuration : 0; t > countdownEpsilon; co_await NextFrame()) {
        a = Mathf::MoveTowards(a, 0, 1 / closeDuration * Time::unscaledDeltaTime());
        setAlpha(a);
        t -= Time::unscaledDeltaTime();
    }
    setAlpha(0);
    // Deactivating ends this routine; keep what is needed after it on the stack.
    auto done = std::move(callback);
    if (disable) gameObject().SetActive(false);
    if (done) done();
}

// This, setPosition and moveTo have to choose between anchored and local position in the same way,
// because the place read here is the one the others return the element to.
Vec2 UIAppear::position() const
{
    if (const auto* rt = GetComponent<RectTransform>()) return rt->anchoredPosition;
    return transform().localPosition();
}

void UIAppear::setPosition(Vec2 p)
{
    if (auto* rt = GetComponent<RectTransform>()) rt->anchoredPosition = p;
    else transform().setLocalPosition(p);
}

Tween UIAppear::moveTo(Vec2 p, float seconds)
{
    if (auto* rt = GetComponent<RectTransform>()) return Tween::MoveAnchored(*rt, p, seconds);
    return Tween::Move(transform(), p, seconds);
}

void UIAppear::setAlpha(float a)
{
    if (CanvasGroup* g = canvasGroup.get()) g->alpha = a;
}

// Without a CanvasGroup the element counts as opaque.
float UIAppear::alpha() const { return canvasGroup ? canvasGroup->alpha : 1.0f; }

void UIAppear::killTweens()
{
    for (auto& anim : anims) anim.Stop();
}
