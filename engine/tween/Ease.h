#pragma once
#include <vector>

class Fields;

// The standard easing curves: each maps normalised time 0..1 to progress (0 at 0, 1 at 1; Back and
// Elastic overshoot in between). `Unset` means "use the custom curve" where a component offers one.
enum class Ease {
    Unset = 0,
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

// Progress at normalised time t (clamped to 0..1). `Unset` evaluates as Linear.
float EvaluateEase(Ease ease, float t);
// Reads an easing field given by name ("OutBack") or number.
void EaseField(Fields& f, const char* name, Ease& ease);

// One key of an AnimationCurve. Tangents are slopes (value per unit of time); a missing tangent in
// a template is worked out from the neighbouring keys, so two keys make a straight line.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    bool autoTangents = true;

    void Serialize(Fields& f);
};

// A keyframed function of normalised time, evaluated with cubic Hermite segments between keys and
// held flat before the first and after the last key. An empty curve is the straight line 0..1.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    static AnimationCurve Linear() { return AnimationCurve({{0, 0}, {1, 1}}); }
    static AnimationCurve EaseInOut() { return AnimationCurve({{0, 0, 0, 0, false}, {1, 1, 0, 0, false}}); }

    float Evaluate(float t) const;
    bool empty() const { return keys.empty(); }
    const std::vector<Keyframe>& keyframes() const { return keys; }

    // Reads {"keys": [{"time", "value", "inTangent"?, "outTangent"?}, ...]}.
    void Serialize(Fields& f);

private:
    void fillAutoTangents();
    std::vector<Keyframe> keys;  // sorted by time
};
