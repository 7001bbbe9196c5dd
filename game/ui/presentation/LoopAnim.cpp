#include "game/ui/presentation/LoopAnim.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/ui/presentation/Countdown.h"
#include "game/ui/presentation/UIAppear.h"

void LoopAnim::Serialize(Fields& f)
{
    delayGiven = delayGiven || f.has("delay");
    originGiven = originGiven || f.has("originSize");
    f("delay", delay);
    Vec3Field(f, "originSize", originSize);
    f("toRatio", toRatio);
    f("startDuration", startDuration);
    f("endDuration", endDuration);
    EaseField(f, "startEase", startEase);
    EaseField(f, "endEase", endEase);
    f.object("startAC", startAC);
    f.object("endAC", endAC);
    f("loopX", loopX);
    f("loopY", loopY);
    // Unless given, the rest size is the scale the object is placed with, read before any hook can
    // have moved it (an appear animation starts from its own start scale).
    if (!originGiven) {
        const Vec2 s = transform().localScale();
        originSize = {s.x, s.y, 1};
    }
}

void LoopAnim::Awake()
{
    // What an editor would fill in: a start once the appear has ended.
    if (!delayGiven)
        if (const auto* appear = GetComponent<UIAppear>()) delay = appear->appearDelay + appear->duration;
}

void LoopAnim::OnEnable() { StartRoutine(playScale()); }

void LoopAnim::OnDisable() { tweener.Kill(); }

Routine LoopAnim::playScale()
{
    toSize.x = loopX ? originSize.x * toRatio : originSize.x;
    toSize.y = loopY ? originSize.y * toRatio : originSize.y;
    co_await GameCountdown(delay);
    transform().setLocalScale(originSize.xy());
    const float period = startDuration + endDuration;
    if (period <= 0) co_return;
    // One tween over the whole grow-and-shrink cycle, looped for ever, so nothing is made per pass.
    // It runs the seconds into the cycle; each half eases on its own.
    tweener = Tween::Value(*this, 0, period, period, [this](float seconds) { pulseAt(seconds); });
    tweener.SetEase(Ease::Linear).SetLoops(-1);
}

void LoopAnim::pulseAt(float seconds)
{
    const bool growing = seconds < startDuration;
    float p = 1;
    if (growing) p = halfEased(startEase, startAC, seconds / startDuration);
    else if (endDuration > 0) p = halfEased(endEase, endAC, (seconds - startDuration) / endDuration);
    const Vec2 from = growing ? originSize.xy() : toSize.xy();
    const Vec2 to = growing ? toSize.xy() : originSize.xy();
    transform().setLocalScale(from + (to - from) * p);
}

float LoopAnim::halfEased(Ease ease, const AnimationCurve& curve, float t)
{
    return ease == Ease::Unset ? curve.Evaluate(t) : EvaluateEase(ease, t);
}
