#pragma once
#include "game/ui/presentation/AppearAnim.h"

// Makes a button or icon pulse in size for ever while enabled: grow to toRatio × its rest size,
// shrink back, repeat. On an element with a UIAppear the pulse waits for the appear to end.
class LoopAnim : public Behaviour {
public:
    float delay = 0.3f;
    Vec3 originSize{1, 1, 1};
    float toRatio = 1.1f;
    float startDuration = 0.25f;
    float endDuration = 0.38f;
    Ease startEase = Ease::Linear;  // Unset: startAC
    Ease endEase = Ease::Linear;    // Unset: endAC
    AnimationCurve startAC;
    AnimationCurve endAC;
    bool loopX = true;
    bool loopY = true;
    Vec3 toSize{1, 1, 1};
    Tween tweener;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine playScale();
    void pulseAt(float secondsIntoCycle);
    static float halfEased(Ease ease, const AnimationCurve& curve, float t);
    bool originGiven = false, delayGiven = false;
};
