/*
 * Turns normalised time into progress, by a named easing formula or by a keyframed curve, and
 * reads both through Fields. Many formulas are written as an ease-in alone, and two small
 * templates mirror it into the ease-out and in-out forms. A curve needs its keys in time order and
 * its missing tangents filled before it is evaluated, so construction and loading both end with
 * the tangent pass.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/EnumField.h"

namespace {
constexpr float backOvershoot = 1.70158f;

// Four arcs of one parabola, shifted and raised so that neighbours meet at 1. The first reaches
// 7.5625 / 2.75² = 1 at t = 1/d; the second bottoms out at 0.75 at t = 1.5/d and is back at 1 at
// 2/d.
float outBounce(float t)
{
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float inElastic(float t)
{
    // The formula gives about -0.0005 at t = 0, so the ends are returned exactly.
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    constexpr float c = 2 * Mathf::PI / 3;
    return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
}

// Runs an ease-in curve backwards and upside down: the matching ease-out.
template <class F>
float outOf(F in, float t)
{
    return 1 - in(1 - t);
}
template <class F>
float inOutOf(F in, float t)
{
    // Each half runs the ease-in at double speed and half height, so they meet at 0.5. With quad,
    // t = 0.25 gives 0.25 / 2 = 0.125 and t = 0.75 gives 0.875.
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

float inPower(float t, int n) { return std::pow(t, static_cast<float>(n)); }
}  // namespace

float EvaluateEase(Ease ease, float t)
{
    t = Mathf::Clamp01(t);
    const auto sine = [](float x) { return 1 - std::cos(x * Mathf::PI / 2); };
    const auto quad = [](float x) { return inPower(x, 2); };
    const auto cubic = [](float x) { return inPower(x, 3); };
    const auto quart = [](float x) { return inPower(x, 4); };
    const auto quint = [](float x) { return inPower(x, 5); };
    // 2^-10 is small but not 0, so the start is pinned to 0.
    const auto expo = [](float x) { return x <= 0 ? 0.0f : std::pow(2.0f, 10 * x - 10); };
    const auto circ = [](float x) { return 1 - std::sqrt(std::max(0.0f, 1 - x * x)); };
    // The squared term wins early on, so the curve first dips below 0: x = 0.5 gives about -0.088.
    const auto back = [](float x) { return (backOvershoot + 1) * x * x * x - backOvershoot * x * x; };
    const auto bounce = [](float x) { return 1 - outBounce(1 - x); };
    switch (ease) {
    case Ease::Unset:
    case Ease::Linear: return t;
    case Ease::InSine: return sine(t);
    case Ease::OutSine: return outOf(sine, t);
    case Ease::InOutSine: return inOutOf(sine, t);
    case Ease::InQuad: return quad(t);
    case Ease::OutQuad: return outOf(quad, t);
    case Ease::InOutQuad: return inOutOf(quad, t);
    case Ease::InCubic: return cubic(t);
    case Ease::OutCubic: return outOf(cubic, t);
    case Ease::InOutCubic: return inOutOf(cubic, t);
    case Ease::InQuart: return quart(t);
    case Ease::OutQuart: return outOf(quart, t);
    case Ease::InOutQuart: return inOutOf(quart, t);
    case Ease::InQuint: return quint(t);
    case Ease::OutQuint: return outOf(quint, t);
    case Ease::InOutQuint: return inOutOf(quint, t);
    case Ease::InExpo: return t >= 1 ? 1.0f : expo(t);
    case Ease::OutExpo: return t >= 1 ? 1.0f : outOf(expo, t);
    case Ease::InOutExpo: return t >= 1 ? 1.0f : inOutOf(expo, t);
    case Ease::InCirc: return circ(t);
    case Ease::OutCirc: return outOf(circ, t);
    case Ease::InOutCirc: return inOutOf(circ, t);
    case Ease::InElastic: return inElastic(t);
    case Ease::OutElastic: return outOf(inElastic, t);
    case Ease::InOutElastic: return inOutOf(inElastic, t);
    case Ease::InBack: return back(t);
    case Ease::OutBack: return outOf(back, t);
    case Ease::InOutBack: return inOutOf(back, t);
    case Ease::InBounce: return bounce(t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce: return inOutOf(bounce, t);
    }
    // Reached by a value outside the enumerators, such as one cast from a number; it moves
    // linearly.
    return t;
}

void EaseField(Fields& f, const char* name, Ease& ease)
{
    EnumField(f, name, ease,
              {{"Unset", Ease::Unset},           {"Linear", Ease::Linear},         {"InSine", Ease::InSine},
               {"OutSine", Ease::OutSine},       {"InOutSine", Ease::InOutSine},   {"InQuad", Ease::InQuad},
               {"OutQuad", Ease::OutQuad},       {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic},
               {"OutCubic", Ease::OutCubic},     {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},
               {"OutQuart", Ease::OutQuart},     {"InOutQuart", Ease::InOutQuart}, {"InQuint", Ease::InQuint},
               {"OutQuint", Ease::OutQuint},     {"InOutQuint", Ease::InOutQuint}, {"InExpo", Ease::InExpo},
               {"OutExpo", Ease::OutExpo},       {"InOutExpo", Ease::InOutExpo},   {"InCirc", Ease::InCirc},
               {"OutCirc", Ease::OutCirc},       {"InOutCirc", Ease::InOutCirc},   {"InElastic", Ease::InElastic},
               {"OutElastic", Ease::OutElastic}, {"InOutElastic", Ease::InOutElastic}, {"InBack", Ease::InBack},
               {"OutBack", Ease::OutBack},       {"InOutBack", Ease::InOutBack},   {"InBounce", Ease::InBounce},
               {"OutBounce", Ease::OutBounce},   {"InOutBounce", Ease::InOutBounce}});
    // The bound relies on InOutBounce being the last enumerator, so an easing added after it must
    // move this test.
    if (static_cast<int>(ease) < 0 || ease > Ease::InOutBounce) f.fail(name, "no such easing");
}

void Keyframe::Serialize(Fields& f)
{
    f("time", time);
    f("value", value);
    const bool givenIn = f.has("inTangent"), givenOut = f.has("outTangent");
    f("inTangent", inTangent);
    f("outTangent", outTangent);
    if (givenIn != givenOut) f.fail(givenIn ? "outTangent" : "inTangent", "give both tangents or neither");
    autoTangents = !givenIn;
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k))
{
    // Stable, so keys with equal times keep their given order; loading reports such keys as a
    // failure instead.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    fillAutoTangents();
}

void AnimationCurve::Serialize(Fields& f)
{
    if (!f.has("keys")) return;
    f.objects("keys", keys);
    // The negated > also catches a NaN time, not just equal and falling ones.
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (!(keys[i].time > keys[i - 1].time)) f.fail("keys", "key times must increase");
    fillAutoTangents();
}

void AnimationCurve::fillAutoTangents()
{
    const std::size_t n = keys.size();
    for (std::size_t i = 0; i < n; ++i) {
        Keyframe& k = keys[i];
        if (!k.autoTangents) continue;
        const auto slope = [&](std::size_t a, std::size_t b) {
            const float dt = keys[b].time - keys[a].time;
            return dt > 0 ? (keys[b].value - keys[a].value) / dt : 0.0f;
        };
        // An end key takes the slope of its one segment, a middle key the mean of its two. Keys
        // (0, 0), (0.5, 1), (1, 1) have slopes 2 and 0, so the tangents are 2, 1 and 0. A lone key
        // gets 0.
        float s = 0;
        if (n >= 2) {
            if (i == 0) s = slope(0, 1);
            else if (i + 1 == n) s = slope(n - 2, n - 1);
            else s = (slope(i - 1, i) + slope(i, i + 1)) / 2;
        }
        k.inTangent = k.outTangent = s;
    }
}

float AnimationCurve::Evaluate(float t) const
{
    if (keys.empty()) return Mathf::Clamp01(t);
    // These two tests leave t strictly between the first and last key times, so the search below
    // finds a key that has one before it, and a.time <= t < b.time keeps dt above 0.
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    const auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float dt = b.time - a.time;
    const float u = (t - a.time) / dt;
    const float u2 = u * u, u3 = u2 * u;
    // Hermite weights for the two values and two tangents. Tangents are slopes per unit of time
    // while u runs 0..1, hence the factor dt. From (0, 0) to (1, 1) with flat tangents, t = 0.25
    // gives h01 = 0.15625.
    const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}
