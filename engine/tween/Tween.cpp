/*
 * Moves properties of engine objects over time. Each maker wraps its target in a closure that
 * first records the start value and then writes eased values, and puts it in a state shared by the
 * returned handle and one global list. An engine system in the Tween phase walks that list once a
 * frame, spending the delay first, then starting the movement, then driving it until the last pass
 * is over. A state leaves Active by completing or by being killed, and the walk drops ended states
 * after its last step. Setters and callbacks run user code in mid-walk, so tweens may be made,
 * killed or lose their targets there.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace detail {
struct TweenState {
    enum class Status { Active, Completed, Killed };
    Status status = Status::Active;
    Ref<Object> target, link;
    // Tells a tween that was given no link from one whose linked object is gone; the reference
    // alone is empty in both cases.
    bool linked = false;
    // Called with begin = true once, when the tween starts moving (takes the start value), then with
    // the eased progress each frame. Returns false once the target is gone.
    std::function<bool(bool begin, float progress)> drive;
    float duration = 0;
    double delay = 0;
    double elapsed = 0;  // double: sums of many frame times must land on the duration
    Ease ease = Ease::OutQuad;
    AnimationCurve curve;
    bool useCurve = false;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool begun = false;
    std::int64_t createdFrame = 0;
    std::function<void()> onComplete;

    bool alive() const { return target && (!linked || link); }
    float eased(float t) const { return useCurve ? curve.Evaluate(t) : EvaluateEase(ease, t); }
    // Progress at `elapsed` seconds of movement, loops and yoyo included.
    float progressAt(float seconds) const
    {
        // A zero duration has no passes to divide into, so it sits at the end value.
        if (duration <= 0) return finalProgress();
        const float passes = seconds / duration;
        int pass = static_cast<int>(std::floor(passes));
        float t = passes - static_cast<float>(pass);
        // The caller narrows elapsed to float, which can round up to the very end; this keeps t at
        // the end of the last pass instead of the start of one too many.
        if (loops >= 0 && pass >= loops) {
            pass = loops - 1;
            t = 1;
        }
        // With a duration of 1, 1.25 seconds is pass 1 with t = 0.25, which Yoyo turns into 0.75.
        if (loopType == LoopType::Yoyo && pass % 2 == 1) t = 1 - t;
        return eased(t);
    }
    float finalProgress() const
    {
        // An even number of Yoyo passes ends where it began: 2 passes go out and back, so the
        // final progress is that of t = 0. An endless tween has no last pass and counts as ending
        // forwards.
        const bool backwards = loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0;
        return eased(backwards ? 0.0f : 1.0f);
    }
};
}  // namespace detail

using detail::TweenState;

namespace {
struct TweenRunner {
    std::vector<std::shared_ptr<TweenState>> active;
    int systemId = 0;
};
TweenRunner& runner()
{
    static TweenRunner r;
    return r;
}

// Ends a tween whose target or link is gone, dropping the callback and whatever it captured. True
// means the state is now Killed and must not be driven.
bool finishQuietlyIfDead(TweenState& s)
{
    if (s.alive()) return false;
    s.status = TweenState::Status::Killed;
    s.onComplete = nullptr;
    return true;
}

void complete(TweenState& s)
{
    // The status changes before the callback runs, so the callback sees a completed tween and a
    // Kill from inside it does nothing.
    s.status = TweenState::Status::Completed;
    auto callback = std::move(s.onComplete);
    s.onComplete = nullptr;
    // The target may have died inside the last drive (a destroying setter): no callback then.
    if (callback && s.alive()) callback();
}

void advance(TweenState& s)
{
    if (s.status != TweenState::Status::Active) return;
    if (finishQuietlyIfDead(s)) return;
    if (s.createdFrame == Time::frameCount()) return;  // made this frame: moves from the next one
    const float dt = s.unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
    // The wait ends within a microsecond of 0 to absorb rounding in the summed frame times. A
    // delay of 0.1 with frames of 0.04 stands at -0.02 after three, so movement starts with 0.02
    // already elapsed.
    if (s.delay > 0) {
        s.delay -= dt;
        if (s.delay > 1e-6) return;
        s.elapsed = std::max(0.0, -s.delay);  // the overshoot of the wait counts as movement
        s.delay = 0;
    } else {
        s.elapsed += dt;
    }
    // The start value is read here, after the wait, so changes made to the property during the
    // delay count. The first write follows in the same frame.
    if (!s.begun) {
        s.begun = true;
        if (!s.drive(true, 0)) {
            finishQuietlyIfDead(s);
            return;
        }
    }
    // Within a microsecond counts as arrived, so 30 frames of 1/60 s end a half-second tween.
    const bool done = s.loops >= 0 && s.elapsed >= static_cast<double>(s.duration) * s.loops - 1e-6;
    // The last step uses the exact final progress, so leftover frame time does not show in the end
    // value. False means the target is gone, possibly destroyed by the value function itself.
    if (!s.drive(false, done ? s.finalProgress() : s.progressAt(static_cast<float>(s.elapsed)))) {
        s.status = TweenState::Status::Killed;
        s.onComplete = nullptr;
        return;
    }
    if (done) complete(s);
}

// Walks by index and rereads the size, because a push_back during the pass may reallocate the
// list. The local shared_ptr keeps the state alive while it runs, and erasing waits until the end
// so that indexes stay valid.
void runAll()
{
    TweenRunner& r = runner();
    // Tweens made by callbacks during the pass are appended and wait for the next frame.
    for (std::size_t i = 0; i < r.active.size(); ++i) {
        std::shared_ptr<TweenState> s = r.active[i];
        advance(*s);
    }
    std::erase_if(r.active, [](const auto& s) { return s->status != TweenState::Status::Active; });
}

// Registers the per-frame walk for the first tween, and again when the engine no longer has the
// system. Handles kept from before such a reset then report inactive.
void ensureRunning()
{
    TweenRunner& r = runner();
    Engine& engine = Engine::Get();
    if (r.systemId != 0 && engine.HasSystem(r.systemId)) return;
    // The engine was reset: what was left belonged to the old scenes.
    for (auto& s : r.active) s->status = TweenState::Status::Killed;
    r.active.clear();
    r.systemId = engine.AddSystem(FramePhase::Tween, runAll);
}

// Signed turn from one angle to the other, within -180..180. From 350 to 10 the remainder is -340,
// which becomes +20.
float shortestDelta(float from, float to)
{
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// Not clamped: p goes outside 0..1 for Back and Elastic, and the result overshoots with it.
Vec2 lerp(Vec2 a, Vec2 b, float p) { return a + (b - a) * p; }
}  // namespace

namespace {
std::shared_ptr<TweenState> newState(Object& target, float duration, std::function<bool(bool, float)> drive)
{
    // Must come before the push below, since it may clear the list.
    ensureRunning();
    auto s = std::make_shared<TweenState>();
    s->target = &target;
    s->duration = std::max(0.0f, duration);
    s->drive = std::move(drive);
    s->createdFrame = Time::frameCount();
    runner().active.push_back(s);
    return s;
}

// A tween of one Vec2 property read and written through `get`/`set` on a weakly held target.
template <class T, class Get, class Set>
std::shared_ptr<TweenState> vecTween(T& target, Vec2 to, float duration, Get get, Set set)
{
    // The closure keeps its own typed reference, because the state holds the target as a plain
    // Object. It is mutable so that the start value read on the begin call lasts to the later
    // ones.
    Ref<T> ref(&target);
    return newState(target, duration, [ref, to, from = Vec2{}, get, set](bool begin, float p) mutable {
        T* t = ref.get();
        if (!t) return false;
        if (begin) from = get(*t);
        else set(*t, lerp(from, to, p));
        return true;
    });
}

template <class T, class Get, class Set>
std::shared_ptr<TweenState> alphaTween(T& target, float to, float duration, Get get, Set set)
{
    Ref<T> ref(&target);
    return newState(target, duration, [ref, to, from = 0.0f, get, set](bool begin, float p) mutable {
        T* t = ref.get();
        if (!t) return false;
        // Unlike the Vec2 tweens, the result is clamped: an overshoot to progress 1.09 on the way
        // to alpha 1 still writes 1.
        if (begin) from = get(*t);
        else set(*t, Mathf::Clamp01(Mathf::LerpUnclamped(from, to, p)));
        return true;
    });
}
}  // namespace

Tween Tween::Scale(Transform& target, Vec2 to, float duration)
{
    return Tween(vecTween(target, to, duration, [](Transform& t) { return t.localScale(); },
                          [](Transform& t, Vec2 v) { t.setLocalScale(v); }));
}

Tween Tween::Move(Transform& target, Vec2 to, float duration)
{
    return Tween(vecTween(target, to, duration, [](Transform& t) { return t.localPosition(); },
                          [](Transform& t, Vec2 v) { t.setLocalPosition(v); }));
}

Tween Tween::MoveAnchored(RectTransform& target, Vec2 to, float duration)
{
    return Tween(vecTween(target, to, duration, [](RectTransform& t) { return t.anchoredPosition; },
                          [](RectTransform& t, Vec2 v) { t.anchoredPosition = v; }));
}

Tween Tween::Rotate(Transform& target, float toDegrees, float duration, RotateMode mode)
{
    Ref<Transform> ref(&target);
    return Tween(newState(target, duration, [ref, toDegrees, mode, from = 0.0f, end = 0.0f](bool begin, float p) mutable {
        Transform* t = ref.get();
        if (!t) return false;
        // The goal is fixed once the starting angle is known, since three of the modes depend on
        // it. From 350 with 10 given, Fast ends at 370, FastBeyond360 turns back to 10, and the
        // two Add modes end at 360.
        if (begin) {
            from = t->localRotation();
            switch (mode) {
            case RotateMode::Fast: end = from + shortestDelta(from, toDegrees); break;
            case RotateMode::FastBeyond360: end = toDegrees; break;
            case RotateMode::WorldAxisAdd:
            case RotateMode::LocalAxisAdd: end = from + toDegrees; break;
            }
        } else {
            t->setLocalRotation(Mathf::LerpUnclamped(from, end, p));
        }
        return true;
    }));
}

Tween Tween::Fade(Graphic& target, float toAlpha, float duration)
{
    // Writes the alpha channel alone, so colour changes made elsewhere during the fade are kept.
    return Tween(alphaTween(target, toAlpha, duration, [](Graphic& g) { return g.color.a; },
                            [](Graphic& g, float a) { g.color.a = a; }));
}

Tween Tween::Fade(CanvasGroup& target, float toAlpha, float duration)
{
    return Tween(alphaTween(target, toAlpha, duration, [](CanvasGroup& g) { return g.alpha; },
                            [](CanvasGroup& g, float a) { g.alpha = a; }));
}

Tween Tween::Fade(SpriteRenderer& target, float toAlpha, float duration)
{
    return Tween(alphaTween(target, toAlpha, duration, [](SpriteRenderer& r) { return r.color.a; },
                            [](SpriteRenderer& r, float a) { r.color.a = a; }));
}

Tween Tween::Value(Object& target, float from, float to, float duration, std::function<void(float)> apply)
{
    Ref<Object> ref(&target);
    return Tween(newState(target, duration, [ref, from, to, apply = std::move(apply)](bool begin, float p) {
        if (!ref) return false;
        // The start is given by the caller, so the begin call has nothing to read and does not
        // call the function.
        if (!begin) apply(Mathf::LerpUnclamped(from, to, p));
        return bool(ref);  // `apply` may have destroyed the target
    }));
}

Tween& Tween::SetEase(Ease ease)
{
    if (state) {
        // The named ease and the curve are stored side by side; the flag makes the latest SetEase
        // call win.
        state->ease = ease;
        state->useCurve = false;
    }
    return *this;
}

Tween& Tween::SetEase(const AnimationCurve& curve)
{
    if (state) {
        state->curve = curve;
        state->useCurve = true;
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds)
{
    if (state) state->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type)
{
    if (state) {
        // Any negative count becomes -1, endless, and 0 is raised to a single pass.
        state->loops = loops < 0 ? -1 : std::max(1, loops);
        state->loopType = type;
    }
    return *this;
}

Tween& Tween::SetIgnoreTimeScale(bool ignore)
{
    if (state) state->unscaled = ignore;
    return *this;
}

Tween& Tween::SetLink(Object& owner)
{
    if (state) {
        state->link = &owner;
        state->linked = true;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback)
{
    // Replaces an earlier callback. On an ended tween it is ignored, as nothing would run it.
    if (state && state->status == TweenState::Status::Active) state->onComplete = std::move(callback);
    return *this;
}

void Tween::Kill(bool completeIt)
{
    if (!state || state->status != TweenState::Status::Active) return;
    // With completion asked for, a tween whose target or link is gone is still killed without its
    // callback.
    if (!completeIt || finishQuietlyIfDead(*state)) {
        state->status = TweenState::Status::Killed;
        state->onComplete = nullptr;
        return;
    }
    // Keep the state alive through the callback, which may drop the last handle.
    std::shared_ptr<TweenState> s = state;
    // A tween still waiting has not read its start value. It is read before the jump because an
    // even Yoyo count ends on that value.
    if (!s->begun) {
        s->begun = true;
        if (!s->drive(true, 0)) {
            finishQuietlyIfDead(*s);
            return;
        }
    }
    if (!s->drive(false, s->finalProgress())) {
        s->status = TweenState::Status::Killed;
        s->onComplete = nullptr;
        return;
    }
    complete(*s);
}

// Also false for a tween whose target has died but which the walk has not yet marked as killed.
bool Tween::IsActive() const { return state && state->status == TweenState::Status::Active && state->alive(); }
bool Tween::IsComplete() const { return state && state->status == TweenState::Status::Completed; }
float Tween::Elapsed() const { return state ? static_cast<float>(state->elapsed) : 0.0f; }

int Tween::KillAll(const Object& target, bool completeThem)
{
    // Copy first: completing one may start others.
    std::vector<std::shared_ptr<TweenState>> hits;
    // Matches the target only; a tween merely linked to this object is left running.
    for (const auto& s : runner().active)
        if (s->status == TweenState::Status::Active && s->target.get() == &target) hits.push_back(s);
    for (auto& s : hits) Tween(s).Kill(completeThem);
    return static_cast<int>(hits.size());
}

// Ended tweens can stay in the list until the walk finishes, so the status is checked as well as
// the target.
int Tween::ActiveCount()
{
    int n = 0;
    for (const auto& s : runner().active)
        if (s->status == TweenState::Status::Active && s->alive()) ++n;
    return n;
}
