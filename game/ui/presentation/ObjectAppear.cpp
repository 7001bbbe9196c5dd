/*
 * Plays an object's arrival: Awake records the resting position, angle and sprite alpha, and each
 * appear puts the object at its start, waits out the delay and tweens it back to those values.
 * Awake has to come before the first appear, since the targets come from it. Disabling stops both
 * the routines and the tweens, so the next appear starts afresh.
 */
#include "game/ui/presentation/ObjectAppear.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "game/ui/presentation/Countdown.h"

void ObjectAppear::Serialize(Fields& f)
{
    f("appearDelay", appearDelay);
    f("duration", duration);
    f("randomDelay", randomDelay);
    f("fading", fading);
    f("playOnAwake", playOnAwake);
    f("sr", sr);
    f.objects("anims", anims);
    Vec3Field(f, "scaleTarget", scaleTarget);
}

void ObjectAppear::Awake()
{
    if (!sr) sr = GetComponent<SpriteRenderer>();
    const Vec2 p = transform().localPosition();
    originPos = {p.x, p.y, 0};
    originAngles = {0, 0, transform().rotation()};
    if (sr) originAlpha = sr->color.a;
}

void ObjectAppear::OnEnable()
{
    if (playOnAwake) Appear(nullptr, 0);
}

void ObjectAppear::OnDisable()
{
    StopAllRoutines();
    apr = 0;
    for (auto& anim : anims) anim.Stop();
    fade.Kill();
}

void ObjectAppear::Appear(std::function<void()> appearedCallback, float appearedCallbackDelay)
{
    // Activating can trigger OnEnable and with it an appear that has no callback; the StopRoutine
    // below replaces that one with the appear asked for here.
    if (!gameObject().activeInHierarchy()) gameObject().SetActive(true);
    if (!isActiveAndEnabled()) return;
    if (apr) StopRoutine(apr);
    const float delay = randomDelay ? Random::Range(0.0f, appearDelay) : appearDelay;
    apr = StartRoutine(appear(std::move(appearedCallback), appearedCallbackDelay, delay));
}

Routine ObjectAppear::appear(std::function<void()> callback, float callbackDelay, float delay)
{
    if (fading && sr) sr->color.a = 0;
    Transform& tr = transform();
    // Done before the delay, so the object does not sit in its resting place while it waits.
    PlaceAtStart(anims, tr, originPos.xy(), [&tr](Vec2 p) { tr.setLocalPosition(p); });
    co_await RealCountdown(delay);
    onStartEvt.Invoke();
    if (fading && sr) fade = Tween::Fade(*sr, originAlpha, duration).SetEase(Ease::InQuad);
    for (auto& anim : anims) {
        Tween t;
        switch (anim.appearType) {
        case EAppearType::scale:
            tr.setLocalScale(anim.startValue.xy());
            t = Tween::Scale(tr, scaleTarget.xy(), duration);
            break;
        case EAppearType::rotate:
            tr.setLocalRotation(anim.startValue.z);
            t = Tween::Rotate(tr, originAngles.z, duration, RotateMode::Fast);
            break;
        case EAppearType::move: t = Tween::Move(tr, originPos.xy(), duration); break;
        }
        anim.applyAppearEase(t).SetIgnoreTimeScale();
        anim.tweener = t;
    }
    // The motions and the fade share one duration, so a single wait covers them all before the
    // finish event; the callback comes `callbackDelay` later still.
    co_await RealCountdown(duration);
    onFinishEvt.Invoke();
    co_await RealCountdown(callbackDelay);
    if (callback) callback();
}
