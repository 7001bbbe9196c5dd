#pragma once
#include <functional>
#include <vector>

#include "engine/ui/UIEvent.h"
#include "game/ui/presentation/AppearAnim.h"

class CanvasGroup;

// Makes a UI element arrive with motion each time it is enabled (scale, move and rotate tweens from
// their start values, and a fade of its canvas group), and leave again on request. Runs on real
// time, so it moves while the game is paused.
class UIAppear : public Behaviour {
public:
    float appearDelay = 0;
    float duration = 0.5f;
    float closeDuration = 0.3f;
    bool fading = true;
    std::vector<AppearAnim> anims;
    Ref<CanvasGroup> canvasGroup;  // empty: the element's own, added when missing
    UIEvent<> onStartEvt;
    UIEvent<> onFinishEvt;
    Vec3 originPos;  // resting position (anchored position on a UI rectangle)

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Activates the element when needed, then plays the appear and runs `appearedCallback`
    // `appearedCallbackDelay` seconds after it has ended.
    void Appear(std::function<void()> appearedCallback, float appearedCallbackDelay);
    // Only for an element active in the scene: stops what it was doing and plays the close;
    // with `disable` the element is deactivated at the end. An inactive element ignores it.
    void Close(std::function<void()> onClosedCallback, bool disable, float delay);
    void _Close(bool disable) { Close(nullptr, disable, 0); }
    void SetAnims(std::vector<AppearAnim> value) { anims = std::move(value); }
    void ChangePos(Vec2 localPos) { originPos = {localPos.x, localPos.y, 0}; }
    // The smallest and largest scale the appear's scale animations give the element, overshoot
    // included (1 and 1 without one).
    void AppearScaleRange(float& lowest, float& highest) const;
    // The same for `from` under the appear animations on it and its parents up to `top` (the root
    // when null), multiplied.
    static void ScaleRangeAbove(const Transform& from, const Transform* top, float& lowest, float& highest);

private:
    Routine appear(std::function<void()> callback, float callbackDelay);
    Routine close(std::function<void()> callback, bool disable, float delay);
    Vec2 position() const;
    void setPosition(Vec2 p);
    Tween moveTo(Vec2 p, float seconds);
    void setAlpha(float a);
    float alpha() const;
    void killTweens();
};
