#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/UIEvent.h"
#include "game/ui/presentation/AppearAnim.h"

class SpriteRenderer;

// Makes a world sprite object arrive with motion (and a fade of its sprite) each time it is
// enabled, after a fixed or random delay.
class ObjectAppear : public Behaviour {
public:
    float appearDelay = 0;
    float duration = 0.5f;
    bool randomDelay = false;  // draw the delay from [0, appearDelay] at each appear
    bool fading = true;
    bool playOnAwake = true;
    Ref<SpriteRenderer> sr;  // empty: the object's own
    std::vector<AppearAnim> anims;
    Vec3 scaleTarget{1, 1, 1};
    UIEvent<> onStartEvt;
    UIEvent<> onFinishEvt;
    Vec3 originPos;
    Vec3 originAngles;  // z: the world rotation when created
    float originAlpha = 1;
    std::uint64_t apr = 0;  // the running appear routine

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void Appear(std::function<void()> appearedCallback, float appearedCallbackDelay);
    void SetAnims(std::vector<AppearAnim> value) { anims = std::move(value); }
    void ChangePos(Vec2 localPos) { originPos = {localPos.x, localPos.y, 0}; }

private:
    Routine appear(std::function<void()> callback, float callbackDelay, float delay);
    Tween fade;
};
