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
    Transform& tr = transform();
    tr.setLocalScale(originSize.xy());
    for (;;) {
        tweener = Tween::Scale(tr, toSize.xy(), startDuration);
        if (startEase == Ease::Unset) tweener.SetEase(startAC);
        else tweener.SetEase(startEase);
        while (tweener.IsActive()) co_await NextFrame();
        tweener = Tween::Scale(tr, originSize.xy(), endDuration);
        if (endEase == Ease::Unset) tweener.SetEase(endAC);
        else tweener.SetEase(endEase);
        while (tweener.IsActive()) co_await NextFrame();
    }
}
